#pragma once

#include "gr/Rect.h"
#include "math/float2.h"
#include "math/float4x4.h"

#include <cstdint>

namespace gr {

/// The 2D drawing state. The context owns the current one; each 2D batch takes a
/// copy of it whole.
struct RenderState2D {
    /// Clip rectangle of the batch; the default is unbounded.
    Rect clip{-32000, -32000, 32000, 32000};
    /// 2x2 rotation, row-major.
    float rotation[4] = {1.f, 0.f, 0.f, 1.f};
    /// Added to positions, in pixels.
    math::float2 translation{0.f, 0.f};
    /// Multiplies the screen position about the top-left corner, after rotation and
    /// translation; negative values mirror.
    math::float2 scale{1.f, 1.f};
    /// Centre of rotation as an offset from the drawn shape's origin.
    math::float2 pivot{0.f, 0.f};
    /// Carried with the state; no drawing reads them.
    float reserved[2] = {0.f, 0.f};
    /// Opacity, the materials' "ALPHA_FACTOR".
    float alpha = 1.f;
    /// The materials' "COLOR_SATURATION".
    float colorSaturation = 1.f;
    /// Rotation in radians; image drawing skips rotation and pivot when it is 0.
    float angle = 0.f;
    /// Image draw positions are used unchanged: no screen-to-device mapping, depth 0.
    bool untransformed = false;
    /// World transform of 2D batches ("WORLDTM").
    math::float4x4 transform{1.f};
    /// Carried with the state; no drawing reads them.
    bool reservedFlag = true;
    int32_t reservedInts[2] = {1, 5};
};

} // namespace gr
