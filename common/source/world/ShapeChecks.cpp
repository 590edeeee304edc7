#include "world/ShapeChecks.h"

#include "lang/Format.h"

#include <box2d/b2_common.h>
#include <box2d/b2_polygon_shape.h>
#include <box2d/b2_shape.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

/// Box2D merges polygon vertices closer than this.
constexpr double kWeldDistance = 0.5 * double(b2_linearSlop);
/// The smallest doubled area of a polygon, far above the area at which Box2D stops.
constexpr double kMinDoubledArea = 1e-5;
/// How flat a polygon may be: its doubled area against the square of its longest
/// distance between two vertices. Float rounding in Box2D's own area sum stays far
/// below this.
constexpr double kMinFlatness = 1e-4;
/// How far a vertex may lie outside an edge's line, against the edge's length and the
/// polygon's size, and still count as on it.
constexpr double kStraightTolerance = 1e-6;

struct Point {
    double x;
    double y;
};

Point at(const b2Vec2& v) {
    return {double(v.x), double(v.y)};
}

double cross(Point o, Point a, Point b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool finitePoints(std::span<const b2Vec2> vertices) {
    return std::all_of(vertices.begin(), vertices.end(),
                       [](const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); });
}

} // namespace

bool allFinite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

std::string polygonFault(std::span<const b2Vec2> vertices) {
    const std::size_t n = vertices.size();
    if (n < 3 || n > std::size_t(kMaxPolygonVertices))
        return lang::Format("A polygon needs 3 to 8 vertices, not {0}", int(n)).format();
    if (!finitePoints(vertices))
        return "A polygon vertex is not a finite number";

    double longest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double d = distance(at(vertices[i]), at(vertices[j]));
            if (d < kWeldDistance)
                return lang::Format("Polygon vertices {0} and {1} are almost at the same place",
                                    int(i) + 1, int(j) + 1)
                    .format();
            longest = std::max(longest, d);
        }
    }

    double doubledArea = 0.0;
    for (std::size_t i = 1; i + 1 < n; ++i)
        doubledArea += cross(at(vertices[0]), at(vertices[i]), at(vertices[i + 1]));
    const double winding = doubledArea < 0.0 ? -1.0 : 1.0;
    if (std::fabs(doubledArea) < std::max(kMinDoubledArea, kMinFlatness * longest * longest))
        return "A polygon is too small or almost flat";

    // Convex: no vertex lies outside the line of any edge.
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = at(vertices[i]);
        const Point b = at(vertices[(i + 1) % n]);
        const double tolerance = kStraightTolerance * distance(a, b) * longest;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n)
                continue;
            if (winding * cross(a, b, at(vertices[j])) < -tolerance)
                return "A polygon is not convex";
        }
    }
    return {};
}

std::string boxFault(float halfWidth, float halfHeight) {
    if (!(halfWidth > 0.f && halfHeight > 0.f) || !allFinite({halfWidth, halfHeight}))
        return "A box needs a positive finite width and height";
    // The polygon checks on the four corners, worked out for a rectangle: its closest
    // vertices are a side apart, its farthest a diagonal, and it is always convex. The
    // sides, the area and the squared lengths are exact in double.
    const double width = 2.0 * double(halfWidth);
    const double height = 2.0 * double(halfHeight);
    const double longest = std::hypot(width, height);
    const double doubledArea = 2.0 * width * height;
    if (std::min(width, height) < kWeldDistance ||
        doubledArea < std::max(kMinDoubledArea, kMinFlatness * longest * longest))
        return "A box is too small or almost flat";
    return {};
}

std::string boxBodyFault(float halfWidth, float halfHeight, float density) {
    // The verdict depends on the three numbers alone; they are compared bit for bit.
    struct Box {
        uint32_t halfWidth, halfHeight, density;
        bool operator==(const Box&) const = default;
    };
    thread_local std::optional<Box> lastSound;
    const Box box{std::bit_cast<uint32_t>(halfWidth), std::bit_cast<uint32_t>(halfHeight),
                  std::bit_cast<uint32_t>(density)};
    if (lastSound == box)
        return {};
    std::string fault = boxFault(halfWidth, halfHeight);
    if (fault.empty()) {
        b2PolygonShape shape;
        shape.SetAsBox(halfWidth, halfHeight);
        fault = massFault(shape, density);
    }
    if (fault.empty())
        lastSound = box;
    return fault;
}

std::string circleFault(float radius) {
    if (!(radius > 0.f) || !std::isfinite(radius))
        return "A circle needs a positive finite radius";
    return {};
}

std::string lineFault(std::span<const b2Vec2> vertices) {
    if (!finitePoints(vertices))
        return "A line vertex is not a finite number";
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        if (distance(at(vertices[i - 1]), at(vertices[i])) < kWeldDistance)
            return lang::Format("Line vertices {0} and {1} are almost at the same place", int(i),
                                int(i) + 1)
                .format();
    }
    return {};
}

std::string massFault(const b2Shape& shape, float density) {
    if (density <= 0.f)
        return {};
    b2MassData data;
    shape.ComputeMass(&data, density);
    if (!allFinite({data.mass, data.I, data.center.x, data.center.y}))
        return "The shape is too large";
    // The steps of b2Body::ResetMassData for a body with this one fixture.
    b2Vec2 centre = data.mass * data.center;
    if (data.mass > 0.f)
        centre *= 1.f / data.mass;
    const float shifted = data.I - data.mass * b2Dot(centre, centre);
    if (!std::isfinite(shifted))
        return "The shape is too large";
    if (data.I > 0.f && !(shifted > 0.f))
        return "A polygon is too small for its distance from the body's origin";
    return {};
}
