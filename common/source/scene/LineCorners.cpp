/*
 * Turns a line between two integer points into a quad: it rotates both ends about the render
 * state's pivot, then steps half the width to either side. The corners come out before the state's
 * scale is applied, so the offset is divided by that scale.
 */
#include "scene/LineCorners.h"

#include "gr/Context.h"
#include "lang/Numeric.h"

#include <cmath>

bool getLineCorners(gr::Context* ctx, math::float2 corners[4], int x0, int y0, int x1, int y1,
                    int width) {
    const float dx = static_cast<float>(x1 - x0);
    const float dy = static_cast<float>(y1 - y0);
    if (dx == 0.f && dy == 0.f)
        return false;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length;
    const float uy = dy / length;

    const gr::RenderState2D& rs = ctx->getRenderState2D();
    const float sx = rs.scale.x, sy = rs.scale.y;
    const float px = rs.pivot.x, py = rs.pivot.y;
    const float* m = rs.rotation;
    // The width runs across the line, so a horizontal line takes the vertical scale and a vertical
    // line the horizontal one. Width 4 on a horizontal line with sy = 2 gives 8.
    const float scaledWidth = static_cast<float>(width) * (sy * ux * ux + sx * uy * uy);
    const int across = lang::toInt32(static_cast<double>(scaledWidth));
    const float w = static_cast<float>(across > 1 ? across : 1);

    const float baseX = static_cast<float>(x0) + rs.translation.x + px;
    const float baseY = static_cast<float>(y0) + rs.translation.y + py;
    auto rotated = [m](float vx, float vy) {
        return math::float2(m[0] * vx + m[2] * vy, m[1] * vx + m[3] * vy);
    };
    const math::float2 toStart = rotated(-px, -py);
    const math::float2 toEnd = rotated(dx - px, dy - py);
    const math::float2 start(baseX + toStart.x, baseY + toStart.y);
    const math::float2 end(baseX + toEnd.x, baseY + toEnd.y);

    // The direction in device coordinates, where y points up.
    float ddx = 2.f * sx * (end.x - start.x) / static_cast<float>(ctx->width());
    float ddy = -2.f * sy * (end.y - start.y) / static_cast<float>(ctx->height());
    const float deviceLength = std::sqrt(ddx * ddx + ddy * ddy);
    if (deviceLength > 0.f) {
        ddx /= deviceLength;
        ddy /= deviceLength;
    }
    // Swapping the components turns the direction by a right angle. In the example above, without
    // rotation, the offset is (0, 8 / (2 * 2)) = (0, 2).
    const math::float2 o(ddy * w / (2.f * sx), ddx * w / (2.f * sy));
    corners[0] = math::float2(start.x - o.x, start.y - o.y);
    corners[1] = math::float2(start.x + o.x, start.y + o.y);
    corners[2] = math::float2(end.x - o.x, end.y - o.y);
    corners[3] = math::float2(end.x + o.x, end.y + o.y);
    return true;
}
