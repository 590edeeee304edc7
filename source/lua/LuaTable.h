#pragma once

#include "lang/Object.h"
#include "lua/LuaTableVisitor.h"

#include <string>
#include <vector>

struct lua_State;

namespace io {
class InputStream;
class OutputStream;
} // namespace io

namespace lua {

class LuaState;

/// A handle on one Lua table, kept alive through a registry reference; copies refer
/// to the same table. Reads and writes are raw (no metamethods) and leave the stack
/// as they found it. Every handle must be gone before its LuaState.
class LuaTable : public lang::Object {
public:
    /// An empty handle without a state.
    LuaTable();
    /// A new empty table in state; a null state gives an empty handle.
    explicit LuaTable(LuaState* state);
    LuaTable(const LuaTable& other);
    LuaTable& operator=(const LuaTable& other);
    /// Takes over the other handle's reference; the other is left an empty handle.
    LuaTable(LuaTable&& other) noexcept;
    LuaTable& operator=(LuaTable&& other) noexcept;
    ~LuaTable() override;

    /// The state the table lives in; null for a handle that was never bound.
    LuaState* getLuaState() const { return m_luastate; }

    void remove(int key);
    void remove(const std::string& key);
    void remove(const char* key);

    void setString(int key, const std::string& value);
    void setString(int key, const char* value);
    void setString(const char* key, const std::string& value);
    void setString(const char* key, const char* value);
    void setNumber(int key, float value);
    void setNumber(const char* key, float value);
    void setBoolean(int key, bool value);
    void setBoolean(const std::string& key, bool value);
    void setBoolean(const char* key, bool value);
    /// Stores the other handle's table (shared); an empty handle removes the entry.
    void setTable(int key, const LuaTable& value);
    /// The value must hold a table.
    void setTable(const std::string& key, const LuaTable& value);
    void setTable(const char* key, const LuaTable& value);
    /// A null pointer or an empty handle removes the entry.
    void setTable(const std::string& key, const LuaTable* value);
    void setTable(const char* key, const LuaTable* value);

    /// A string as it is, a number as Lua's text of it, anything else "".
    std::string getString(int key) const;
    std::string getString(const char* key) const;
    /// A number, or a string that converts to one; anything else 0.
    float getNumber(int key) const;
    float getNumber(const std::string& key) const;
    float getNumber(const char* key) const;
    /// False for nil and false, true for anything else.
    bool getBoolean(const char* key) const;
    /// A new handle on the entry, which must be a table (else lua::LuaException).
    LuaTable getTable(int key) const;
    LuaTable getTable(const std::string& key) const;
    LuaTable getTable(const char* key) const;

    bool isNil(int key) const;
    bool isNil(const char* key) const;
    /// Also true for a number.
    bool isString(int key) const;
    bool isString(const char* key) const;
    /// Also true for a string that converts to a number.
    bool isNumber(int key) const;
    bool isNumber(const std::string& key) const;
    bool isNumber(const char* key) const;
    bool isTable(int key) const;
    bool isTable(const std::string& key) const;
    bool isTable(const char* key) const;
    bool isBoolean(const char* key) const;

    /// Pushes the raw entry table[name] and leaves it on the stack.
    void pushMember(const char* name) const;
    /// The number of entries of every key type.
    int size() const;

    /// Walks the table depth first: start(), the entries, end(). The key "_G" is
    /// skipped; a table met again inside itself throws lua::LuaException.
    void traverse(LuaTableVisitor& visitor) const;
    /// The walk without start() and end().
    void traverseRecursively(LuaTableVisitor& visitor) const;

    /// Writes the entries as Lua text: assignments at the top level (indent 0,
    /// nested false), constructor entries when nested.
    void write(io::OutputStream& out, int indent, bool nested) const;
    /// Writes the value at a stack index in the Lua-text value format.
    void writeValue(io::OutputStream& out, int index, int indent) const;
    /// Runs the stream's Lua text with this table as its environment.
    void read(io::InputStream& in);

private:
    friend class LuaState;
    friend class LuaObject;

    LuaState* m_luastate = nullptr;
    int m_ref = -1;

    /// Adopts a registry reference that the caller made.
    LuaTable(LuaState* state, int ref);
    /// Asserts that the handle holds a table and pushes it; returns the interpreter.
    lua_State* pushSelf() const;
    void walk(LuaTableVisitor& visitor, std::vector<const void*>& path) const;
};

} // namespace lua
