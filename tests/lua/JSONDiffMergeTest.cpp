// The road of the script's JSON diff: two tables exported as JSON, parsed, sorted
// and diffed; the printed delta imported into the first table must turn it into
// the second.
#include "LuaTestSupport.h"
#include "lua/JSONExporter.h"
#include "lua/JSONImporter.h"
#include "util/diffcJSON.h"
#include "util/traverseJSON.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using luatest::run;

struct Deleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Tree = std::unique_ptr<cJSON, Deleter>;

std::string exported(const lua::LuaTable& table) {
    lua::JSONExporter exporter;
    table.traverse(exporter);
    return exporter.getJSON();
}

std::string deltaOf(const std::string& first, const std::string& second) {
    const Tree a(cJSON_Parse(first.c_str()));
    const Tree b(cJSON_Parse(second.c_str()));
    util::sortcJSON(a.get());
    util::sortcJSON(b.get());
    const Tree delta(util::diffcJSON(a.get(), b.get()));
    char* text = cJSON_PrintUnformatted(delta.get());
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

const char* const kDeepEqual = R"(
function deepEqual(a, b)
    if type(a) ~= type(b) then return false end
    if type(a) ~= 'table' then return a == b end
    for k, v in pairs(a) do
        if not deepEqual(v, b[k]) then return false end
    end
    for k in pairs(b) do
        if a[k] == nil then return false end
    end
    return true
end
)";

struct Merge {
    bool equalBefore;
    bool equalAfter;
    std::string delta;
};

/// Diffs the tables that the two Lua expressions build and imports the delta into
/// the first.
Merge merge(const char* firstTable, const char* secondTable) {
    lua::LuaState state;
    run(state, kDeepEqual);
    run(state, std::string("first = ") + firstTable + "\nsecond = " + secondTable);
    lua::LuaTable first = state.globals().getTable("first");
    const lua::LuaTable second = state.globals().getTable("second");
    Merge result;
    run(state, "equal = deepEqual(first, second)");
    result.equalBefore = state.globals().getBoolean("equal");
    result.delta = deltaOf(exported(first), exported(second));
    lua::JSONImporter importer(first);
    util::traverseJSON(result.delta.c_str(), importer);
    run(state, "equal = deepEqual(first, second)");
    result.equalAfter = state.globals().getBoolean("equal");
    EXPECT_EQ(state.top(), 0);
    return result;
}

struct Case {
    const char* first;
    const char* second;
};

TEST(JSONDiffMerge, DeltaTurnsTheFirstTableIntoTheSecond) {
    const Case cases[] = {
        {"{a = 1, b = 2}", "{a = 1, b = 3, c = 4}"},
        {"{a = 1, b = 2}", "{a = 1}"},
        {"{a = 1, b = 2, c = 3, d = 4, e = 5}", "{e = 5, d = 4, c = 3, b = 2, a = 1}"},
        {"{t = true, f = false}", "{t = false, f = true}"},
        {"{a = 1, b = {x = 1}, c = 's', d = {1}}", "{a = '1', b = {1, 2}, c = {z = true}, d = 2}"},
        {"{l = {1, 2}}", "{l = {1, 2, 3}}"},
        {"{l = {1, 2, 3}}", "{l = {1}}"},
        {"{l = {1, 2}}", "{l = {1, '2'}}"},
        {"{l = {{a = 1, b = 2}, {3}}}", "{l = {{a = 1, b = 2}, {4}}}"},
        {"{o = {x = 1}, l = {1, 2}}", "{o = {}, l = {}}"},
        {"{}", "{a = {b = {c = 1}}, l = {true}}"},
        {"{a = 1, b = {c = 2}}", "{}"},
        {"{n = 0.1, m = 100.7}", "{n = 0.2, m = 100.7}"},
        {"{s = 'a\"b\\\\n/'}", "{s = 'x\\ny\\1caf\\195\\169'}"},
        // Tables that are sequences.
        {"{1, 2, 3}", "{1, 5}"},
        {"{1, 2}", "{1, 2, 3}"},
        {"{1, 2}", "{}"},
        {"{}", "{1, 2}"},
        {"{{a = 1}, {b = 2}}", "{{a = 1}, {b = 3}}"},
        // Nothing changed.
        {"{a = 1, l = {1, {x = 'y'}}, o = {p = false}}",
         "{o = {p = false}, l = {1, {x = 'y'}}, a = 1}"},
        {"{1, 2}", "{1, 2}"},
        {"{}", "{}"},
    };
    for (const Case& c : cases) {
        const Merge m = merge(c.first, c.second);
        EXPECT_EQ(m.delta == "{}", m.equalBefore)
            << c.first << " -> " << c.second << ": " << m.delta;
        EXPECT_TRUE(m.equalAfter) << c.first << " -> " << c.second << ": " << m.delta;
    }
}

// The importer replaces a sub-table instead of merging into it, so the sub-delta of
// a changed object loses the members of that object that did not change.
// A changed nested object travels as a sub-delta of its changed members, while the
// importer replaces a sub-table whole: merging such a delta keeps only those members.
// Peers that receive deltas merge them deeply; the importer's replacing is what scripts
// rely on, so the two stay as they are.
TEST(JSONDiffMerge, ChangedNestedObjectTravelsAsASubDelta) {
    const Merge m = merge("{a = {x = 1, y = 2}, keep = 'k'}", "{a = {x = 1, y = 5}, keep = 'k'}");
    EXPECT_EQ(m.delta, "{\"a\":{\"y\":5}}");
    EXPECT_FALSE(m.equalAfter);
}

} // namespace
