// Convex decomposition of simple polygons: ear-clipping triangulation after splitting
// the outline at pinch points, greedy merging of the triangles into convex pieces of at
// most eight vertices, removal of nearly collinear vertices, and checks on every piece
// before it becomes a fixture.
#include "ConvexDecomposition/b2Polygon.h"
#include "ConvexDecomposition/b2Triangle.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Fixed arrays below are sized by this limit, and the assertion stops the build if Box2D's limit
// changes.
constexpr int kMaxVertices = b2_maxPolygonVertices;
static_assert(kMaxVertices == 8);
/// Two degrees, as 2 / 180 · π comes out in float (0.0349065885).
constexpr float kAngularTolerance = std::bit_cast<float>(0x3D0EFA36u);
// How far behind an edge the vertices not on it must lie for a piece to count as thick enough.
constexpr float kLinearTolerance = 0.005f;
constexpr float kEpsilon = 1.1920929e-7f;
// Compared with the x and y differences separately, not with the distance.
constexpr float kPinchTolerance = 0.001f;
// Below any possible score, since scores are absolute sines; the first ear with a valid score
// replaces it.
constexpr float kInitialEarScore = -10.f;
constexpr float kShapeRadius = 0.01f;

// Both index helpers wrap around the outline and expect 0 <= i < count: with four vertices, the
// one before 0 is 3 and the one after 3 is 0.
int previousIndex(int i, int count) {
    return i == 0 ? count - 1 : i - 1;
}

int nextIndex(int i, int count) {
    return i == count - 1 ? 0 : i + 1;
}

// Works on a copy. Box2D leaves a vector shorter than its epsilon unscaled, so the result is not
// always of length 1.
b2Vec2 normalized(b2Vec2 v) {
    v.Normalize();
    return v;
}

/// Makes the points ones that b2PolygonShape::Set keeps as they are, or says it cannot.
/// Set welds points closer than half the linear slop, rebuilds the convex hull (dropping
/// collinear and inner points) and asserts on slivers. Welding is done here first, the
/// way Set does it (a point near an earlier one goes); what is left must be strictly
/// convex and counter-clockwise with more than Box2D's smallest area. The points are
/// then turned to start where Set starts its hull, so that the shape's vertices equal
/// them one for one. Every comparison uses the same float arithmetic as Set's own.
bool prepareForPolygonShape(b2Vec2* points, int& count) {
    // The points are compacted in place; kept never exceeds i, so a write cannot overwrite a point
    // still to be read.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            return false;
        }
        const float weld = 0.5f * b2_linearSlop;
        if (std::none_of(points, points + kept, [&](const b2Vec2& p) {
                return b2DistanceSquared(points[i], p) < weld * weld;
            })) {
            points[kept++] = points[i];
        }
    }
    count = kept;
    // Checked after welding, which can take a triangle below three points.
    if (count < 3 || count > kMaxVertices) {
        return false;
    }
    // Strictly convex and counter-clockwise: every other point lies strictly left of
    // each edge, so the hull walks from every point to its successor.
    for (int i = 0; i < count; ++i) {
        const b2Vec2 edge = points[nextIndex(i, count)] - points[i];
        for (int j = 0; j < count; ++j) {
            // Written as a negated comparison so that collinear points, with a cross product of 0,
            // and NaN both fail.
            if (j != i && j != nextIndex(i, count) &&
                !(b2Cross(edge, points[j] - points[i]) > 0.f)) {
                return false;
            }
        }
    }
    // The hull starts at the rightmost point, the lowest of those.
    int start = 0;
    for (int i = 1; i < count; ++i) {
        if (points[i].x > points[start].x ||
            (points[i].x == points[start].x && points[i].y < points[start].y)) {
            start = i;
        }
    }
    // Rotation keeps the cyclic order and so the winding: (0,0), (2,0), (2,1), (0,1) becomes
    // (2,0), (2,1), (0,1), (0,0).
    std::rotate(points, points + start, points + count);
    // The area as the centroid and the mass compute it.
    float area = 0.f;
    // A fan from the first point; its first and last terms are zero because one of the two edges
    // has no length.
    for (int i = 0; i < count; ++i) {
        const b2Vec2 e1 = points[i] - points[0];
        const b2Vec2 e2 = (i + 1 < count ? points[i + 1] : points[0]) - points[0];
        area += 0.5f * b2Cross(e1, e2);
    }
    return std::isfinite(area) && area > b2_epsilon;
}

/// Gives the body a fixture for the piece when the piece passes the checks.
void addUsablePiece(const b2Polygon& piece, b2Body* body, b2FixtureDef def) {
    if (!piece.IsUsable(false)) {
        return;
    }
    // The definition is the function's own copy and points at the shape without owning it. The
    // shape lives to the end of this block, past CreateFixture, which clones it, so the caller's
    // definition never holds a dangling pointer.
    if (std::unique_ptr<b2PolygonShape> shape = piece.AddTo(def)) {
        body->CreateFixture(&def);
    }
}

/// A triangle nearly flat at one vertex is split there, along the perpendicular to the
/// opposite side, and only its halves can become fixtures. True when the triangle was
/// dealt with here (split, or dropped for a side of length 0).
bool splitNearlyFlatTriangle(const b2Polygon& triangle, b2Body* body, const b2FixtureDef& def) {
    // Each vertex in turn is taken as the middle one, m, between l and u; the first nearly flat
    // one decides.
    for (int m = 0; m < 3; ++m) {
        const int l = previousIndex(m, 3);
        const int u = nextIndex(m, 3);
        const b2Vec2 vl(triangle.x[l], triangle.y[l]);
        const b2Vec2 vm(triangle.x[m], triangle.y[m]);
        const b2Vec2 vu(triangle.x[u], triangle.y[u]);
        b2Vec2 d0 = vm - vl;
        b2Vec2 d1 = vu - vm;
        // The negated form also catches NaN lengths. Returning true tells the caller not to try
        // the triangle again.
        if (!(d0.Length() > 0.f) || !(d1.Length() > 0.f)) {
            return true;
        }
        d0.Normalize();
        d1.Normalize();
        const double cross = static_cast<double>(std::fabs(b2Cross(d0, d1)));
        // The cross product of unit vectors is the sine of the turn. The dot product must be
        // positive because a sharp spike, which turns by almost 180 degrees, has a small sine too.
        if (!(cross < static_cast<double>(kAngularTolerance) && b2Dot(d0, d1) > 0.f)) {
            continue;
        }
        const b2Vec2 opposite = vl - vu;
        const float length = opposite.Length();
        if (length == 0.f) {
            return true;
        }
        const b2Vec2 d2 = (1.f / length) * opposite;
        // The area is signed, and so is the height, which makes the foot land on the opposite side
        // for either winding. For (0,0), (50,-0.5), (100,0) with the middle vertex flat, the area
        // is 25, the height 0.5, d2 is (-1,0) and the foot is (50,0).
        const float height = 2.f * triangle.GetArea() / length;
        const b2Vec2 foot = vm + height * b2Vec2(d2.y, -d2.x);
        // Both halves keep the winding of the whole triangle, which matters because the usability
        // check refuses clockwise pieces.
        const b2Vec2 first[3] = {foot, vl, vm};
        const b2Vec2 second[3] = {foot, vm, vu};
        addUsablePiece(b2Polygon(first, 3), body, def);
        addUsablePiece(b2Polygon(second, 3), body, def);
        return true;
    }
    return false;
}

} // namespace

// A negative count gives an empty polygon without reading the points. The constructors keep
// nVertices equal to the length of both coordinate vectors, and code that edits the vectors has to
// do the same.
b2Polygon::b2Polygon(const b2Vec2* points, int count)
    : x(static_cast<std::size_t>(std::max(count, 0))),
      y(static_cast<std::size_t>(std::max(count, 0))), nVertices(std::max(count, 0)) {
    for (int i = 0; i < nVertices; ++i) {
        x[static_cast<std::size_t>(i)] = points[i].x;
        y[static_cast<std::size_t>(i)] = points[i].y;
    }
}

b2Polygon::b2Polygon(const float* xs, const float* ys, int count)
    : x(xs, xs + std::max(count, 0)), y(ys, ys + std::max(count, 0)),
      nVertices(std::max(count, 0)) {}

b2Polygon::b2Polygon(const b2Triangle& triangle) : b2Polygon(triangle.x, triangle.y, 3) {}

void b2Polygon::Set(const b2Polygon& other) {
    x = other.x;
    y = other.y;
    nVertices = other.nVertices;
}

// Shoelace sum, positive for counter-clockwise outlines, negative for clockwise ones and 0 when
// empty. The unit square from (0,0) sums to 2 and gives 1. Callers use the sign to tell the
// winding, so it must not be made absolute.
float b2Polygon::GetArea() const {
    float area = 0.f;
    for (int i = 0; i < nVertices; ++i) {
        const int j = nextIndex(i, nVertices);
        area += x[i] * y[j] - x[j] * y[i];
    }
    return 0.5f * area;
}

// Compares the direction of the turn at each vertex with that at the first, so either winding
// passes. It looks at local turns alone: a five-pointed star drawn in one stroke passes, which is
// why usability also asks IsSimple.
bool b2Polygon::IsConvex() const {
    bool positive = false;
    for (int i = 0; i < nVertices; ++i) {
        const int lower = previousIndex(i, nVertices);
        const int upper = nextIndex(i, nVertices);
        const float dx0 = x[i] - x[lower];
        const float dy0 = y[i] - y[lower];
        const float dx1 = x[upper] - x[i];
        const float dy1 = y[upper] - y[i];
        // A straight vertex counts as a positive turn, so it is accepted in a counter-clockwise
        // outline and refused in a clockwise one.
        const bool turnPositive = dx0 * dy1 - dx1 * dy0 >= 0.f;
        if (i == 0) {
            positive = turnPositive;
        } else if (positive != turnPositive) {
            return false;
        }
    }
    return true;
}

// Tests each pair of edges once for a proper crossing. Neighbouring edges need no special case,
// because intersect ignores segments that share an end point.
bool b2Polygon::IsSimple() const {
    for (int i = 0; i < nVertices; ++i) {
        const int i2 = nextIndex(i, nVertices);
        const b2Vec2 a1(x[i], y[i]);
        const b2Vec2 a2(x[i2], y[i2]);
        for (int j = i + 1; j < nVertices; ++j) {
            const int j2 = nextIndex(j, nVertices);
            b2Vec2 crossing;
            if (intersect(a1, a2, b2Vec2(x[j], y[j]), b2Vec2(x[j2], y[j2]), crossing)) {
                return false;
            }
        }
    }
    return true;
}

// Runs the checks in sequence without stopping at the first failure; a later failure overwrites
// the code of an earlier one, so the printed reason is the last one found. -1 stands for no error.
bool b2Polygon::IsUsable(bool printReason) const {
    int error = -1;
    if (nVertices < 3 || nVertices > kMaxVertices) {
        error = 0;
    }
    if (!IsConvex()) {
        error = 1;
    }
    if (!IsSimple()) {
        error = 2;
    }
    // The signed area makes this refuse clockwise pieces as well as tiny ones.
    if (GetArea() < kEpsilon) {
        error = 3;
    }

    std::vector<b2Vec2> normals(static_cast<std::size_t>(nVertices));
    std::vector<b2Vec2> vertices(static_cast<std::size_t>(nVertices));
    for (int i = 0; i < nVertices; ++i) {
        const int j = nextIndex(i, nVertices);
        vertices[i].Set(x[i], y[i]);
        // Points outward for a counter-clockwise outline: an edge along (1,0) gets the normal
        // (0,-1).
        normals[i] = normalized(b2Vec2(y[j] - y[i], x[i] - x[j]));
    }
    // The centroid of the triangles from the origin.
    b2Vec2 centroid(0.f, 0.f);
    float area = 0.f;
    for (int i = 0; i < nVertices; ++i) {
        const b2Vec2& a = vertices[i];
        const b2Vec2& b = vertices[nextIndex(i, nVertices)];
        const float triangleArea = 0.5f * b2Cross(a, b);
        area += triangleArea;
        // A triangle with one corner at the origin has its centroid at (a + b) / 3, weighted here
        // by its signed area; the sum is divided by the total area afterwards.
        centroid += (triangleArea / 3.f) * (a + b);
    }
    const bool hasCentroid = area != 0.f;
    if (hasCentroid) {
        centroid *= 1.f / area;
    }

    for (int i = 0; i < nVertices; ++i) {
        const int p = previousIndex(i, nVertices);
        // The sine of the turn between the two edges at this vertex. Rounding can push it just
        // past 1, where asin would give NaN, hence the clamp.
        const float cross = std::clamp(b2Cross(normals[p], normals[i]), -1.f, 1.f);
        // A turn of 1 degree gives about 0.0175 and fails against 0.0349. Right turns are negative
        // and fail too, as do spikes that turn by nearly 180 degrees.
        if (std::asin(cross) <= kAngularTolerance) {
            error = 4;
            break;
        }
        for (int j = 0; j < nVertices; ++j) {
            // Vertices off edge i must lie more than the tolerance behind it; the edge's own two
            // ends are at distance 0 and are skipped.
            if (j != i && j != nextIndex(i, nVertices) &&
                b2Dot(normals[i], vertices[j] - vertices[i]) >= -kLinearTolerance) {
                error = 5;
            }
        }
        // The centroid has to be on the inner side of both edges that meet here.
        if (hasCentroid && (b2Dot(normals[p], vertices[i] - centroid) < 0.f ||
                            b2Dot(normals[i], vertices[i] - centroid) < 0.f)) {
            error = 6;
        }
    }

    if (error != -1 && printReason) {
        std::printf("Found invalid polygon, ");
        switch (error) {
        case 0:
            std::printf("must have between 3 and %d vertices.\n", kMaxVertices);
            break;
        case 1:
            std::printf("must be convex.\n");
            break;
        case 2:
            std::printf("must be simple (cannot intersect itself).\n");
            break;
        case 3:
            std::printf("area is too small.\n");
            break;
        case 4:
            std::printf("sides are too close to parallel.\n");
            break;
        case 5:
            std::printf("polygon is too thin.\n");
            break;
        case 6:
            std::printf("core shape generation would move edge past centroid (too thin).\n");
            break;
        default:
            std::printf("don't know why.\n");
            break;
        }
    }
    return error == -1;
}

// Drops vertices where the outline hardly turns. The tolerance is compared with the sine of the
// turn, which for small angles is close to the angle in radians.
void b2Polygon::MergeParallelEdges(float tolerance) {
    if (nVertices <= 3) {
        return;
    }
    // Vertices are marked first and removed afterwards, so each is judged against its original
    // neighbours and the indices stay valid during the loop.
    std::vector<bool> merge(static_cast<std::size_t>(nVertices), false);
    int left = nVertices;
    for (int i = 0; i < nVertices; ++i) {
        const int lower = previousIndex(i, nVertices);
        const int upper = nextIndex(i, nVertices);
        const b2Vec2 d0 = normalized(b2Vec2(x[i] - x[lower], y[i] - y[lower]));
        const b2Vec2 d1 = normalized(b2Vec2(x[upper] - x[i], y[upper] - y[i]));
        // The last condition keeps a triangle's worth of vertices, however flat the outline is. A
        // square with an extra point in the middle of one side goes from five vertices to four.
        if (std::fabs(b2Cross(d0, d1)) < tolerance && b2Dot(d0, d1) > 0.f && left > 3) {
            merge[static_cast<std::size_t>(i)] = true;
            --left;
        }
    }
    if (left == nVertices) {
        return;
    }
    std::vector<float> keptX;
    std::vector<float> keptY;
    for (int i = 0; i < nVertices; ++i) {
        if (!merge[static_cast<std::size_t>(i)]) {
            keptX.push_back(x[i]);
            keptY.push_back(y[i]);
        }
    }
    x = std::move(keptX);
    y = std::move(keptY);
    nVertices = left;
}

// Returns a new polygon with the triangle's third corner inserted at the shared edge, or null when
// fewer than two vertices match. This polygon stays unchanged, so a caller can discard an
// unsuitable result; convexity and the vertex limit are left for the caller to check.
std::unique_ptr<b2Polygon> b2Polygon::Add(const b2Triangle& triangle) const {
    int firstP = -1;
    int firstT = -1;
    int secondP = -1;
    int secondT = -1;
    for (int i = 0; i < nVertices; ++i) {
        for (int t = 0; t < 3; ++t) {
            // The match is exact, without a tolerance, so shared corners must carry identical
            // coordinates.
            if (triangle.x[t] == x[i] && triangle.y[t] == y[i]) {
                if (firstP == -1) {
                    firstP = i;
                    firstT = t;
                } else {
                    secondP = i;
                    secondT = t;
                }
                break;
            }
        }
    }
    if (secondP == -1) {
        return nullptr;
    }
    // Finds the corner that is not shared: with 0 and 1 matched it stops at 2.
    int tip = 0;
    while (tip == firstT || tip == secondT) {
        ++tip;
    }
    // When the shared edge is the closing one, from the last vertex to vertex 0, the tip goes at
    // the end. In a piece of four, sharing 0 and 3 puts it at index 4, while sharing 1 and 2 puts
    // it at index 2.
    const int insertAfter = firstP == 0 && secondP == nVertices - 1 ? nVertices - 1 : firstP;
    auto result = std::make_unique<b2Polygon>();
    result->x = x;
    result->y = y;
    result->x.insert(result->x.begin() + insertAfter + 1, triangle.x[tip]);
    result->y.insert(result->y.begin() + insertAfter + 1, triangle.y[tip]);
    result->nVertices = nVertices + 1;
    return result;
}

// On success the definition points at the returned shape without owning it, so the caller must
// keep the shape alive while using the definition. On failure the result is null and the
// definition is untouched.
std::unique_ptr<b2PolygonShape> b2Polygon::AddTo(b2FixtureDef& def) const {
    if (nVertices < 3 || nVertices > kMaxVertices) {
        return nullptr;
    }
    b2Vec2 points[kMaxVertices];
    int count = 0;
    for (int i = 0; i < nVertices; ++i) {
        const int j = nextIndex(i, nVertices);
        // A vertex equal to its successor is left out, so the last of a run of equal vertices
        // survives.
        if (x[i] != x[j] || y[i] != y[j]) {
            points[count++].Set(x[i], y[i]);
        }
    }
    if (!prepareForPolygonShape(points, count)) {
        return nullptr;
    }
    auto shape = std::make_unique<b2PolygonShape>();
    shape->m_radius = kShapeRadius;
    shape->Set(points, count);
    // Confirms that the hull built by Set has the same vertices in the same order; a shape that
    // came out different is discarded.
    if (shape->m_count != count || !std::equal(points, points + count, shape->m_vertices)) {
        return nullptr;
    }
    def.shape = shape.get();
    return shape;
}

// True for a crossing strictly inside both segments; the point is written in that case alone.
bool intersect(const b2Vec2& p1, const b2Vec2& p2, const b2Vec2& q1, const b2Vec2& q2,
               b2Vec2& point) {
    // Edges that meet at a common vertex do not count as crossing, which IsSimple depends on.
    if (p1 == q1 || p1 == q2 || p2 == q1 || p2 == q2) {
        return false;
    }
    // Segments whose bounding boxes are apart cannot meet, so the division is avoided.
    if (std::max(p1.x, p2.x) < std::min(q1.x, q2.x) ||
        std::max(q1.x, q2.x) < std::min(p1.x, p2.x) ||
        std::max(p1.y, p2.y) < std::min(q1.y, q2.y) ||
        std::max(q1.y, q2.y) < std::min(p1.y, p2.y)) {
        return false;
    }
    const float denom = (q2.y - q1.y) * (p2.x - p1.x) - (q2.x - q1.x) * (p2.y - p1.y);
    // The denominator is near zero for parallel or very short segments, and the negated comparison
    // catches NaN too. Overlapping collinear segments therefore count as not crossing.
    if (!(std::fabs(denom) >= kEpsilon)) {
        return false;
    }
    // Fractions along p and q. For (0,0)-(2,2) and (0,2)-(2,0) the denominator is -8, both
    // fractions are -4 / -8 = 0.5, and the point is (1,1).
    const float ua = ((q2.x - q1.x) * (p1.y - q1.y) - (q2.y - q1.y) * (p1.x - q1.x)) / denom;
    const float ub = ((p2.x - p1.x) * (p1.y - q1.y) - (p2.y - p1.y) * (p1.x - q1.x)) / denom;
    if (!(0.f < ua && ua < 1.f && 0.f < ub && ub < 1.f)) {
        return false;
    }
    point = p1 + ua * (p2 - p1);
    return true;
}

// Expects a clockwise outline. The vertex can be cut off when the outline does not turn left there
// and no other vertex lies inside the triangle it forms with its neighbours.
bool IsEar(int i, const float* xs, const float* ys, int count) {
    if (i < 0 || i >= count || count < 3) {
        return false;
    }
    const int lower = previousIndex(i, count);
    const int upper = nextIndex(i, count);
    const float dx0 = xs[i] - xs[lower];
    const float dy0 = ys[i] - ys[lower];
    const float dx1 = xs[upper] - xs[i];
    const float dy1 = ys[upper] - ys[i];
    // A left turn on a clockwise outline is a reflex corner. A straight one gives 0 and goes on to
    // the next test.
    if (dx0 * dy1 - dx1 * dy0 > 0.f) {
        return false;
    }
    const b2Triangle ear(xs[i], ys[i], xs[upper], ys[upper], xs[lower], ys[lower]);
    for (int j = 0; j < count; ++j) {
        if (j != i && j != lower && j != upper && ear.IsInside(xs[j], ys[j])) {
            return false;
        }
    }
    return true;
}

// Splits the outline at the first two vertices that nearly coincide; each half starts with its own
// copy of that point. The outputs are changed only when it returns true. They must be separate
// objects from the outline, which is read while they are filled.
bool ResolvePinchPoint(const b2Polygon& outline, b2Polygon& a, b2Polygon& b) {
    const int n = outline.nVertices;
    if (n < 3) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        // Starting at i + 2 skips the direct successor. The first and last vertices are still
        // compared, and when they coincide b gets a single vertex, which yields no triangles later
        // on.
        for (int j = i + 2; j < n; ++j) {
            if (std::fabs(outline.x[i] - outline.x[j]) < kPinchTolerance &&
                std::fabs(outline.y[i] - outline.y[j]) < kPinchTolerance) {
                const int sizeA = j - i;
                a.x.assign(outline.x.begin() + i, outline.x.begin() + j);
                a.y.assign(outline.y.begin() + i, outline.y.begin() + j);
                a.nVertices = sizeA;
                b.x.clear();
                b.y.clear();
                // Takes the rest of the outline, wrapping past the end. With six vertices pinched
                // at 1 and 4, a gets 1, 2, 3 and b gets 4, 5, 0.
                for (int k = 0; k < n - sizeA; ++k) {
                    b.x.push_back(outline.x[(j + k) % n]);
                    b.y.push_back(outline.y[(j + k) % n]);
                }
                b.nVertices = n - sizeA;
                return true;
            }
        }
    }
    return false;
}

// Expects a clockwise outline and room for count - 2 triangles. Returns the number written, 0 for
// fewer than three vertices, or -1 when no ear can be found at the start or a half fails.
int TriangulatePolygon(const float* xs, const float* ys, int count, b2Triangle* triangles) {
    if (count < 3) {
        return 0;
    }
    b2Polygon halfA;
    b2Polygon halfB;
    // Both halves have fewer vertices than the outline, so the recursion ends, and it also finds
    // further pinch points within them. Together the halves need fewer than count - 2 triangles,
    // so the caller's array is large enough.
    if (ResolvePinchPoint(b2Polygon(xs, ys, count), halfA, halfB)) {
        std::vector<b2Triangle> trianglesA(static_cast<std::size_t>(halfA.nVertices));
        std::vector<b2Triangle> trianglesB(static_cast<std::size_t>(halfB.nVertices));
        const int countA =
            TriangulatePolygon(halfA.x.data(), halfA.y.data(), halfA.nVertices, trianglesA.data());
        const int countB =
            TriangulatePolygon(halfB.x.data(), halfB.y.data(), halfB.nVertices, trianglesB.data());
        if (countA == -1 || countB == -1) {
            return -1;
        }
        std::copy_n(trianglesA.begin(), countA, triangles);
        std::copy_n(trianglesB.begin(), countB, triangles + countA);
        return countA + countB;
    }

    // Working copies, because the vertices are erased as ears are cut.
    std::vector<float> rx(xs, xs + count);
    std::vector<float> ry(ys, ys + count);
    int left = count;
    int found = 0;
    while (left > 3) {
        int earIndex = -1;
        float bestScore = kInitialEarScore;
        for (int i = 0; i < left; ++i) {
            if (!IsEar(i, rx.data(), ry.data(), left)) {
                continue;
            }
            const int lower = previousIndex(i, left);
            const int upper = nextIndex(i, left);
            const b2Vec2 d1 = normalized(b2Vec2(rx[upper] - rx[i], ry[upper] - ry[i]));
            const b2Vec2 d2 = normalized(b2Vec2(rx[i] - rx[lower], ry[i] - ry[lower]));
            const b2Vec2 d3 = normalized(b2Vec2(rx[lower] - rx[upper], ry[lower] - ry[upper]));
            // The smallest sine among the triangle's angles, so the fattest ear wins and slivers
            // are put off. An equilateral ear scores about 0.87, a right isosceles one about 0.71.
            const float score = std::min({std::fabs(b2Cross(d1, d2)), std::fabs(b2Cross(d2, d3)),
                                          std::fabs(b2Cross(d3, d1))});
            // Strictly greater, so a tie goes to the lower index and a NaN score is passed over.
            if (score > bestScore) {
                earIndex = i;
                bestScore = score;
            }
        }
        // When no ear is left, the triangles cut so far are still returned; -1 means there were
        // none.
        if (earIndex == -1) {
            return found > 0 ? found : -1;
        }
        const int lower = previousIndex(earIndex, left);
        const int upper = nextIndex(earIndex, left);
        triangles[found++] =
            b2Triangle(rx[earIndex], ry[earIndex], rx[upper], ry[upper], rx[lower], ry[lower]);
        // The coordinate vectors must shrink together, or later indices would pair the wrong x and
        // y.
        rx.erase(rx.begin() + earIndex);
        ry.erase(ry.begin() + earIndex);
        --left;
    }
    // The same corner order as the ears above, with vertex 1 as the tip. A complete run yields
    // count - 2 triangles.
    triangles[found++] = b2Triangle(rx[1], ry[1], rx[2], ry[2], rx[0], ry[0]);
    return found;
}

// Grows a piece from the first unused triangle, adding others while it stays convex and within the
// vertex limit, then starts the next piece. The result depends on the order of the triangles.
// Returns the number of pieces stored.
int PolygonizeTriangles(const b2Triangle* triangles, int count, b2Polygon* pieces, int capacity) {
    if (count <= 0) {
        return 0;
    }
    std::vector<bool> used(static_cast<std::size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        const b2Triangle& t = triangles[i];
        // Triangles with two equal corners have no area; marking them as used keeps them out of
        // the pieces.
        if ((t.x[0] == t.x[1] && t.y[0] == t.y[1]) || (t.x[1] == t.x[2] && t.y[1] == t.y[2]) ||
            (t.x[0] == t.x[2] && t.y[0] == t.y[2])) {
            used[static_cast<std::size_t>(i)] = true;
        }
    }
    int stored = 0;
    // Every piece starts as a triangle and keeps at least three vertices, so the pieces
    // are never more than the triangles; the capacity only guards the caller's array.
    while (stored < capacity) {
        const auto first = std::find(used.begin(), used.end(), false);
        if (first == used.end()) {
            break;
        }
        *first = true;
        b2Polygon piece(triangles[first - used.begin()]);
        // Goes through the list twice, since a triangle that shared no edge on the first pass may
        // share one once the piece has grown.
        for (int step = 0; step < 2 * count; ++step) {
            const int index = step % count;
            if (used[static_cast<std::size_t>(index)]) {
                continue;
            }
            std::unique_ptr<b2Polygon> grown = piece.Add(triangles[index]);
            // A rejected triangle stays unused, so it can join or start a later piece.
            if (grown && grown->nVertices <= kMaxVertices && grown->IsConvex()) {
                piece.Set(*grown);
                used[static_cast<std::size_t>(index)] = true;
            }
        }
        // Done once growth has ended, because Add needs exact shared vertices and an earlier merge
        // could remove one. The vertex limit above therefore applies to the count before merging.
        piece.MergeParallelEdges(kAngularTolerance);
        pieces[stored++].Set(piece);
    }
    return stored;
}

// Returns the number of pieces, 0 for fewer than three vertices, or -1 when triangulation gives
// nothing. The input may have either winding and is not modified.
int DecomposeConvex(const b2Polygon& polygon, b2Polygon* pieces, int capacity) {
    const int n = polygon.nVertices;
    if (n < 3) {
        return 0;
    }
    std::vector<b2Triangle> triangles(static_cast<std::size_t>(n - 2));
    int found;
    // The triangulation works on clockwise outlines.
    if (polygon.GetArea() > 0.f) {
        // Reversing both coordinate lists turns a counter-clockwise outline into a clockwise one
        // with the same vertices.
        const std::vector<float> rx(polygon.x.rbegin(), polygon.x.rend());
        const std::vector<float> ry(polygon.y.rbegin(), polygon.y.rend());
        found = TriangulatePolygon(rx.data(), ry.data(), n, triangles.data());
    } else {
        found = TriangulatePolygon(polygon.x.data(), polygon.y.data(), n, triangles.data());
    }
    if (found < 1) {
        return -1;
    }
    return PolygonizeTriangles(triangles.data(), found, pieces, capacity);
}

// Pieces that fail the checks are skipped, so the body may get fewer fixtures than there are
// pieces, or none. The prototype stays unchanged, as the definition is copied for each fixture.
void DecomposeConvexAndAddTo(const b2Polygon& polygon, b2Body* body,
                             const b2FixtureDef& prototype) {
    const int n = polygon.nVertices;
    if (n < 3) {
        return;
    }
    std::vector<b2Polygon> pieces(static_cast<std::size_t>(n - 2));
    // There are at most n - 2 triangles and no more pieces than that. A result of -1 simply leaves
    // the loop without a pass.
    const int count = DecomposeConvex(polygon, pieces.data(), n - 2);
    for (int i = 0; i < count; ++i) {
        const b2Polygon& piece = pieces[static_cast<std::size_t>(i)];
        // Triangles are offered to the split first, since a nearly flat corner would fail the
        // parallel-sides check whole. A true result means the triangle is finished with, even if
        // no fixture came of it.
        if (piece.nVertices == 3 && splitNearlyFlatTriangle(piece, body, prototype)) {
            continue;
        }
        addUsablePiece(piece, body, prototype);
    }
}
