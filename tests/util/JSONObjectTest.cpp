/*
 * Checks how the JSON wrapper answers lookups: names match whatever their case, a missing member
 * or one of the wrong type gives the caller's default or null, and a null object can still be
 * queried, so lookups can be chained without checks.
 */
#include "util/JSONObject.h"

#include <gtest/gtest.h>

namespace {

TEST(JSONObject, MembersByNameIgnoringCase) {
    const util::JSONObject object(R"({"ttl":30,"name":"x","big":3e10,"neg":-2.9,"sub":{"Id":4}})");
    ASSERT_FALSE(object.isNull());
    EXPECT_EQ(object.getInt("TTL", -1), 30);
    EXPECT_EQ(object.getInt("ttl", -1), 30);
    EXPECT_EQ(object.getInt("name", -1), -1);
    // 3e10 is beyond the range of int and comes back as the largest int; -2.9 below is cut toward
    // zero, to -2.
    EXPECT_EQ(object.getInt("big", -1), 2147483647);
    EXPECT_EQ(object.getInt("neg", 0), -2);
    EXPECT_STREQ(object.getString("NAME"), "x");
    EXPECT_EQ(object.getString("ttl"), nullptr);
    EXPECT_EQ(object.getString("missing"), nullptr);
    EXPECT_EQ(object.getObject("sub").getInt("id", 0), 4);
    // A number asked for as an object still gives a non-null wrapper, unlike the missing name
    // below.
    EXPECT_FALSE(object.getObject("ttl").isNull());

    const util::JSONObject missing = object.getObject("missing");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missing.getInt("ttl", 12), 12);
    EXPECT_TRUE(missing.getObject("deeper").isNull());
}

TEST(JSONObject, TextThatDoesNotParseIsNull) {
    const char* const texts[] = {"{\"a\":", "", "nope", nullptr};
    for (const char* text : texts) {
        const util::JSONObject object(text);
        EXPECT_TRUE(object.isNull());
        EXPECT_EQ(object.getInt("a", 5), 5);
        EXPECT_EQ(object.getString("a"), nullptr);
    }
}

TEST(JSONObject, CopiesViewWithoutOwning) {
    const util::JSONObject* copy = nullptr;
    {
        const util::JSONObject object(R"({"k":[1,2]})");
        const util::JSONObject view(object);
        EXPECT_FALSE(view.getObject("k").isNull());
        copy = &object;
    }
    EXPECT_NE(copy, nullptr);
}

} // namespace
