// Triangles of the convex decomposition.
#include "ConvexDecomposition/b2Triangle.h"

// Starts with three equal corners, a flat triangle for which IsInside returns false whatever the
// point.
b2Triangle::b2Triangle() : x{0.f, 0.f, 0.f}, y{0.f, 0.f, 0.f} {}

b2Triangle::b2Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
    : x{x1, x2, x3}, y{y1, y2, y3} {
    const float cross = (x2 - x1) * (y3 - y1) - (x3 - x1) * (y2 - y1);
    // The negated test also catches a zero or NaN cross product. Corners (0,0), (0,1), (1,0) give
    // −1 and are stored as (0,0), (1,0), (0,1).
    if (!(cross > 0.f)) {
        x[1] = x3;
        y[1] = y3;
        x[2] = x2;
        y[2] = y2;
    }
}

void b2Triangle::Set(const b2Triangle& other) {
    for (int i = 0; i < 3; ++i) {
        x[i] = other.x[i];
        y[i] = other.y[i];
    }
}

bool b2Triangle::IsInside(float px, float py) const {
    // Cheap bounding-box rejection; the strict comparisons let points on the box edge through to
    // the exact test.
    if ((px < x[0] && px < x[1] && px < x[2]) || (px > x[0] && px > x[1] && px > x[2]) ||
        (py < y[0] && py < y[1] && py < y[2]) || (py > y[0] && py > y[1] && py > y[2])) {
        return false;
    }
    // Barycentric coordinates relative to vertex 0.
    const float e1x = x[1] - x[0];
    const float e1y = y[1] - y[0];
    const float e2x = x[2] - x[0];
    const float e2y = y[2] - y[0];
    const float wx = px - x[0];
    const float wy = py - y[0];
    const float e11 = e1x * e1x + e1y * e1y;
    const float e22 = e2x * e2x + e2y * e2y;
    const float e21 = e2x * e1x + e2y * e1y;
    const float e1w = e1x * wx + e1y * wy;
    const float e2w = e2x * wx + e2y * wy;
    const float denom = e22 * e11 - e21 * e21;
    // A flat triangle holds no point; dividing would only give infinities or NaN.
    if (denom == 0.f) {
        return false;
    }
    // u weighs the edge to vertex 2 and v the edge to vertex 1. For (0,0), (1,0), (0,1) and point
    // (0.25, 0.5), u is 0.5 and v 0.25, so the point is inside.
    const float u = (e11 * e2w - e21 * e1w) / denom;
    const float v = (e22 * e1w - e21 * e2w) / denom;
    return u >= 0.f && v >= 0.f && u + v <= 1.f;
}
