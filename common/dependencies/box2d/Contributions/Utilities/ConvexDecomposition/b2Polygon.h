#pragma once

#include <box2d/b2_math.h>

#include <memory>
#include <vector>

class b2Body;
class b2PolygonShape;
class b2Triangle;
struct b2FixtureDef;

/// A simple polygon of the decomposition, its vertices in outline order. A positive
/// signed area means counter-clockwise in Box2D's y-up frame.
class b2Polygon {
public:
    b2Polygon() = default;
    /// Copies the points.
    b2Polygon(const b2Vec2* points, int count);
    b2Polygon(const float* xs, const float* ys, int count);
    explicit b2Polygon(const b2Triangle& triangle);

    /// Copies another polygon.
    void Set(const b2Polygon& other);

    /// ½ Σ (xᵢ·yᵢ₊₁ − xᵢ₊₁·yᵢ): positive for counter-clockwise outlines.
    float GetArea() const;
    /// Whether every turn has the same sign, a straight turn counting as a left one.
    bool IsConvex() const;
    /// Whether no two edges cross.
    bool IsSimple() const;
    /// Whether the polygon makes a sound Box2D piece; with printReason set, says why not.
    bool IsUsable(bool printReason = false) const;
    /// Removes vertices whose two edges turn by less than the tolerance (radians),
    /// keeping at least three.
    void MergeParallelEdges(float tolerance);
    /// This polygon with the triangle glued on along a shared edge, or null when they
    /// share no two vertices.
    std::unique_ptr<b2Polygon> Add(const b2Triangle& triangle) const;
    /// Builds the polygon shape (radius 0.01) and sets it as the definition's shape.
    /// Vertices that Box2D would weld into an earlier one are left out beforehand; the
    /// shape is returned only when Box2D then keeps every vertex given to it, in the same
    /// order (no re-hulling, enough area), and null otherwise, the definition untouched.
    std::unique_ptr<b2PolygonShape> AddTo(b2FixtureDef& def) const;

    std::vector<float> x;
    std::vector<float> y;
    int nVertices = 0;
};

/// The proper crossing of segments p1p2 and q1q2; the crossing point goes to `point`.
/// Segments sharing an end point never cross.
bool intersect(const b2Vec2& p1, const b2Vec2& p2, const b2Vec2& q1, const b2Vec2& q2,
               b2Vec2& point);

/// Whether vertex i of a clockwise outline can be clipped as an ear.
bool IsEar(int i, const float* xs, const float* ys, int count);

/// Splits an outline at its first pinch point (two non-neighbouring vertices at the same
/// place) into two loops that each keep one copy of the point. True when it did.
bool ResolvePinchPoint(const b2Polygon& outline, b2Polygon& a, b2Polygon& b);

/// Triangulates a clockwise outline into `triangles` (room for count − 2). Returns the
/// number of triangles, or −1 when no ear could be clipped at all.
int TriangulatePolygon(const float* xs, const float* ys, int count, b2Triangle* triangles);

/// Merges triangles into convex pieces of at most eight vertices. Returns the number of
/// pieces stored in `pieces` (at most `capacity`).
int PolygonizeTriangles(const b2Triangle* triangles, int count, b2Polygon* pieces, int capacity);

/// Splits a polygon into convex pieces. Returns their number, 0 for fewer than three
/// vertices and −1 when the outline cannot be triangulated.
int DecomposeConvex(const b2Polygon& polygon, b2Polygon* pieces, int capacity);

/// Splits a polygon into convex pieces and gives the body one fixture per usable piece,
/// each a copy of the prototype definition with the piece's shape.
void DecomposeConvexAndAddTo(const b2Polygon& polygon, b2Body* body, const b2FixtureDef& prototype);
