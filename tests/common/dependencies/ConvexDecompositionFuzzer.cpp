// Random outlines through the convex decomposition: every piece that reaches Box2D must
// be convex with at most eight vertices, and Box2D must take it without complaint.
#include "ConvexDecomposition/b2Polygon.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_world.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxPoints = 48;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkShape(const b2PolygonShape& shape) {
    check(shape.m_count >= 3 && shape.m_count <= 8);
    check(shape.Validate());
    // What Box2D gives a fixture of density 1 is its area.
    b2MassData mass;
    shape.ComputeMass(&mass, 1.f);
    check(mass.mass > 0.f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Each point is two 16-bit coordinates in 1/4096 units: a range of ±8 around the
    // body, with steps fine enough for points Box2D would weld.
    std::vector<b2Vec2> points;
    for (std::size_t i = 0; i + 4 <= size && points.size() < kMaxPoints; i += 4) {
        std::int16_t xy[2];
        std::memcpy(xy, data + i, sizeof xy);
        points.emplace_back(static_cast<float>(xy[0]) / 4096.f, static_cast<float>(xy[1]) / 4096.f);
    }
    const b2Polygon outline(points.data(), static_cast<int>(points.size()));

    const int capacity = std::max(outline.nVertices - 2, 1);
    std::vector<b2Polygon> pieces(static_cast<std::size_t>(capacity));
    const int count = DecomposeConvex(outline, pieces.data(), capacity);
    check(count >= -1 && count <= capacity);
    for (int i = 0; i < count; ++i) {
        const b2Polygon& piece = pieces[static_cast<std::size_t>(i)];
        check(piece.nVertices >= 3 && piece.nVertices <= 8);
        b2FixtureDef def;
        if (const auto shape = piece.AddTo(def)) {
            checkShape(*shape);
        }
    }

    // Box2D asserts on what it cannot take. The body keeps a fixed rotation: its
    // inertia about an origin far from small pieces is Box2D's own float matter.
    b2World world(b2Vec2(0.f, -10.f));
    b2BodyDef bodyDef;
    bodyDef.type = b2_dynamicBody;
    bodyDef.fixedRotation = true;
    b2Body* body = world.CreateBody(&bodyDef);
    b2FixtureDef prototype;
    prototype.density = 1.f;
    DecomposeConvexAndAddTo(outline, body, prototype);
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        checkShape(*static_cast<const b2PolygonShape*>(f->GetShape()));
    }
    world.Step(1.f / 30.f, 8, 3);
    return 0;
}
