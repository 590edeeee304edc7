#include "util/JSONHash.h"

#include "lang/Exception.h"
#include "util/traverseJSON.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int32_t hashOf(const char* json) {
    util::JSONHash hash;
    util::traverseJSON(json, hash);
    return hash.getHash();
}

// Expected values worked out from the definition: the sum, wrapping at 32 bits, of
// the text hashes (h = h * 31 + byte) of path + key + value for every value and of
// path + key for every object and array.
TEST(JSONHash, KnownValues) {
    struct Case {
        const char* json;
        int32_t hash;
    };
    const Case cases[] = {
        {R"({"a":1})", 3056},
        {R"({"a":1,"b":2})", 6144},
        {R"({"a":1,"b":[true,null,"x"]})", -1441313450}, // a1, b, b0true, b2x
        {R"({"ab":1})", 96304},
        {R"({"a":"b1"})", 96304},
        {R"({"a":{"b":1}})", 96401},   // a, ab1
        {R"({"a":[[1],5]})", 3035302}, // a, a0, a001, a05
        {R"({"t":false,"n":null})", -876789457},
        {R"({"f":0.1,"g":1e20,"h":-2.5,"i":100.7,"z":0})", 1855456982}, // "%.16g"
        {R"({"s":"\u00e9"})", 116729},                                  // bytes taken as unsigned
        {R"({"s":"\u00ff"})", 116751},
        {R"({"s":"é\n/"})", 112176926},
        {R"({"k":"abcdefghijklmnopqrstuvwxyz"})", 771515992}, // wraps
        {R"({"a":{"x":[1,{"y":"z"}],"w":true},"b":"c"})", -1308154262},
        // Nothing below the root, or a root without children.
        {"{}", 0},
        {"[]", 0},
        {"5", 0},
        {R"("text")", 0},
        // The elements of a root array are keyed by their index.
        {"[1,2]", 3106},
        {"[[1],5]", 49254},
        {R"([{"a":1},{"b":2}])", 99458},
        {R"(["ab","c"])", 50851},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hashOf(c.json), c.hash) << c.json;
}

TEST(JSONHash, MemberOrderDoesNotMatterButElementOrderDoes) {
    struct Case {
        const char* first;
        const char* second;
        bool equal;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true},
        {R"({"a":{"x":[1,{"y":"z","q":null}],"w":true},"b":"c"})",
         R"({"b":"c","a":{"w":true,"x":[1,{"q":null,"y":"z"}]}})", true},
        {R"([{"a":1,"b":2},3])", R"([{"b":2,"a":1},3])", true},
        {R"(["ab","c"])", R"(["c","ab"])", false},
        {R"({"l":["ab","c"]})", R"({"l":["c","ab"]})", false},
        {R"({"a":1})", R"({"a":2})", false},
    };
    for (const Case& c : cases) {
        if (c.equal)
            EXPECT_EQ(hashOf(c.first), hashOf(c.second)) << c.first << " " << c.second;
        else
            EXPECT_NE(hashOf(c.first), hashOf(c.second)) << c.first << " " << c.second;
    }
}

TEST(JSONHash, AnotherTraversalAddsToTheTotal) {
    util::JSONHash hash;
    util::traverseJSON(R"({"a":1})", hash);
    util::traverseJSON(R"({"a":1})", hash);
    EXPECT_EQ(hash.getHash(), 6112);
    util::traverseJSON(nullptr, hash);
    EXPECT_THROW(util::traverseJSON(R"({"a":)", hash), lang::Exception);
    EXPECT_EQ(hash.getHash(), 6112);
}

} // namespace
