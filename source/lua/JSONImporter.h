#pragma once

#include "util/JSONVisitor.h"
#include "lua/LuaTable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace lua {

/// Writes a JSON document into a Lua table: members by name, array elements at 1,
/// 2, 3, ...; null removes the entry; objects and arrays become new tables that
/// replace what was under their key. Use: util::traverseJSON with it. The elements
/// of a root array are stored at 1, 2, 3, ... of the target.
class JSONImporter : public util::JSONVisitor {
public:
    /// The target must outlive the importer.
    explicit JSONImporter(LuaTable& target);
    ~JSONImporter() override;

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

private:
    struct Record {
        LuaTable* table;
        /// The next array index; -1 while filling an object by member names.
        int32_t index;
        /// The handle of a sub-table the importer created.
        std::unique_ptr<LuaTable> owned;
    };

    std::vector<Record> m_stack;
    LuaTable& m_target;

    /// Stores into the top record by name or at its next index, with set(table, key).
    template <class Set>
    void store(const char* name, Set set);
    void open(const char* name, int32_t index);
};

} // namespace lua
