#pragma once

namespace util {

/// Receives a JSON document depth first (util::traverseJSON). The name is the
/// member's key in its object, or null for an array element.
class JSONVisitor {
public:
    virtual ~JSONVisitor() = default;

    virtual void visit(const char* name, const char* text) = 0;
    virtual void visit(const char* name, double value) = 0;
    virtual void visit(const char* name, bool value) = 0;
    /// A null value.
    virtual void visit(const char* name) = 0;
    virtual void startObject(const char* name) = 0;
    virtual void endObject() = 0;
    virtual void startArray(const char* name) = 0;
    virtual void endArray() = 0;
    virtual void start() = 0;
    virtual void end() = 0;
};

} // namespace util
