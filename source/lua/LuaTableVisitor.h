#pragma once

namespace lua {

/// Receives the entries of a table walk (LuaTable::traverse): the name forms for
/// string keys, the index forms for number keys. Nested tables are bracketed by
/// openTable and closeTable around their own entries.
class LuaTableVisitor {
public:
    virtual ~LuaTableVisitor() = default;

    virtual void visit(const char* name, const char* value) = 0;
    virtual void visit(const char* name, double value) = 0;
    virtual void visit(const char* name, bool value) = 0;
    virtual void visit(const char* name) = 0;
    virtual void visit(int index, const char* value) = 0;
    virtual void visit(int index, double value) = 0;
    virtual void visit(int index, bool value) = 0;
    virtual void visit(int index) = 0;
    /// A nested table begins; name is null for a table under a number key.
    virtual void openTable(const char* name) = 0;
    /// A nested table under a number key begins; the walk calls this form, which
    /// by default is the unnamed openTable.
    virtual void openIndexedTable(int /*index*/) { openTable(nullptr); }
    virtual void closeTable() = 0;
    virtual void start() = 0;
    virtual void end() = 0;
};

} // namespace lua
