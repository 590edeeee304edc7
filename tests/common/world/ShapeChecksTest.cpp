/*
 * Tests the checks that decide whether a shape may be handed to Box2D, which stops the process on
 * some shapes it cannot use. Each check returns an empty string for a usable shape and a message
 * otherwise. Outline checks come first and mass checks second, because a shape can have a good
 * outline and still give unusable mass data. Several verdicts are held against Box2D itself:
 * accepted polygons are really set, and two refused masses are shown to end in a centre that is
 * not finite or in a failed assertion.
 */
#include "world/ShapeChecks.h"

#include <box2d/b2_body.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Serves closed polygons and open lines alike. Messages count vertices from 1, so "vertices 2 and
// 3" means indices 1 and 2.
struct OutlineCase {
    const char* what;
    std::vector<b2Vec2> vertices;
    /// A part of the fault, or empty for an outline Box2D takes.
    const char* fault;
};

// NaN compares false with every number, so a check written as "refuse if w <= 0" would let it
// through.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ShapeChecks, PolygonsAreTakenOnlyWhenBox2DCanUseThem) {
    // In "far apart corners meeting", vertices 2 and 4 are 0.002 apart without being neighbours,
    // so closeness has to be judged over all pairs. Box2D welds polygon points nearer than half
    // its linear slop, 0.0025. The sliver and the tiny triangle keep their corners at least 0.003
    // apart, which gets them past that rule and on to the ones for flatness and size.
    const OutlineCase kCases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, ""},
        {"square anticlockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, ""},
        {"square clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, ""},
        {"point on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}, ""},
        {"octagon",
         {{1, 0},
          {0.7f, 0.7f},
          {0, 1},
          {-0.7f, 0.7f},
          {-1, 0},
          {-0.7f, -0.7f},
          {0, -1},
          {0.7f, -0.7f}},
         ""},
        {"thin plank", {{0, 0}, {10, 0}, {10, 0.01f}, {0, 0.01f}}, ""},
        {"two vertices", {{0, 0}, {1, 0}}, "3 to 8 vertices, not 2"},
        {"no vertices", {}, "3 to 8 vertices, not 0"},
        {"nine vertices",
         {{1, 0},
          {0.8f, 0.6f},
          {0.3f, 0.95f},
          {-0.3f, 0.95f},
          {-0.8f, 0.6f},
          {-1, 0},
          {-0.8f, -0.6f},
          {0, -1},
          {0.8f, -0.6f}},
         "3 to 8 vertices, not 9"},
        {"a vertex twice", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, "vertices 2 and 3"},
        {"two vertices a millimetre apart",
         {{0, 0}, {1, 0}, {1, 0.001f}, {0, 1}},
         "almost at the same place"},
        {"far apart corners meeting",
         {{0, 0}, {10, 0.001f}, {20, 0}, {10, -0.001f}},
         "almost at the same place"},
        {"points on a line", {{0, 0}, {1, 0}, {2, 0}}, "almost flat"},
        {"sliver", {{0, 0}, {100, 0}, {100, 0.003f}, {0, 0.003f}}, "almost flat"},
        {"tiny", {{0, 0}, {0.003f, 0}, {0, 0.003f}}, "too small"},
        {"arrow", {{0, 0}, {2, 1}, {0, 2}, {1, 1}}, "not convex"},
        {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 1}}, "not convex"},
        {"NaN", {{0, 0}, {1, 0}, {kNaN, 1}}, "finite"},
        {"infinity", {{0, 0}, {1, 0}, {0, std::numeric_limits<float>::infinity()}}, "finite"},
    };
    for (const OutlineCase& c : kCases) {
        const std::string fault = polygonFault(c.vertices);
        if (*c.fault == '\0') {
            EXPECT_EQ(fault, "") << c.what;
            // Box2D stops the process on what it cannot use.
            b2PolygonShape polygon;
            polygon.Set(c.vertices.data(), static_cast<int32>(c.vertices.size()));
            // Set builds the convex hull and drops points lying on an edge, so "point on an edge"
            // goes in with five vertices and keeps four. The count can therefore only be held to
            // the minimum of 3.
            EXPECT_GE(polygon.m_count, 3) << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        }
    }
}

TEST(ShapeChecks, BoxesNeedAPositiveSizeAndCirclesAPositiveRadius) {
    EXPECT_EQ(boxFault(1.f, 0.5f), "");
    EXPECT_EQ(boxFault(0.01f, 0.01f), "");
    // The arguments are half sizes. The last pair is positive but describes a box only 0.001 wide,
    // so a plain sign test is not enough.
    for (const auto& [w, h] : std::vector<std::pair<float, float>>{
             {0.f, 1.f}, {1.f, -1.f}, {kNaN, 1.f}, {1.f, INFINITY}, {0.0005f, 1.f}})
        EXPECT_NE(boxFault(w, h), "") << w << " x " << h;
    EXPECT_EQ(circleFault(0.1f), "");
    for (float r : {0.f, -1.f, kNaN, INFINITY})
        EXPECT_NE(circleFault(r), "") << r;
}

TEST(ShapeChecks, ABoxIsJudgedAsThePolygonOfItsCorners) {
    // The sizes crowd around 2.5e-3 because a half size of that value gives a side of 0.005,
    // Box2D's linear slop, and both checks must change their verdict at the same point. At the
    // other end, 1e19 squared is still a float, while 1e30 squared is far past the maximum of
    // about 3.4e38.
    const float kSizes[] = {1e-4f, 2.4e-3f, 2.5e-3f, 2.6e-3f, 5e-3f, 0.01f, 0.5f,
                            1.f,   3.f,     100.f,   1e4f,    1e19f, 1e30f};
    for (float w : kSizes) {
        for (float h : kSizes) {
            const b2Vec2 corners[] = {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
            const bool polygonFine = polygonFault(corners).empty();
            EXPECT_EQ(boxFault(w, h).empty(), polygonFine) << w << " x " << h;
            if (!polygonFine) {
                // A box has one message for whichever size rule its corners break as a polygon.
                EXPECT_EQ(boxFault(w, h), "A box is too small or almost flat") << w << " x " << h;
            }
        }
    }
}

TEST(ShapeChecks, LinesNeedFinitePointsApart) {
    // Fewer than two points pass, as there is no segment to judge. Only neighbours must differ:
    // "back on itself" may end where it began. Points 1e-23 apart are distinct, but their squared
    // distance of 1e-46 rounds to zero in a float.
    const OutlineCase kCases[] = {
        {"no points", {}, ""},
        {"one point", {{0, 0}}, ""},
        {"zigzag", {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, ""},
        {"back on itself", {{0, 0}, {1, 0}, {0, 0}}, ""},
        {"a point twice", {{0, 0}, {1, 0}, {1, 0}}, "vertices 2 and 3"},
        {"points very close", {{0, 0}, {1e-23f, 0}}, "vertices 1 and 2"},
        {"NaN", {{0, 0}, {kNaN, 0}}, "finite"},
    };
    for (const OutlineCase& c : kCases) {
        const std::string fault = lineFault(c.vertices);
        if (*c.fault == '\0')
            EXPECT_EQ(fault, "") << c.what;
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
    }
}

TEST(ShapeChecks, AShapeTooLargeForFloatsHasNoMassData) {
    b2PolygonShape box;
    // Half sizes of 1e19 give an area of 2e19 x 2e19 = 4e38, above the float maximum, although
    // each corner is finite and the outline passes. With density 0 there is no mass to compute, so
    // the same box is accepted.
    box.SetAsBox(1e19f, 1e19f);
    EXPECT_EQ(boxFault(1e19f, 1e19f), "");
    EXPECT_EQ(massFault(box, 1.f), "The shape is too large");
    EXPECT_EQ(massFault(box, 0.f), "");
    b2CircleShape circle;
    // The area grows with the radius squared, 1e40 here, which no float can hold.
    circle.m_radius = 1e20f;
    EXPECT_EQ(massFault(circle, 1.f), "The shape is too large");
    circle.m_radius = 1e3f;
    EXPECT_EQ(massFault(circle, 100.f), "");
    box.SetAsBox(1e3f, 10.f);
    EXPECT_EQ(massFault(box, 100.f), "");
    // Box2D would give such a body a centre of mass that is no number.
    b2World world(b2Vec2(0.f, 0.f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    box.SetAsBox(1e19f, 1e19f);
    b2Body* body = world.CreateBody(&def);
    body->CreateFixture(&box, 1.f);
    EXPECT_FALSE(std::isfinite(body->GetWorldCenter().x));
}

TEST(ShapeChecks, ABoxBodyIsJudgedAsItsBoxAndItsMassEvenAfterALikeOne) {
    // In this order each box follows one that differs from it in one number only.
    const struct {
        float halfWidth, halfHeight, density;
    } kBoxes[] = {
        {0.5f, 0.5f, 1.f},   {0.5f, 0.5f, 1.f},   {0.5f, 0.5f, 1e38f}, {0.5f, 0.5f, 1.f},
        {1e19f, 1e19f, 1.f}, {1e19f, 1e19f, 0.f}, {1e19f, 1e19f, 1.f}, {0.5f, 1e-4f, 1.f},
        {0.5f, -0.5f, 1.f},  {0.5f, 0.5f, 1.f},   {-0.5f, 0.5f, 1.f},  {0.5f, 0.5f, -0.f},
        {0.5f, 0.5f, 0.f},   {kNaN, 0.5f, 1.f},   {0.5f, 0.5f, 1.f},   {0.5f, INFINITY, 1.f},
    };
    for (const auto& box : kBoxes) {
        std::string expected = boxFault(box.halfWidth, box.halfHeight);
        // The outline fault takes precedence, and a mass is only computed for a box whose outline
        // passed.
        if (expected.empty()) {
            b2PolygonShape shape;
            shape.SetAsBox(box.halfWidth, box.halfHeight);
            expected = massFault(shape, box.density);
        }
        EXPECT_EQ(boxBodyFault(box.halfWidth, box.halfHeight, box.density), expected)
            << box.halfWidth << " x " << box.halfHeight << ", density " << box.density;
    }
}

TEST(ShapeChecks, ATinyPolygonFarFromTheBodysOriginHasNoMassData) {
    const b2Vec2 nearby[] = {{0, 0}, {1, 0}, {0, 1}};
    // With legs of 0.01 the area is 5e-5 and the inertia about the centroid about 5.6e-10. Box2D
    // gets it by subtracting mass x distance², about 5e-5 x 200 = 0.01, from the inertia about the
    // body's origin. Floats near 0.01 are about 9e-10 apart, so the small remainder is lost in
    // rounding.
    const b2Vec2 far[] = {{10, 10}, {10.01f, 10}, {10, 10.01f}};
    b2PolygonShape polygon;
    polygon.Set(nearby, 3);
    EXPECT_EQ(massFault(polygon, 1.f), "");
    // Set would stop the process on a bad outline, so the test ends here if this fails. It also
    // proves that the refusal below comes from the mass alone.
    ASSERT_EQ(polygonFault(far), "");
    polygon.Set(far, 3);
    EXPECT_NE(massFault(polygon, 1.f), "");
    // Bodies of no density compute no mass data.
    EXPECT_EQ(massFault(polygon, 0.f), "");
    // That is the outline on which Box2D stops the process.
    EXPECT_DEATH(
        {
            b2World world(b2Vec2(0.f, 0.f));
            b2BodyDef def;
            def.type = b2_dynamicBody;
            world.CreateBody(&def)->CreateFixture(&polygon, 1.f);
        },
        "m_I > 0");
}

} // namespace
