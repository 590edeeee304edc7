/*
 * Keeps a C++ handle on a Lua table by holding a slot in the interpreter's registry, so the
 * garbage collector leaves the table alone while the handle lives. A keyed read or write first
 * notes the stack with LuaStackRestore, pushes the table with pushSelf, then goes through load or
 * store, which access the entry raw, so metamethods such as __index and __newindex don't run.
 * Copying a handle takes a second registry slot for the same table, and moving hands the slot
 * over. The traversal at the end walks nested tables depth first and reports their entries to a
 * visitor, refusing cycles and excessive depth.
 */
#include "lua/LuaTable.h"

#include "lang/Assert.h"
#include "lang/Format.h"
#include "lang/Numeric.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTableNesting.h"

#include <lauxlib.h>
#include <lua.h>

#include <algorithm>
#include <cstring>

namespace lua {

namespace {

// A null pointer pushes nil, so a lookup under it finds nil, and storing it as a value removes the
// entry.
void pushKey(lua_State* L, const char* key) {
    lua_pushstring(L, key);
}

// Passes the length, so zero bytes inside the string are kept, which the const char* overload
// can't do.
void pushKey(lua_State* L, const std::string& key) {
    lua_pushlstring(L, key.data(), key.size());
}

/// Pushes table[key] raw, for the table on top of the stack.
void rawGet(lua_State* L, int key) {
    lua_rawgeti(L, -1, key);
}

// Pushing the key moves the table from -1 to -2, and lua_rawget then replaces the key with the
// value. An int key takes the overload above, so 1 and "1" name different entries.
template <class Key>
void rawGet(lua_State* L, const Key& key) {
    pushKey(L, key);
    lua_rawget(L, -2);
}

/// Pops a value and stores it raw as table[key], for the table below it.
void rawSet(lua_State* L, int key) {
    lua_rawseti(L, -2, key);
}

template <class Key>
void rawSet(lua_State* L, const Key& key) {
    pushKey(L, key);
    // The value is already on top when the key is pushed, but lua_rawset wants the key below the
    // value. The swap turns table, value, key into table, key, value, with the table at -3.
    lua_insert(L, -2);
    lua_rawset(L, -3);
}

/// Pushes a value with push and stores it under key in the table on top.
template <class Key, class Push>
void store(lua_State* L, const Key& key, Push push) {
    push(L);
    rawSet(L, key);
}

/// Pushes table[key] for the table on top and reads it with read.
template <class Key, class Read>
auto load(lua_State* L, const Key& key, Read read) {
    rawGet(L, key);
    // The result must own its data, as readString's copy does, because the value leaves the stack
    // when the caller's LuaStackRestore ends.
    return read(L);
}

std::string keyText(int key) {
    return std::to_string(key);
}

std::string keyText(const std::string& key) {
    return key;
}

// Only feeds error messages. The null test is needed because a std::string can't be built from a
// null pointer.
std::string keyText(const char* key) {
    return key ? key : "";
}

void pushNil(lua_State* L) {
    lua_pushnil(L);
}

// Accepts numbers too, as their text; a missing entry or another type gives an empty string, so
// the caller can't tell these from a stored empty string.
std::string readString(lua_State* L) {
    const int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    size_t len = 0;
    // Turning a number into text changes the stack slot in place, not the entry in the table.
    const char* s = lua_tolstring(L, -1, &len); // the copy on the stack may change
    return std::string(s, len);
}

// Lua's own conversion applies: the string "12" reads as 12, while nil, a table or a non-numeric
// string reads as 0.
float readNumber(lua_State* L) {
    return lua_tonumber(L, -1);
}

// Follows Lua's truth rule: only nil and false are false, so 0 and an empty string read as true.
bool readTruth(lua_State* L) {
    return lua_toboolean(L, -1) != 0;
}

template <int Type>
bool readIsType(lua_State* L) {
    return lua_type(L, -1) == Type;
}

// Looser than readIsType: a number passes as well, matching what readString can return.
bool readIsString(lua_State* L) {
    return lua_isstring(L, -1) != 0;
}

// Also true for a string that converts to a number, matching readNumber.
bool readIsNumber(lua_State* L) {
    return lua_isnumber(L, -1) != 0;
}

} // namespace

LuaTable::LuaTable() = default;

// Makes a new empty table. luaL_ref pops it from the stack and returns the registry slot that
// keeps it alive; a null state gives an empty handle.
LuaTable::LuaTable(LuaState* state) : m_luastate(state) {
    if (!state)
        return;
    lua_State* L = state->getImpl();
    lua_newtable(L);
    m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
}

// Takes over ref: the destructor frees it, so the slot must not belong to another handle.
LuaTable::LuaTable(LuaState* state, int ref) : m_luastate(state), m_ref(ref) {}

// Both handles then refer to the same table, so a change through one shows through the other, yet
// each frees its own slot.
LuaTable::LuaTable(const LuaTable& other) : lang::Object(other), m_luastate(other.m_luastate) {
    if (other.m_ref >= 0) {
        lua_State* L = m_luastate->getImpl();
        lua_rawgeti(L, LUA_REGISTRYINDEX, other.m_ref);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

// Takes the new reference before giving up the old one. Assigning an empty handle empties this
// one, its state pointer included.
LuaTable& LuaTable::operator=(const LuaTable& other) {
    LuaState* const oldState = m_luastate;
    const int oldRef = m_ref;
    if (other.m_luastate && other.m_luastate->getImpl() && other.m_ref >= 0) {
        lua_State* L = other.m_luastate->getImpl();
        lua_rawgeti(L, LUA_REGISTRYINDEX, other.m_ref);
        m_ref = luaL_ref(L, LUA_REGISTRYINDEX);
        m_luastate = other.m_luastate;
    } else {
        m_ref = -1;
        m_luastate = nullptr;
    }
    // Released only now, so assigning a handle to itself keeps the table.
    if (oldRef >= 0)
        oldState->releaseRegistryReference(oldRef);
    return *this;
}

// Takes over the slot without touching the interpreter, and empties the source so that its
// destructor doesn't free the slot a second time.
LuaTable::LuaTable(LuaTable&& other) noexcept
    : lang::Object(other), m_luastate(other.m_luastate), m_ref(other.m_ref) {
    other.m_luastate = nullptr;
    other.m_ref = -1;
}

LuaTable& LuaTable::operator=(LuaTable&& other) noexcept {
    // Without this test a self-move would free the slot and then go on using its number.
    if (this != &other) {
        if (m_ref >= 0)
            m_luastate->releaseRegistryReference(m_ref);
        m_luastate = other.m_luastate;
        m_ref = other.m_ref;
        other.m_luastate = nullptr;
        other.m_ref = -1;
    }
    return *this;
}

// Goes through the state, so a handle that still holds a reference must not outlive its LuaState.
LuaTable::~LuaTable() {
    if (m_ref >= 0)
        m_luastate->releaseRegistryReference(m_ref);
}

// Leaves the table on the stack for the caller to take off. Callers therefore build their
// LuaStackRestore before calling this, so that the table lies above the level it noted.
lua_State* LuaTable::pushSelf() const {
    LANG_ASSERT(m_ref >= 0);
    lua_State* L = m_luastate->getImpl();
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_ref);
    return L;
}

// Storing nil is how Lua deletes an entry; removing an absent key changes nothing.
void LuaTable::remove(int key) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, pushNil);
}

void LuaTable::remove(const std::string& key) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, pushNil);
}

void LuaTable::remove(const char* key) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, pushNil);
}

void LuaTable::setString(int key, const std::string& value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { pushKey(L, value); });
}

void LuaTable::setString(int key, const char* value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { pushKey(L, value); });
}

void LuaTable::setString(const char* key, const std::string& value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { pushKey(L, value); });
}

void LuaTable::setString(const char* key, const char* value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { pushKey(L, value); });
}

void LuaTable::setNumber(int key, float value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::setNumber(const char* key, float value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { lua_pushnumber(L, value); });
}

void LuaTable::setBoolean(int key, bool value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

void LuaTable::setBoolean(const std::string& key, bool value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

void LuaTable::setBoolean(const char* key, bool value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

// An empty handle is pushed as nil and so removes the entry, whereas the reference overloads with
// string keys assert that the handle holds a table.
void LuaTable::setTable(int key, const LuaTable& value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { LuaState::pushTable(L, &value); });
}

void LuaTable::setTable(const std::string& key, const LuaTable& v) {
    LANG_ASSERT(v.m_ref >= 0);
    setTable(key, &v);
}

void LuaTable::setTable(const char* key, const LuaTable& v) {
    LANG_ASSERT(v.m_ref >= 0);
    setTable(key, &v);
}

// A null pointer or an empty handle removes the entry.
void LuaTable::setTable(const std::string& key, const LuaTable* value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { LuaState::pushTable(L, value); });
}

void LuaTable::setTable(const char* key, const LuaTable* value) {
    LuaStackRestore restore(m_luastate);
    store(pushSelf(), key, [&](lua_State* L) { LuaState::pushTable(L, value); });
}

std::string LuaTable::getString(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readString);
}

std::string LuaTable::getString(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readString);
}

float LuaTable::getNumber(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readNumber);
}

float LuaTable::getNumber(const std::string& key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readNumber);
}

float LuaTable::getNumber(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readNumber);
}

bool LuaTable::getBoolean(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readTruth);
}

namespace {

// Expects the value on top of the stack. A missing key reads as nil and throws like any other type
// that isn't a table, so callers with optional entries test isTable first.
template <class Key>
LuaTable readTable(LuaState* state, const Key& key) {
    lua_State* L = state->getImpl();
    const int type = lua_type(L, -1);
    if (type != LUA_TTABLE) {
        lang::throwError(LuaException(
            lang::Format("Tried to get value {0} from table, but type was {1} instead of {2}",
                         keyText(key), LuaState::toString(static_cast<LuaState::Type>(type)),
                         LuaState::toString(LuaState::TYPE_TABLE))));
    }
    // The new handle has its own registry reference, so it stays valid after the stack is
    // restored.
    return state->toTable(-1);
}

} // namespace

LuaTable LuaTable::getTable(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, [&](lua_State*) { return readTable(m_luastate, key); });
}

LuaTable LuaTable::getTable(const std::string& key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, [&](lua_State*) { return readTable(m_luastate, key); });
}

LuaTable LuaTable::getTable(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, [&](lua_State*) { return readTable(m_luastate, key); });
}

// A key that was never set also counts as nil.
bool LuaTable::isNil(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TNIL>);
}

bool LuaTable::isNil(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TNIL>);
}

bool LuaTable::isString(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsString);
}

bool LuaTable::isString(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsString);
}

bool LuaTable::isNumber(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsNumber);
}

bool LuaTable::isNumber(const std::string& key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsNumber);
}

bool LuaTable::isNumber(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsNumber);
}

bool LuaTable::isTable(int key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TTABLE>);
}

bool LuaTable::isTable(const std::string& key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TTABLE>);
}

bool LuaTable::isTable(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TTABLE>);
}

bool LuaTable::isBoolean(const char* key) const {
    LuaStackRestore restore(m_luastate);
    return load(pushSelf(), key, readIsType<LUA_TBOOLEAN>);
}

// Uses no LuaStackRestore because the member is meant to stay: the table beneath it is removed,
// leaving the stack exactly one value higher.
void LuaTable::pushMember(const char* name) const {
    lua_State* L = pushSelf();
    rawGet(L, name);
    lua_remove(L, -2);
}

// Counts the entries by walking them, so the cost grows with the table and non-integer keys count
// too: {10, 20, x = 1} gives 3, where Lua's # operator gives 2.
int LuaTable::size() const {
    LANG_ASSERT(m_luastate);
    LuaStackRestore restore(m_luastate);
    lua_State* L = pushSelf();
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        ++count;
        // Drops the value but keeps the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    return count;
}

void LuaTable::traverse(LuaTableVisitor& visitor) const {
    visitor.start();
    traverseRecursively(visitor);
    visitor.end();
}

// Visits the entries without the start and end calls, beginning with an empty path of open tables.
void LuaTable::traverseRecursively(LuaTableVisitor& visitor) const {
    std::vector<const void*> path;
    walk(visitor, path);
}

namespace {

[[noreturn]] void throwContainsItself(const char* name, int index) {
    lang::throwError(LuaException(
        lang::Format("Tried to traverse a table that contains itself, under the key {0}",
                     name ? std::string(name) : std::to_string(index))));
}

} // namespace

// The text in what completes the message, as "traverse" does in walk.
void throwNestedTooDeeply(const char* what) {
    lang::throwError(LuaException(lang::Format("Tried to {0} a table nested too deeply", what)));
}

// Visits one table and calls itself for nested ones; path holds the addresses of the tables open
// from the root down to here. An exception ends the whole traversal, so the visitor may then miss
// closeTable and end calls.
void LuaTable::walk(LuaTableVisitor& visitor, std::vector<const void*>& path) const {
    LANG_ASSERT(m_luastate);
    LuaStackRestore restore(m_luastate);
    lua_State* L = pushSelf();
    // Each level holds the table, a key and a value on the stack, and a frame of the
    // walk on the native stack.
    if (path.size() >= kMaxNesting || !lua_checkstack(L, 4))
        throwNestedTooDeeply("traverse");
    const int table = lua_gettop(L);
    path.push_back(lua_topointer(L, table));
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const char* name = nullptr;
        int index = 0;
        // The type is tested first because lua_tolstring would turn a number key into a string in
        // place, and lua_next would then lose its position.
        if (lua_type(L, -2) == LUA_TSTRING) {
            name = lua_tolstring(L, -2, nullptr);
            // The globals table holds itself under this name and would otherwise be reported as a
            // cycle. The entry is skipped at any depth, whatever its value.
            if (std::strcmp(name, "_G") == 0) {
                lua_pop(L, 1);
                continue;
            }
        } else {
            // toNumber is strict, so a key that is neither a string nor a number, such as true,
            // throws.
            index = lang::toInt32(static_cast<double>(m_luastate->toNumber(-2)));
        }
        switch (lua_type(L, -1)) {
        case LUA_TSTRING:
            if (name)
                visitor.visit(name, lua_tolstring(L, -1, nullptr));
            else
                visitor.visit(index, lua_tolstring(L, -1, nullptr));
            break;
        case LUA_TNUMBER:
            if (name)
                visitor.visit(name, static_cast<double>(lua_tonumber(L, -1)));
            else
                visitor.visit(index, static_cast<double>(lua_tonumber(L, -1)));
            break;
        case LUA_TBOOLEAN:
            if (name)
                visitor.visit(name, lua_toboolean(L, -1) != 0);
            else
                visitor.visit(index, lua_toboolean(L, -1) != 0);
            break;
        case LUA_TTABLE: {
            // Only the open tables are compared, so a table shared by two sibling keys is visited
            // twice, while one that leads back to an ancestor throws.
            if (std::find(path.begin(), path.end(), lua_topointer(L, -1)) != path.end())
                throwContainsItself(name, index);
            const LuaTable nested = m_luastate->toTable(-1);
            if (name)
                visitor.openTable(name);
            else
                visitor.openIndexedTable(index);
            nested.walk(visitor, path);
            visitor.closeTable();
            break;
        }
        // Functions, userdata and threads are passed over silently.
        default:
            break;
        }
        lua_pop(L, 1);
    }
    // This table is no longer open, so a later sibling may refer to it without counting as a
    // cycle.
    path.pop_back();
}

} // namespace lua
