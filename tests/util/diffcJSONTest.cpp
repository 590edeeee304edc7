#include "util/diffcJSON.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Deleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Tree = std::unique_ptr<cJSON, Deleter>;

Tree parse(const char* text) {
    return Tree(text ? cJSON_Parse(text) : nullptr);
}

std::string print(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    std::string result = text ? text : "<no text>";
    std::free(text);
    return result;
}

std::string sorted(const char* text) {
    const Tree tree = parse(text);
    util::sortcJSON(tree.get());
    return print(tree.get());
}

/// Parses, sorts and diffs the two texts and prints the delta. The delta goes
/// before the trees whose items it references.
std::string diff(const char* first, const char* second) {
    const Tree a = parse(first);
    const Tree b = parse(second);
    util::sortcJSON(a.get());
    util::sortcJSON(b.get());
    const Tree delta(util::diffcJSON(a.get(), b.get()));
    return print(delta.get());
}

TEST(sortcJSON, OrdersObjectMembersByName) {
    struct Case {
        const char* json;
        const char* sorted;
    };
    const Case cases[] = {
        {R"({"b":1,"a":{"d":1,"c":2}})", R"({"a":{"c":2,"d":1},"b":1})"},
        // strcmp order: bytes as unsigned, a prefix first.
        {R"({"b":1,"ab":2,"a":3,"B":4,"":5,"é":6})", R"({"":5,"B":4,"a":3,"ab":2,"b":1,"é":6})"},
        // Arrays keep their order and the objects inside them too.
        {R"({"l":[{"b":1,"a":2},3,1],"k":{"z":[{"y":1,"x":2}],"c":0}})",
         R"({"k":{"c":0,"z":[{"y":1,"x":2}]},"l":[{"b":1,"a":2},3,1]})"},
        {R"([{"b":1,"a":2},3,1])", R"([{"b":1,"a":2},3,1])"},
        {R"({"only":{"b":1,"a":2}})", R"({"only":{"a":2,"b":1}})"},
        {"{}", "{}"},
        {"5", "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(c.json), c.sorted) << c.json;
    util::sortcJSON(nullptr);
}

/// The library appends after the child that the first child's prev names.
TEST(sortcJSON, SortedTreeStaysUsable) {
    const Tree tree = parse(R"({"c":1,"b":2,"a":{"z":1,"y":2}})");
    util::sortcJSON(tree.get());
    ASSERT_TRUE(cJSON_AddItemToObject(tree.get(), "d", cJSON_CreateNumber(4)));
    ASSERT_TRUE(
        cJSON_AddItemToObject(cJSON_GetObjectItem(tree.get(), "a"), "x", cJSON_CreateTrue()));
    EXPECT_EQ(print(tree.get()), R"({"a":{"y":2,"z":1,"x":true},"b":2,"c":1,"d":4})");
    cJSON_DeleteItemFromObject(tree.get(), "d");
    cJSON_DeleteItemFromObject(tree.get(), "a");
    EXPECT_EQ(print(tree.get()), R"({"b":2,"c":1})");
}

TEST(diffcJSON, ChangedAddedAndDeletedMembers) {
    struct Case {
        const char* first;
        const char* second;
        const char* delta;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"a":1,"b":3,"c":4})", R"({"b":3,"c":4})"},
        {R"({"a":1,"b":2})", R"({"a":1})", R"({"b":null})"},
        {R"({"a":1,"b":2})", R"({"a":1,"b":2})", "{}"},
        {R"({"b":2,"a":1})", R"({"a":1,"b":2})", "{}"},
        {R"({"c":1,"a":1})", R"({"b":2,"a":2})", R"({"a":2,"b":2,"c":null})"},
        {"{}", R"({"a":1})", R"({"a":1})"},
        {R"({"a":1,"b":{"x":1}})", "{}", R"({"a":null,"b":null})"},
        {"{}", "{}", "{}"},
        // Values of one type.
        {R"({"a":0.1})", R"({"a":0.2})", R"({"a":0.2})"},
        {R"({"a":1})", R"({"a":1.0})", "{}"},
        {R"({"s":"x"})", R"({"s":"y"})", R"({"s":"y"})"},
        {R"({"s":"x"})", R"({"s":"x"})", "{}"},
        {R"({"n":null,"t":true,"f":false})", R"({"n":null,"t":true,"f":false})", "{}"},
        // A change of type gives the new value.
        {R"({"t":true})", R"({"t":false})", R"({"t":false})"},
        {R"({"a":1})", R"({"a":"1"})", R"({"a":"1"})"},
        {R"({"a":null})", R"({"a":0})", R"({"a":0})"},
        {R"({"a":1})", R"({"a":null})", R"({"a":null})"},
        {R"({"a":{"x":1}})", R"({"a":[1]})", R"({"a":[1]})"},
        // Objects give a sub-delta, only when something changed.
        {R"({"a":{"x":1,"y":2}})", R"({"a":{"x":1,"y":5}})", R"({"a":{"y":5}})"},
        {R"({"o":{"x":1},"p":1})", R"({"o":{"x":1},"p":2})", R"({"p":2})"},
        {R"({"o":{"x":1,"y":2}})", R"({"o":{"x":1}})", R"({"o":{"y":null}})"},
        {R"({"o":{"x":1}})", R"({"o":{}})", R"({"o":{"x":null}})"},
        {R"({"o":{"p":{"q":1,"r":[1]}}})", R"({"o":{"p":{"r":[1],"q":2}}})",
         R"({"o":{"p":{"q":2}}})"},
        // A changed array is given whole.
        {R"({"l":[1,2]})", R"({"l":[1,2,3]})", R"({"l":[1,2,3]})"},
        {R"({"l":[1,2]})", R"({"l":[1,"2"]})", R"({"l":[1,"2"]})"},
        {R"({"l":[1,2]})", R"({"l":[1,2]})", "{}"},
        {R"({"l":[1,2,3]})", R"({"l":[1,2]})", R"({"l":[1,2]})"},
        {R"({"l":[1,2]})", R"({"l":[]})", R"({"l":[]})"},
        {R"({"l":[{"a":1},[true]]})", R"({"l":[{"a":1},[true]]})", "{}"},
        {R"({"l":[{"a":1},[true]]})", R"({"l":[{"a":1},[false]]})", R"({"l":[{"a":1},[false]]})"},
        {R"({"l":[{"a":1}]})", R"({"l":[{"a":1,"b":2}]})", R"({"l":[{"a":1,"b":2}]})"},
        {R"({"l":[null,"x"]})", R"({"l":[null,"y"]})", R"({"l":[null,"y"]})"},
        // Objects inside arrays are not sorted, so another member order counts as a
        // change; merging the whole array is still right.
        {R"({"l":[{"b":1,"a":2}]})", R"({"l":[{"a":2,"b":1}]})", R"({"l":[{"a":2,"b":1}]})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(diff(c.first, c.second), c.delta) << c.first << " -> " << c.second;
}

TEST(diffcJSON, RootsThatAreNotObjects) {
    struct Case {
        const char* first;
        const char* second;
        const char* delta;
    };
    const Case cases[] = {
        // Trees that are missing, or texts that do not parse.
        {nullptr, R"({"a":1})", "{}"},
        {R"({"a":1})", nullptr, "{}"},
        {nullptr, nullptr, "{}"},
        {R"({"a":)", R"({"a":1})", "{}"},
        // Root arrays: the new elements, then nulls that remove the rest.
        {"[1,2]", "[1,2]", "{}"},
        {"[1,2]", "[1,3]", "[1,3]"},
        {"[1,2,3]", "[1]", "[1,null,null]"},
        {R"([{"a":1},2])", R"([{"a":1},2,"x"])", R"([{"a":1},2,"x"])"},
        {"{}", "[1]", "[1]"},
        {"[]", "[1]", "[1]"},
        {"[1,2]", "{}", "[null,null]"},
        {"[1,2]", "[]", "[null,null]"},
        {"[]", "{}", "{}"},
        // Members on one side, elements on the other: only the second's come.
        {"[1]", R"({"a":1})", R"({"a":1})"},
        {R"({"a":1})", "[1]", "[1]"},
        // Plain values have neither.
        {"5", "6", "{}"},
        {"5", R"({"a":1})", R"({"a":1})"},
        {R"({"a":1})", R"("x")", R"({"a":null})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diff(c.first, c.second), c.delta)
            << (c.first ? c.first : "null") << " -> " << (c.second ? c.second : "null");
    }
}

/// Added members and changed arrays are references into the second tree.
TEST(diffcJSON, DeltaReferencesTheSecondTree) {
    const Tree first = parse(R"({"a":1,"l":[1]})");
    const Tree second = parse(R"({"a":1,"l":[2],"o":{"x":[1]}})");
    const Tree delta(util::diffcJSON(first.get(), second.get()));
    for (const char* name : {"l", "o"}) {
        const cJSON* item = cJSON_GetObjectItem(delta.get(), name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->type & cJSON_IsReference) << name;
        EXPECT_EQ(item->child, cJSON_GetObjectItem(second.get(), name)->child) << name;
    }
    EXPECT_EQ(print(delta.get()), R"({"l":[2],"o":{"x":[1]}})");
}

} // namespace
