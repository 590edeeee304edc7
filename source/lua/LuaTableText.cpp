// The Lua-text table format: LuaTable::write, writeValue and read.
#include "lua/LuaTable.h"

#include "io/InputStream.h"
#include "io/OutputStream.h"
#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaKeywordChecker.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTableNesting.h"

#include <lua.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lua {

namespace {

/// The shortest text that reads back as the same float. Where "%g" is already exact
/// it is used, so such numbers keep the form they always had.
std::string numberText(float v) {
    // Six significant digits are often enough: 0.5 gives "0.5" and is returned as it is. 16777216
    // gives "1.67772e+07", which reads back as 16777200, so it goes on to to_chars and comes out
    // as "16777216".
    const std::string g = lang::formatFloat("%g", static_cast<double>(v));
    // Infinities and NaN leave here too; a NaN would fail the comparison, since it never equals
    // itself.
    if (!std::isfinite(v) || std::strtof(g.c_str(), nullptr) == v)
        return g;
    char buf[64];
    // to_chars writes no terminating zero, so the string is built from the range up to r.ptr.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf), v);
    return std::string(buf, r.ptr);
}

/// Writes one table level after another, one byte per write call, remembering the
/// tables being written so that a table met inside itself is reported.
class TextWriter {
public:
    TextWriter(io::OutputStream& out, lua_State* L) : m_out(out), m_L(L) {}

    void writeTable(int table, int indent, bool nested);
    void writeValue(int index, int indent);

private:
    io::OutputStream& m_out;
    lua_State* m_L;
    // Holds just the tables from the outermost to the current one. A table shared by two siblings
    // is therefore written twice, and only one that is its own ancestor is an error.
    std::vector<const void*> m_path;

    void put(char c) { m_out.write(&c, 1); }
    void put(const char* s) {
        while (*s)
            put(*s++);
    }
    void put(const std::string& s) {
        for (char c : s)
            put(c);
    }
    void blanks(int n) {
        for (int i = 0; i < n; ++i)
            put(' ');
    }
    void putString(const char* s);
};

// A raw line break or a bare quote would break the quoted Lua string, so these and the backslash
// are escaped: a"b is written as "a\"b". Other characters pass unchanged.
void TextWriter::putString(const char* s) {
    put('"');
    for (; *s; ++s) {
        switch (*s) {
        case '"':
            put("\\\"");
            break;
        case '\\':
            put("\\\\");
            break;
        case '\n':
            put("\\n");
            break;
        case '\r':
            put("\\r");
            break;
        default:
            put(*s);
            break;
        }
    }
    put('"');
}

// Calls writeTable for a nested table, which calls back here for its values. Types without a text
// form write nothing; writeTable filters them out beforehand, so that a key is not left without a
// value.
void TextWriter::writeValue(int index, int indent) {
    switch (lua_type(m_L, index)) {
    case LUA_TBOOLEAN:
        put(lua_toboolean(m_L, index) ? "true" : "false");
        break;
    case LUA_TNUMBER:
        put(numberText(lua_tonumber(m_L, index)));
        break;
    case LUA_TSTRING:
        putString(lua_tolstring(m_L, index, nullptr));
        break;
    case LUA_TTABLE: {
        LuaStackRestore restore(m_L);
        // writeTable pushes keys and values, which would shift a relative index, so it gets the
        // absolute index of a copy on top.
        lua_pushvalue(m_L, index);
        const int table = lua_gettop(m_L);
        put('{');
        put('\n');
        writeTable(table, indent + 4, true);
        blanks(indent);
        put('}');
        break;
    }
    default:
        break;
    }
}

[[noreturn]] void throwContainsItself() {
    lang::throwError(LuaException(lang::Format("Tried to write a table that contains itself")));
}

void TextWriter::writeTable(int table, int indent, bool nested) {
    // The address identifies the table. The ancestor check comes before the depth check, so a
    // cycle is reported as such and not as nesting that is too deep.
    const void* self = lua_topointer(m_L, table);
    if (std::find(m_path.begin(), m_path.end(), self) != m_path.end())
        throwContainsItself();
    // Each level holds the table, a key and a value on the stack.
    if (m_path.size() >= kMaxNesting || !lua_checkstack(m_L, 4))
        throwNestedTooDeeply("write");
    m_path.push_back(self);

    // The run is open while lua_next delivers the keys 1, 2, 3 and so on; those values are written
    // on one line without keys. At indent 4, {10, 20, x = 1} gives the line "10,20," and then the
    // line "x = 1,".
    bool runOpen = true;
    bool nothingWritten = true;
    int lastIndex = 0;
    lua_pushnil(m_L);
    while (lua_next(m_L, table)) {
        const int keyType = lua_type(m_L, -2);
        const int valueType = lua_type(m_L, -1);
        const bool keyKept =
            keyType == LUA_TNUMBER || keyType == LUA_TBOOLEAN || keyType == LUA_TSTRING;
        const bool valueKept = valueType == LUA_TNUMBER || valueType == LUA_TBOOLEAN ||
                               valueType == LUA_TSTRING || valueType == LUA_TTABLE;
        const int key = lua_gettop(m_L) - 1;
        const int value = key + 1;
        bool validName = false;
        // Only string keys go through lua_tolstring: it would turn a number key into a string in
        // place, and lua_next would then lose its position.
        if (keyKept && keyType == LUA_TSTRING)
            validName = LuaKeywordChecker::isValidKeyName(lua_tolstring(m_L, key, nullptr));
        // Top-level entries become assignments, which need a plain name on the left; a nested
        // entry can fall back to the bracketed key form.
        const bool skipped =
            !keyKept || !valueKept || (!nested && (keyType != LUA_TSTRING || !validName));
        if (skipped) {
            // Pops only the value; the key must stay on the stack for the next lua_next call.
            lua_pop(m_L, 1);
            continue;
        }

        if (runOpen) {
            if (keyType == LUA_TNUMBER &&
                lua_tonumber(m_L, key) == static_cast<float>(lastIndex + 1)) {
                if (nothingWritten && indent > 0)
                    blanks(indent);
                writeValue(value, indent);
                put(',');
                nothingWritten = false;
                ++lastIndex;
                lua_pop(m_L, 1);
                continue;
            }
            // Once closed, the run stays closed. With the keys 1, 2, 5 the first two values go
            // without keys and the third becomes "[5] = ".
            runOpen = false;
            if (!nothingWritten)
                put('\n');
        }
        if (keyType == LUA_TSTRING) {
            const char* name = lua_tolstring(m_L, key, nullptr);
            // In a globals table "_G" is the table itself, which would otherwise be reported as a
            // cycle.
            if (std::strcmp(name, "_G") == 0 || std::strcmp(name, "this") == 0) {
                lua_pop(m_L, 1);
                continue;
            }
        }

        blanks(indent);
        if (validName) {
            put(lua_tolstring(m_L, key, nullptr));
        } else {
            put('[');
            // Reached by numbers outside the run, booleans and strings that are not valid names; a
            // key with a space is written as ["a b"].
            writeValue(key, indent);
            put(']');
        }
        put(" = ");
        writeValue(value, indent);
        if (nested)
            put(',');
        put('\n');
        nothingWritten = false;
        lua_pop(m_L, 1);
    }
    // Keyed entries end their own lines; a table with only run values, or with no entries written,
    // still needs its line break here.
    if (runOpen)
        put('\n');
    m_path.pop_back();
}

} // namespace

void LuaTable::write(io::OutputStream& out, int indent, bool nested) const {
    LANG_ASSERT(m_luastate);
    LuaStackRestore restore(m_luastate);
    lua_State* L = pushSelf();
    TextWriter(out, L).writeTable(lua_gettop(L), indent, nested);
}

void LuaTable::writeValue(io::OutputStream& out, int index, int indent) const {
    LANG_ASSERT(m_luastate);
    lua_State* L = m_luastate->getImpl();
    // A relative index is made absolute before anything is pushed: with 5 values on the stack, -1
    // becomes 5. Pseudo-indices, from LUA_REGISTRYINDEX downwards, do not depend on the stack top
    // and pass unchanged.
    TextWriter(out, L).writeValue(
        index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index, indent);
}

void LuaTable::read(io::InputStream& in) {
    LANG_ASSERT(m_luastate);
    m_luastate->compile(in, in.toString(), this);
}

} // namespace lua
