#pragma once

#include "util/JSONVisitor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace util {

/// A 32-bit content fingerprint of a JSON document (use: util::traverseJSON with
/// it). Every value adds the text hash of its path, key and value to a total, so
/// the order of object members does not change the result; the order of array
/// elements does. Not a cryptographic digest.
class JSONHash : public JSONVisitor {
public:
    JSONHash();

    void visit(const char* name, const char* text) override;
    void visit(const char* name, double value) override;
    void visit(const char* name, bool value) override;
    void visit(const char* name) override;
    void startObject(const char* name) override;
    void endObject() override;
    void startArray(const char* name) override;
    void endArray() override;
    void start() override;
    void end() override;

    /// The total over every traversal made with this object.
    int32_t getHash() const;

private:
    struct State {
        /// The keys from the document root to this object or array, concatenated.
        std::string path;
        /// -1 in an object, else the index of the array's next element.
        int32_t index;
    };

    uint32_t m_hash;
    std::vector<State> m_States;

    /// The path of an item of the top State: its member name or its index.
    std::string itemPath(const char* name);
    void add(const std::string& text);
    void advance();
};

} // namespace util
