/*
 * Replays the callbacks of a JSON walk as writes into Lua tables. m_stack holds the open tables
 * with the innermost last: start() puts the target at the bottom, open() adds a sub-table, and
 * store() writes to the top one.
 */
#include "lua/JSONImporter.h"

#include "lang/Assert.h"

#include <string>

namespace lua {

JSONImporter::JSONImporter(LuaTable& target) : m_target(target) {}

JSONImporter::~JSONImporter() = default;

template <class Set>
void JSONImporter::store(const char* name, Set set) {
    Record& top = m_stack.back();
    // The switch lasts for the rest of the record, so later elements go to 2, 3 and on.
    if (top.index < 0 && !name)
        top.index = 1; // elements of a root array
    if (top.index < 0) {
        set(*top.table, name);
    } else {
        set(*top.table, static_cast<int>(top.index));
        ++top.index;
    }
}

void JSONImporter::visit(const char* name, const char* text) {
    store(name, [&](LuaTable& t, auto key) { t.setString(key, text); });
}

void JSONImporter::visit(const char* name, double value) {
    // Narrowing to float rounds whole numbers above 2^24: 16777217 becomes 16777216.
    store(name, [&](LuaTable& t, auto key) { t.setNumber(key, static_cast<float>(value)); });
}

void JSONImporter::visit(const char* name, bool value) {
    store(name, [&](LuaTable& t, auto key) { t.setBoolean(key, value); });
}

void JSONImporter::visit(const char* name) {
    // In an array the index still advances, so the 3 of [1,null,3] lands at 3.
    store(name, [&](LuaTable& t, auto key) { t.remove(key); });
}

void JSONImporter::open(const char* name, int32_t index) {
    auto table = std::make_unique<LuaTable>(m_target.getLuaState());
    // Must precede the push, because store() writes to the top record, here still the parent.
    store(name, [&](LuaTable& t, auto key) { t.setTable(key, *table); });
    LuaTable* handle = table.get();
    m_stack.push_back(Record{handle, index, std::move(table)});
}

void JSONImporter::startObject(const char* name) {
    open(name, -1);
}

void JSONImporter::startArray(const char* name) {
    open(name, 1);
}

void JSONImporter::endObject() {
    m_stack.pop_back();
}

void JSONImporter::endArray() {
    m_stack.pop_back();
}

void JSONImporter::start() {
    m_stack.push_back(Record{&m_target, -1, nullptr});
}

void JSONImporter::end() {
    m_stack.pop_back();
    LANG_ASSERT(m_stack.empty());
}

} // namespace lua
