/*
 * Outlines go through the convex decomposition in two ways: as a whole, onto a body in a Box2D
 * world, and step by step, from pinch resolution and ear clipping to gluing, merging and the final
 * shape. The fixture's decompose makes a new body on each call and stores it in a shared member,
 * which the mass checks and piecesHolding read, so decompose has to come first. Area sums and
 * point counts complement each other: the sums show lost or doubled area, the counts show where a
 * piece lies. Winding matters throughout, as a signed area is positive only for counter-clockwise
 * vertices.
 */
#include "ConvexDecomposition/b2Polygon.h"
#include "ConvexDecomposition/b2Triangle.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Points = std::vector<b2Vec2>;

// An empty list gives a count of 0 and a data pointer that may be null, so the degenerate cases
// also exercise that constructor call.
b2Polygon polygonOf(const Points& points) {
    return b2Polygon(points.data(), static_cast<int>(points.size()));
}

// Reversing the order flips the winding and also moves the start: kSquare becomes (0, 1), (1, 1),
// (1, 0), (0, 0), which is clockwise.
Points reversed(Points points) {
    return Points(points.rbegin(), points.rend());
}

// The cross products of neighbouring vertices add up to twice the signed area, positive when
// counter-clockwise. For kSquare they are 0, 1, 1 and 0, so the result is 0.5 * 2 = 1. The modulo
// closes the loop from the last vertex to the first.
float shapeArea(const b2PolygonShape& shape) {
    float area = 0.f;
    for (int i = 0; i < shape.m_count; ++i) {
        area += b2Cross(shape.m_vertices[i], shape.m_vertices[(i + 1) % shape.m_count]);
    }
    return 0.5f * area;
}

/// A dynamic body given the decomposition's fixtures.
class Decomposed : public ::testing::Test {
protected:
    // Each call leaves the earlier body in the world and points the member at the new one. The
    // returned shapes belong to the body's fixtures, so they are valid only until that body is
    // destroyed.
    std::vector<const b2PolygonShape*> decompose(const Points& outline) {
        b2BodyDef bodyDef;
        bodyDef.type = b2_dynamicBody;
        body = world.CreateBody(&bodyDef);
        // These values differ from Box2D's defaults (density 0, friction 0.2, restitution 0), so a
        // fixture made without the prototype would fail the checks below. The sensor flag stays at
        // its default, false.
        b2FixtureDef prototype;
        prototype.density = 2.f;
        prototype.friction = 0.3f;
        prototype.restitution = 0.4f;
        prototype.userData.pointer = 77;
        DecomposeConvexAndAddTo(polygonOf(outline), body, prototype);
        std::vector<const b2PolygonShape*> shapes;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            EXPECT_EQ(f->GetType(), b2Shape::e_polygon);
            EXPECT_EQ(f->GetDensity(), 2.f);
            EXPECT_EQ(f->GetFriction(), 0.3f);
            EXPECT_EQ(f->GetRestitution(), 0.4f);
            EXPECT_EQ(f->GetUserData().pointer, 77u);
            EXPECT_FALSE(f->IsSensor());
            const auto* shape = static_cast<const b2PolygonShape*>(f->GetShape());
            EXPECT_EQ(shape->m_radius, 0.01f);
            EXPECT_TRUE(shape->Validate());
            EXPECT_LE(shape->m_count, 8);
            shapes.push_back(shape);
        }
        return shapes;
    }

    // An overlap counts twice and a gap not at all, so a sum equal to the outline's area rules out
    // either one alone. The two could still cancel out, which is why tests also probe single
    // points with piecesHolding.
    float totalArea(const std::vector<const b2PolygonShape*>& shapes) {
        float area = 0.f;
        for (const b2PolygonShape* shape : shapes) {
            area += shapeArea(*shape);
        }
        return area;
    }

    // The result is 1 inside exactly one piece, 2 or more where pieces overlap and 0 in a gap.
    // TestPoint takes world coordinates; the body is created at the origin without rotation, so
    // outline coordinates can be used as they are.
    int piecesHolding(b2Vec2 point) {
        int holding = 0;
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
            holding += f->TestPoint(point) ? 1 : 0;
        }
        return holding;
    }

    // The world has no gravity and is never stepped, so the bodies stay where they were created.
    // It owns them; the pointer below only refers to the latest one.
    b2World world{b2Vec2(0.f, 0.f)};
    b2Body* body = nullptr;
};

// Counter-clockwise, like kL below; tests that need the other winding call reversed.
const Points kSquare = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
// An L of three unit squares; its reflex corner is (1, 1).
const Points kL = {{0.f, 0.f}, {2.f, 0.f}, {2.f, 1.f}, {1.f, 1.f}, {1.f, 2.f}, {0.f, 2.f}};

TEST_F(Decomposed, SquareInEitherOrientationIsOneFixture) {
    for (const Points& outline : {kSquare, reversed(kSquare)}) {
        const auto shapes = decompose(outline);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0]->m_count, 4);
        EXPECT_FLOAT_EQ(shapeArea(*shapes[0]), 1.f);
        // Mass is density times area: 2 * 1 here, so the prototype's density reached the fixture
        // and the area is not counted twice.
        EXPECT_FLOAT_EQ(body->GetMass(), 2.f);
        // This frees the fixtures and their shapes, so the pointers in shapes must not be used
        // after it.
        world.DestroyBody(body);
    }
}

TEST_F(Decomposed, LShapeIsCoveredExactlyByConvexPieces) {
    for (const Points& outline : {kL, reversed(kL)}) {
        const auto shapes = decompose(outline);
        // A convex piece cannot contain the reflex corner in its interior angle, so one piece can
        // never be enough. The exact count is left open here, because the cut may depend on where
        // the outline starts.
        EXPECT_GE(shapes.size(), 2u);
        EXPECT_FLOAT_EQ(totalArea(shapes), 3.f);
        // Three unit squares at density 2 weigh 6.
        EXPECT_FLOAT_EQ(body->GetMass(), 6.f);
        // Inside the L every point lies in exactly one piece; the notch lies in none.
        for (const b2Vec2 p : {b2Vec2(0.4f, 0.7f), b2Vec2(0.7f, 0.4f), b2Vec2(1.7f, 0.3f),
                               b2Vec2(0.3f, 1.7f), b2Vec2(0.9f, 0.15f), b2Vec2(0.15f, 0.9f)}) {
            EXPECT_EQ(piecesHolding(p), 1) << p.x << "," << p.y;
        }
        // (1.5, 1.5) lies in the bounding box but outside the L, so a piece that bridged the notch
        // would show up here.
        EXPECT_EQ(piecesHolding(b2Vec2(1.5f, 1.5f)), 0);
        world.DestroyBody(body);
    }
}

TEST_F(Decomposed, TwelveSidedCircleMergesIntoPiecesOfAtMostEight) {
    Points circle;
    for (int i = 0; i < 12; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 12.0;
        circle.emplace_back(static_cast<float>(3.0 * std::cos(a)),
                            static_cast<float>(3.0 * std::sin(a)));
    }
    // The twelve-gon of radius 3 has the area 12 * 0.5 * 9 * sin(30°) = 27. It is measured on the
    // float outline itself, so rounding of the vertices does not enter the comparison below.
    const float area = polygonOf(circle).GetArea();
    const auto shapes = decompose(circle);
    // Box2D takes at most eight vertices per polygon, so even a convex outline must be split when
    // it has twelve.
    EXPECT_GE(shapes.size(), 2u);
    EXPECT_NEAR(totalArea(shapes), area, 1e-4f);
}

TEST_F(Decomposed, NearlyFlatTriangleGivesNoFixture) {
    // The angle at (0, 0) is 179.5 degrees; its two halves keep angles of 0.25 degrees.
    const double half = (180.0 - 179.5) / 2.0 * std::numbers::pi / 180.0;
    // The height is tan(0.25°) * 5, about 0.022. That is well above the 0.006 thickness the
    // IsUsable cases accept, so it is the flat angles and not a lack of thickness that this
    // triangle tests.
    const float h = static_cast<float>(std::tan(half) * 5.0);
    EXPECT_TRUE(decompose({{-5.f, 0.f}, {5.f, 0.f}, {0.f, h}}).empty());
    // A plain triangle passes.
    EXPECT_EQ(decompose({{-5.f, 0.f}, {5.f, 0.f}, {0.f, 3.f}}).size(), 1u);
}

TEST_F(Decomposed, DegenerateOutlinesGiveNoFixture) {
    // Fewer than three points cannot enclose anything. The last two cases have three points but no
    // area: one runs along a line, the other goes out to (1, 1) and straight back.
    const Points cases[] = {
        {},
        {{0.f, 0.f}},
        {{0.f, 0.f}, {1.f, 0.f}},
        {{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}},
        {{0.f, 0.f}, {1.f, 1.f}, {0.f, 0.f}},
    };
    for (const Points& outline : cases) {
        EXPECT_TRUE(decompose(outline).empty()) << outline.size() << " points";
    }
}

TEST_F(Decomposed, TwoLoopsTouchingAtOnePointAreBothTriangulated) {
    // A lower square and an upper square that touch at (1, 1), listed once for each.
    const Points outline = {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {2.f, 1.f},
                            {2.f, 2.f}, {1.f, 2.f}, {1.f, 1.f}, {0.f, 1.f}};
    b2Polygon a;
    b2Polygon b;
    // The split runs between the two copies of (1, 1), at positions 2 and 6. The first part takes
    // positions 2 to 5, the second takes 6 and 7 and wraps round to 0 and 1. Each part keeps one
    // copy of the shared point, so 8 vertices become 4 + 4 and both keep the outline's winding.
    ASSERT_TRUE(ResolvePinchPoint(polygonOf(outline), a, b));
    EXPECT_EQ(a.x, (std::vector<float>{1.f, 2.f, 2.f, 1.f}));
    EXPECT_EQ(a.y, (std::vector<float>{1.f, 1.f, 2.f, 2.f}));
    EXPECT_EQ(a.nVertices, 4);
    EXPECT_EQ(b.x, (std::vector<float>{1.f, 0.f, 0.f, 1.f}));
    EXPECT_EQ(b.y, (std::vector<float>{1.f, 1.f, 0.f, 0.f}));
    EXPECT_EQ(b.nVertices, 4);

    const auto shapes = decompose(outline);
    EXPECT_EQ(shapes.size(), 2u);
    EXPECT_FLOAT_EQ(totalArea(shapes), 2.f);
    EXPECT_EQ(piecesHolding(b2Vec2(0.5f, 0.5f)), 1);
    EXPECT_EQ(piecesHolding(b2Vec2(1.5f, 1.5f)), 1);
    // This point is beside the upper square and above neither: it is outside both loops, so no
    // triangle may span the touching point.
    EXPECT_EQ(piecesHolding(b2Vec2(1.5f, 0.5f)), 0);
}

TEST_F(Decomposed, RepeatedFirstPointIsTheSameOutline) {
    Points outline = kSquare;
    outline.push_back(outline.front());
    b2Polygon a;
    b2Polygon b;
    // The copies are at positions 0 and 4. They are neighbours round the end of the list, yet they
    // still count as a pinch: the first part takes positions 0 to 3, the whole square, and the
    // second is left with the single point 4, which yields no fixture.
    ASSERT_TRUE(ResolvePinchPoint(polygonOf(outline), a, b));
    EXPECT_EQ(a.nVertices, 4);
    EXPECT_EQ(b.nVertices, 1);
    const auto shapes = decompose(outline);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_FLOAT_EQ(shapeArea(*shapes[0]), 1.f);
}

TEST(ResolvePinchPoint, NeighboursAndDistantPointsAreNoPinch) {
    b2Polygon a;
    b2Polygon b;
    // Consecutive equal points are a short edge, not a pinch; 0.001 apart is no pinch.
    EXPECT_FALSE(
        ResolvePinchPoint(polygonOf({{0.f, 0.f}, {0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}}), a, b));
    // Points 0 and 2 are not neighbours, so their distance alone decides. This pair and the next
    // one place the limit between 0.0009, which is a pinch, and 0.001, which no longer is.
    EXPECT_FALSE(
        ResolvePinchPoint(polygonOf({{0.f, 0.f}, {1.f, 0.f}, {0.001f, 0.f}, {1.f, 1.f}}), a, b));
    EXPECT_TRUE(
        ResolvePinchPoint(polygonOf({{0.f, 0.f}, {1.f, 0.f}, {0.0009f, 0.f}, {1.f, 1.f}}), a, b));
}

TEST(IsEar, VertexOnTheEarsSideBlocksIt) {
    // Clockwise; vertex 4 lies on the side that clipping vertex 2 would cut.
    std::vector<float> xs = {0.f, 0.f, 2.f, 2.f, 1.f};
    std::vector<float> ys = {0.f, 2.f, 2.f, 0.f, 1.f};
    // The ear would be (0, 2), (2, 2), (2, 0), and its cut side is the line x + y = 2. Vertex 4 at
    // (1, 1) is exactly on it, so cutting there would make the remaining outline touch itself.
    EXPECT_FALSE(IsEar(2, xs.data(), ys.data(), 5));
    // Now x + y = 1.8, which is less than 2, so vertex 4 is outside the ear triangle and the cut
    // is free.
    xs[4] = ys[4] = 0.9f;
    EXPECT_TRUE(IsEar(2, xs.data(), ys.data(), 5));
    // A left turn of a clockwise outline is no ear, nor is an index outside it.
    EXPECT_FALSE(IsEar(4, xs.data(), ys.data(), 5));
    // The arrays hold five entries, so both 5 and -1 have to be refused before any coordinate is
    // read with them.
    EXPECT_FALSE(IsEar(5, xs.data(), ys.data(), 5));
    EXPECT_FALSE(IsEar(-1, xs.data(), ys.data(), 5));
}

TEST(TriangulatePolygon, ClockwiseOutlineGivesCountMinusTwoCounterClockwiseTriangles) {
    const Points outline = reversed(kL);
    std::vector<float> xs;
    std::vector<float> ys;
    for (const b2Vec2& p : outline) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // The caller provides the room: clipping one ear removes one vertex, so 6 vertices give 6 - 2
    // = 4 triangles.
    std::vector<b2Triangle> triangles(4);
    ASSERT_EQ(TriangulatePolygon(xs.data(), ys.data(), 6, triangles.data()), 4);
    float area = 0.f;
    for (const b2Triangle& t : triangles) {
        // The area is signed, so a positive value for each triangle shows its winding was turned
        // from the clockwise input.
        const float a = b2Polygon(t).GetArea();
        EXPECT_GT(a, 0.f);
        area += a;
    }
    EXPECT_FLOAT_EQ(area, 3.f);
}

TEST(b2Triangle, StoresItsVerticesCounterClockwise) {
    // Given in clockwise order; the constructor swaps the second and third vertex, so index 1
    // holds (1, 0).
    const b2Triangle t(0.f, 0.f, 0.f, 1.f, 1.f, 0.f);
    EXPECT_EQ(t.x[1], 1.f);
    EXPECT_EQ(t.y[1], 0.f);
    EXPECT_GT(b2Polygon(t).GetArea(), 0.f);
    // (0.5, 0.5) is on the side x + y = 1 and the next point is a vertex: the border counts as
    // inside. (0.6, 0.6) sums to 1.2 and is outside.
    EXPECT_TRUE(t.IsInside(0.5f, 0.5f));
    EXPECT_TRUE(t.IsInside(0.f, 0.f));
    EXPECT_FALSE(t.IsInside(0.6f, 0.6f));
    // A triangle without area contains nothing, not even its own vertex (1, 1).
    EXPECT_FALSE(b2Triangle(0.f, 0.f, 1.f, 1.f, 2.f, 2.f).IsInside(1.f, 1.f));
}

TEST(b2Polygon, AddGluesATriangleOnASharedEdge) {
    const b2Polygon square = polygonOf(kSquare);
    // The triangle shares (1, 1) and (0, 1), positions 2 and 3 of the square, so its tip (0.5, 2)
    // goes between them. The square itself is const; the glued outline is a new polygon.
    const auto roof = square.Add(b2Triangle(1.f, 1.f, 0.5f, 2.f, 0.f, 1.f));
    ASSERT_TRUE(roof);
    EXPECT_EQ(roof->x, (std::vector<float>{0.f, 1.f, 1.f, 0.5f, 0.f}));
    EXPECT_EQ(roof->y, (std::vector<float>{0.f, 0.f, 1.f, 2.f, 1.f}));
    // Sharing the first and last vertex puts the tip after the last one.
    const auto side = square.Add(b2Triangle(0.f, 0.f, 0.f, 1.f, -1.f, 0.5f));
    ASSERT_TRUE(side);
    EXPECT_EQ(side->x, (std::vector<float>{0.f, 1.f, 1.f, 0.f, -1.f}));
    // Only (1, 1) is shared. One common vertex is not an edge, so there is no result.
    EXPECT_FALSE(square.Add(b2Triangle(1.f, 1.f, 3.f, 3.f, 2.f, 4.f)));
}

TEST(b2Polygon, MergeParallelEdgesKeepsTheCorners) {
    b2Polygon polygon = polygonOf({{0.f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}});
    // Works in place, unlike Add. The edges on both sides of (0.5, 0) point the same way, so that
    // vertex goes and 5 become 4.
    polygon.MergeParallelEdges(0.035f);
    EXPECT_EQ(polygon.x, (std::vector<float>{0.f, 1.f, 1.f, 0.f}));
    EXPECT_EQ(polygon.nVertices, 4);
    // A triangle is left as it is, however flat.
    b2Polygon flat = polygonOf({{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}});
    flat.MergeParallelEdges(0.035f);
    // All its edges are parallel, but dropping a vertex would leave only two.
    EXPECT_EQ(flat.nVertices, 3);
}

TEST(b2Polygon, IsUsablePrintsWhyNot) {
    Points nineGon;
    for (int i = 0; i < 9; ++i) {
        const double a = 2.0 * std::numbers::pi * i / 9.0;
        nineGon.emplace_back(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
    }
    struct Case {
        Points points;
        bool usable;
        const char* printed;
    };
    // One message is printed even when several checks fail, and a later reason replaces an earlier
    // one. The two thin rectangles, 0.004 and 0.006 high, lie on either side of Box2D's linear
    // slop of 0.005.
    const Case cases[] = {
        {kSquare, true, ""},
        // Too few vertices, and then its two sides are parallel: the later reason stands.
        {{{0.f, 0.f}, {1.f, 0.f}},
         false,
         "Found invalid polygon, sides are too close to parallel.\n"},
        {nineGon, false, "Found invalid polygon, must have between 3 and 8 vertices.\n"},
        // Clockwise: the area check fails, then the first corner's sides.
        {reversed(kSquare), false, "Found invalid polygon, sides are too close to parallel.\n"},
        {{{0.f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}},
         false,
         "Found invalid polygon, sides are too close to parallel.\n"},
        {kL, false, "Found invalid polygon, sides are too close to parallel.\n"},
        {{{0.f, 0.f}, {1.f, 0.f}, {1.f, 0.004f}, {0.f, 0.004f}},
         false,
         "Found invalid polygon, polygon is too thin.\n"},
        {{{0.f, 0.f}, {1.f, 0.f}, {1.f, 0.006f}, {0.f, 0.006f}}, true, ""},
    };
    for (const Case& c : cases) {
        const b2Polygon polygon = polygonOf(c.points);
        testing::internal::CaptureStdout();
        EXPECT_EQ(polygon.IsUsable(true), c.usable) << c.printed;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // Googletest allows one stdout capture at a time, so the first must be fetched before this
        // one starts. The flag governs only the printing; the verdict has to be the same with and
        // without it.
        testing::internal::CaptureStdout();
        EXPECT_EQ(polygon.IsUsable(false), c.usable) << c.printed;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST(b2Polygon, IsSimpleFindsCrossingEdges) {
    EXPECT_TRUE(polygonOf(kL).IsSimple());
    // Edge (0, 0)-(1, 1) crosses edge (1, 0)-(0, 1) at (0.5, 0.5), a bow tie.
    EXPECT_FALSE(polygonOf({{0.f, 0.f}, {1.f, 1.f}, {1.f, 0.f}, {0.f, 1.f}}).IsSimple());
    b2Vec2 at;
    ASSERT_TRUE(intersect({0.f, 0.f}, {2.f, 2.f}, {0.f, 2.f}, {2.f, 0.f}, at));
    EXPECT_FLOAT_EQ(at.x, 1.f);
    EXPECT_FLOAT_EQ(at.y, 1.f);
    // Touching at an end point or at a shared vertex is no crossing.
    EXPECT_FALSE(intersect({0.f, 0.f}, {2.f, 2.f}, {1.f, 1.f}, {2.f, 0.f}, at));
    EXPECT_FALSE(intersect({0.f, 0.f}, {2.f, 2.f}, {2.f, 2.f}, {2.f, 0.f}, at));
    // Parallel segments have no single crossing point.
    EXPECT_FALSE(intersect({0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, at));
}

TEST(b2Polygon, AddToHandsBox2DOnlyPointsItKeeps) {
    struct Case {
        const char* what;
        Points points;
        int kept; // 0: no shape
    };
    // Box2D welds points closer than half its linear slop, 0.0025. The chamfer's two ends are
    // about 0.0014 apart, so one of them goes and four vertices remain. A point on a straight side
    // is refused instead of dropped.
    const Case cases[] = {
        {"pentagon", {{0.f, 0.f}, {2.f, 0.f}, {3.f, 1.f}, {1.f, 2.f}, {-1.f, 1.f}}, 5},
        {"pentagon started elsewhere",
         {{1.f, 2.f}, {-1.f, 1.f}, {0.f, 0.f}, {2.f, 0.f}, {3.f, 1.f}},
         5},
        {"square with a repeated corner",
         {{0.f, 0.f}, {1.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}},
         4},
        {"square with a chamfer Box2D would weld",
         {{0.f, 0.f}, {0.999f, 0.f}, {1.f, 0.001f}, {1.f, 1.f}, {0.f, 1.f}},
         4},
        {"square with a point on a side",
         {{0.f, 0.f}, {0.5f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}},
         0},
        {"clockwise square", reversed(kSquare), 0},
        {"sliver", {{0.f, 0.f}, {0.01f, 0.f}, {0.005f, 0.00001f}}, 0},
        {"collinear", {{0.f, 0.f}, {1.f, 0.f}, {2.f, 0.f}}, 0},
        {"not a number", {{0.f, 0.f}, {1.f, 0.f}, {NAN, 1.f}}, 0},
    };
    for (const Case& c : cases) {
        b2FixtureDef def;
        const auto shape = polygonOf(c.points).AddTo(def);
        if (c.kept == 0) {
            EXPECT_FALSE(shape) << c.what;
            // After a refusal the definition still has no shape, so a caller can tell from either
            // value.
            EXPECT_EQ(def.shape, nullptr) << c.what;
            continue;
        }
        ASSERT_TRUE(shape) << c.what;
        // The definition holds a plain pointer to the returned shape, so the returned owner has to
        // stay alive until the fixture is created.
        EXPECT_EQ(def.shape, shape.get()) << c.what;
        EXPECT_EQ(shape->m_radius, 0.01f);
        ASSERT_EQ(shape->m_count, c.kept) << c.what;
        // Each vertex given is one of the shape's, and the order around is kept.
        int start = 0;
        // Box2D picks its own starting vertex when it builds the hull, so the first given point is
        // looked up before the orders are compared.
        while (start < c.kept && !(shape->m_vertices[start] == c.points[0])) {
            ++start;
        }
        ASSERT_LT(start, c.kept) << c.what;
        int next = 0;
        // The position advances only on a match, so dropped points are passed over. With the
        // repeated corner, the second (1, 0) is compared with (1, 1) and skipped, and five points
        // give four matches.
        for (const b2Vec2& p : c.points) {
            if (next < c.kept && shape->m_vertices[(start + next) % c.kept] == p) {
                ++next;
            }
        }
        EXPECT_EQ(next, c.kept) << c.what;
    }
}

TEST(DecomposeConvex, ReportsWhatItCouldNotDo) {
    std::vector<b2Polygon> pieces(4);
    EXPECT_EQ(DecomposeConvex(polygonOf({{0.f, 0.f}, {1.f, 0.f}}), pieces.data(), 4), 0);
    // The room of 4 is the vertex count minus 2, one slot for each triangle before merging. Two
    // pieces are left for the L; the square's two triangles below merge into one.
    EXPECT_EQ(DecomposeConvex(polygonOf(kL), pieces.data(), 4), 2);
    EXPECT_EQ(DecomposeConvex(polygonOf(kSquare), pieces.data(), 2), 1);
    EXPECT_EQ(pieces[0].nVertices, 4);
}

} // namespace
