#pragma once

/// A triangle of the decomposition, its vertices stored counter-clockwise.
class b2Triangle {
public:
    /// A triangle with all three vertices at the origin.
    b2Triangle();
    /// Keeps the first vertex and swaps the other two when they would turn clockwise.
    b2Triangle(float x1, float y1, float x2, float y2, float x3, float y3);

    /// Copies the vertices of another triangle.
    void Set(const b2Triangle& other);

    /// Whether the point lies in the triangle or on its boundary.
    bool IsInside(float px, float py) const;

    float x[3];
    float y[3];
};
