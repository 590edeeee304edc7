#pragma once

#include "math/float3x4.h"

namespace game {

/// A placement of drawn corners. With flag 0 the matrix is a plain 2D affine
/// placement (only x, y and the translation of its first two rows count); any other
/// flag sends points through the whole 3x4 transform.
struct Transform {
    math::float3x4 matrix{1.f};
    int flag = 0;
};

} // namespace game
