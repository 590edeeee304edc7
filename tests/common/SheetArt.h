#pragma once

// Sprites described by their pixels and laid out in a sheet image: the scene tests make
// their sheets from them in memory, and the captured-game tests write them into a bundle.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sheetart {

/// A sprite: its size, its pivot and its texel (x, y) as 0xAARRGGBB.
struct Sprite {
    std::string name;
    int width = 0;
    int height = 0;
    int pivotX = 0;
    int pivotY = 0;
    std::function<uint32_t(int, int)> argb;
};

/// A sprite of one colour with its pivot at its centre.
inline Sprite solidSprite(const std::string& name, int width, int height, uint32_t argb) {
    return {name, width, height, width / 2, height / 2, [argb](int, int) { return argb; }};
}

/// A sheet image and where each sprite lies in it.
struct Layout {
    struct Place {
        int x, y;
    };
    int width = 0;
    int height = 0;
    /// 0xAARRGGBB, top row first.
    std::vector<uint32_t> argb;
    std::vector<Place> places;
};

/// Lays the sprites out in rows of an image width texels wide (or as wide as the widest
/// sprite needs), as high as the next power of two. Each sprite's edge texels are repeated gutter
/// times around it, so that filtering at its edges reads its own colours; a texture that repeats
/// over its whole image has no gutter. The rest of the image is transparent.
inline Layout layOut(const std::vector<Sprite>& sprites, int width, int gutter) {
    for (const Sprite& s : sprites)
        width = std::max(width, s.width + 2 * gutter);
    Layout layout;
    layout.width = width;
    int x = 0, y = 0, rowHeight = 0;
    for (const Sprite& s : sprites) {
        if (x > 0 && x + s.width + 2 * gutter > width) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        layout.places.push_back({x + gutter, y + gutter});
        x += s.width + 2 * gutter;
        rowHeight = std::max(rowHeight, s.height + 2 * gutter);
    }
    layout.height = 1;
    while (layout.height < y + rowHeight)
        layout.height *= 2;
    layout.argb.assign(size_t(layout.width) * size_t(layout.height), 0u);
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Sprite& s = sprites[i];
        const Layout::Place at = layout.places[i];
        for (int ty = -gutter; ty < s.height + gutter; ++ty)
            for (int tx = -gutter; tx < s.width + gutter; ++tx)
                layout.argb[size_t(at.y + ty) * size_t(width) + size_t(at.x + tx)] =
                    s.argb(std::clamp(tx, 0, s.width - 1), std::clamp(ty, 0, s.height - 1));
    }
    return layout;
}

// The scene tests' art.

/// "red": 16 x 16 of red; "arrow": 16 x 16, its left half green and its right half
/// yellow; "bar": 16 x 4 of white; these with their pivots at their centres; "mask": 16
/// x 16 of white, its top eight rows opaque and the others of alpha 128, pivot (0, 0).
inline std::vector<Sprite> blocks() {
    return {
        solidSprite("red", 16, 16, 0xFFFF0000),
        {"arrow", 16, 16, 8, 8,
         [](int x, int) -> uint32_t { return x < 8 ? 0xFF00FF00 : 0xFFFFFF00; }},
        solidSprite("bar", 16, 4, 0xFFFFFFFF),
        {"mask", 16, 16, 0, 0,
         [](int, int y) -> uint32_t { return y < 8 ? 0xFFFFFFFF : 0x80FFFFFF; }},
    };
}

/// "pink": 16 x 16 of magenta, pivot at its centre.
inline std::vector<Sprite> pinks() {
    return {solidSprite("pink", 16, 16, 0xFFFF00FF)};
}

/// "stripes": a texture of 8 x 8 texels, four columns of red then four of green.
inline Sprite stripes() {
    return {"stripes", 8, 8,
            0,         0, [](int x, int) -> uint32_t { return x < 4 ? 0xFFFF0000 : 0xFF00FF00; }};
}

} // namespace sheetart
