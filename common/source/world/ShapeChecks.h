#pragma once

// What Box2D requires of the shapes that scripts describe. Box2D stops the process on
// outlines it cannot use, so the object creators check them here first and refuse
// them with a script error.

#include <box2d/b2_math.h>

#include <span>
#include <string>

class b2Shape;

/// The four simple shapes that scripts make.
enum class ShapeKind { Box, Circle, Polygon, Line };

/// Box2D's most vertices of one polygon.
constexpr int kMaxPolygonVertices = 8;

/// Why the outline cannot be one Box2D polygon, or empty when it can: 3 to 8 finite
/// vertices, no two closer than the distance at which Box2D merges them, convex in
/// either winding (points on a straight edge are allowed), and not almost flat.
std::string polygonFault(std::span<const b2Vec2> vertices);

/// Why the half extents cannot make a box centred on the body, or empty when they can.
std::string boxFault(float halfWidth, float halfHeight);

/// Why the radius cannot make a circle, or empty when it can (finite and positive).
std::string circleFault(float radius);

/// Why the points cannot be joined into a chain of edges, or empty when they can:
/// finite, and no two consecutive points closer than Box2D's merging distance.
std::string lineFault(std::span<const b2Vec2> vertices);

/// Why a shape of that density on a body of its own cannot get mass data, or empty when
/// it can. Box2D stops when the mass or inertia overflows, and when shifting the
/// inertia to the body's centre of mass leaves it not positive, as for a tiny polygon far
/// from the body's origin. A body made static is checked too, since scripts can make it
/// dynamic later.
std::string massFault(const b2Shape& shape, float density);

/// Why a box of those half extents and density cannot be the one fixture of a body:
/// boxFault, then massFault of the box. Levels build many boxes alike, so the last
/// sound box of each thread is remembered and its likes are not worked out again.
std::string boxBodyFault(float halfWidth, float halfHeight, float density);

/// Whether every value is a finite number.
bool allFinite(std::initializer_list<float> values);
