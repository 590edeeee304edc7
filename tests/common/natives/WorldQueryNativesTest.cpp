/*
 * Checks the script calls that ask about the physics world: converting points, listing objects in
 * an area or along a ray, and reading an angle. Each test builds bodies by script, and list
 * results come back through the global result, which the fixture reads. Names and numbers share
 * one flat list there, so the order of its entries matters.
 */
#include "host/GameLua.h"
#include "lang/Math.h"
#include "tests/common/WorldFixtures.h"
#include "world/RenderObjectData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class WorldQueryNativesTest : public worldtest::HostFixture {
protected:
    /// The list the script left in the global result, as text.
    std::vector<std::string> resultList() {
        lua::LuaTable result = m_host->getTable("result");
        std::vector<std::string> entries;
        // Lua lists start at 1, so the entry at index i ends up at i - 1 in the vector.
        for (int i = 1; i <= result.size(); ++i)
            entries.push_back(result.getString(i));
        return entries;
    }
    float resultNumber(int i) { return m_host->getTable("result").getNumber(i); }
};

// The body stands at (2, 3), turned by a quarter. Its local point (1, 0) therefore lies at (2, 4)
// in the world, and converting (2, 4) back gives (1, 0).
TEST_F(WorldQueryNativesTest, PointsConvertBetweenABodyAndTheWorld) {
    run("createBox('b', '', 2, 3, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "setRotation('b', " +
        std::to_string(lang::Math::PI / 2.f) +
        ")\n"
        "wx, wy = getWorldPoint('b', 1, 0)\n"
        "lx, ly = getLocalPoint('b', 2, 4)\n");
    EXPECT_NEAR(m_host->getNumber("wx"), 2.f, 1e-6f);
    EXPECT_NEAR(m_host->getNumber("wy"), 4.f, 1e-6f);
    EXPECT_NEAR(m_host->getNumber("lx"), 1.f, 1e-6f);
    EXPECT_NEAR(m_host->getNumber("ly"), 0.f, 1e-6f);
}

TEST_F(WorldQueryNativesTest, AnUnknownNameOrAWrongArgumentIsAScriptError) {
    run("createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)");
    for (const char* call :
         {"getWorldPoint('nobody', 0, 0)", "getLocalPoint('nobody', 0, 0)", "getAngle('nobody')"}) {
        EXPECT_EQ(failureOf(call), "Body not found!") << call;
        EXPECT_NE(m_log.find("Body name : nobody"), std::string::npos) << call;
    }
    // Covers arguments of the wrong type and missing ones alike. The expected text is spelled as
    // the message has it.
    for (const char* call :
         {"getWorldPoint(1, 0, 0)", "getWorldPoint('b', 'x', 0)", "getLocalPoint('b', 0)",
          "getIntersectingObjects(1)", "getIntersectingObjects()", "getRayCastedObjects('ray')"})
        EXPECT_NE(failureOf(call).find("Excepted type"), std::string::npos) << call;
}

// The area's edges are offsets from x and y. The line has four vertices and so three edges, each a
// fixture of its own; the last area covers x from 19 to 23 and lists the name three times, since
// duplicates are kept.
TEST_F(WorldQueryNativesTest, AnAreaListsTheOwnerOfEveryFixtureItTouches) {
    run("createBox('ground', '', 0, 10, 40, 1, 0, 0.5, 0.1, true, false, 0)\n"
        "createBox('box', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "clearVertices() addVertex(0, 0) addVertex(1, 0) addVertex(1, 1) addVertex(2, 1)\n"
        "createLineShape('line', '', 20, 0, 0, 0, 0, 0.5, 0.1, true, false, 0)\n");
    const struct {
        const char* box;
        std::vector<std::string> names;
    } kCases[] = {
        {"{x = 50, y = 50, left = -1, right = 1, down = -1, up = 1}", {}},
        {"{x = 0, y = 0, left = -0.1, right = 0.1, down = -0.1, up = 0.1}", {"box"}},
        {"{x = 5, y = 10, left = -0.1, right = 0.1, down = -0.1, up = 0.1}", {"ground"}},
        {"{x = 21, y = 0.5, left = -2, right = 2, down = -2, up = 2}", {"line", "line", "line"}},
    };
    for (const auto& c : kCases) {
        run(std::string("result = getIntersectingObjects(") + c.box + ")");
        EXPECT_EQ(resultList(), c.names) << c.box;
    }
}

TEST_F(WorldQueryNativesTest, ARayListsEveryFixtureAlongItButSensors) {
    run("createBox('near', '', 2, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "createBox('far', '', 6, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "createCircle('sensor', '', 4, 0, 0.5, 1, 0.5, 0.1, true, false, 0)\n"
        "setAsSensor('sensor', true)\n"
        "result = getRayCastedObjects({x1 = 0, y1 = 0, x2 = 10, y2 = 0})\n");
    const std::vector<std::string> entries = resultList();
    // A hit takes six entries: name, point x and y, normal x and y, and the fraction of the ray.
    // Two hits make 12, so the sensor at x = 4 has added nothing.
    ASSERT_EQ(entries.size(), 12u);
    // Box2D reports hits in its own order, not by distance.
    const bool nearFirst = entries[0] == "near";
    // Positions of the names, counted from 1 as in Lua. The second hit starts six entries later.
    const int nearAt = nearFirst ? 1 : 7;
    const int farAt = nearFirst ? 7 : 1;
    EXPECT_EQ(entries[nearAt - 1], "near");
    EXPECT_EQ(entries[farAt - 1], "far");
    // The box is 1 wide around x = 2, so the ray enters at 1.5 with a normal pointing back along
    // it. The ray is 10 long, which makes the fraction 0.15; the far box gives 5.5 and 0.55 in the
    // same way.
    EXPECT_FLOAT_EQ(resultNumber(nearAt + 1), 1.5f);
    EXPECT_FLOAT_EQ(resultNumber(nearAt + 2), 0.f);
    EXPECT_FLOAT_EQ(resultNumber(nearAt + 3), -1.f);
    EXPECT_FLOAT_EQ(resultNumber(nearAt + 4), 0.f);
    EXPECT_FLOAT_EQ(resultNumber(nearAt + 5), 0.15f);
    EXPECT_FLOAT_EQ(resultNumber(farAt + 1), 5.5f);
    EXPECT_FLOAT_EQ(resultNumber(farAt + 5), 0.55f);
    for (int fraction : {6, 12}) {
        EXPECT_GT(resultNumber(fraction), 0.f);
        EXPECT_LT(resultNumber(fraction), 1.f);
    }

    // A ray that starts inside a box does not see that box.
    run("result = getRayCastedObjects({x1 = 2, y1 = 0, x2 = 10, y2 = 0})");
    ASSERT_EQ(resultList().size(), 6u);
    EXPECT_EQ(resultList()[0], "far");
}

// Box2D asserts that a ray has a length, so the native has to refuse such input first. The empty
// table is refused like equal end points, and NaN or infinity in one coordinate is enough.
TEST_F(WorldQueryNativesTest, ARayWithoutLengthIsRefused) {
    run("createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)");
    for (const char* ray :
         {"{x1 = 0, y1 = 0, x2 = 0, y2 = 0}", "{}", "{x1 = 0, y1 = 0, x2 = 0/0, y2 = 1}",
          "{x1 = 0, y1 = 0, x2 = 1/0, y2 = 1}"})
        EXPECT_EQ(failureOf(std::string("result = getRayCastedObjects(") + ray + ")"),
                  "getRayCastedObjects needs two different finite end points")
            << ray;
}

TEST_F(WorldQueryNativesTest, TheAngleIsTheInterpolatedOne) {
    run("createBox('b', '', 0, 0, 1, 1, 1, 0.5, 0.1, true, false, 0)\n"
        "setRotation('b', 1)\n"
        "before = getAngle('b')\n");
    EXPECT_FLOAT_EQ(m_host->getNumber("before"), 1.f);
    // Changes the drawn angle alone. getAngle follows it, while the object's entry in the script's
    // world keeps the 1 set by setRotation.
    m_host->renderObjects().at("b")->drawAngle = 0.25f;
    run("after = getAngle('b')");
    EXPECT_FLOAT_EQ(m_host->getNumber("after"), 0.25f);
    EXPECT_FLOAT_EQ(worldEntry("b").getNumber("angle"), 1.f);
}

} // namespace
