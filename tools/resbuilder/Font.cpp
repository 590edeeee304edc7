/*
 * Renders character codes into 8-bit coverage bitmaps with their metrics through FreeType. The
 * library and the face are owned by smart pointers, so a throw at any later step still releases
 * them. Each bitmap is copied out before the next character is loaded, because the face has a
 * single glyph slot that every load overwrites.
 */
#include "ResBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace resbuilder {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

} // namespace

std::vector<Glyph> renderGlyphs(const std::string& ttfPath, int pixelSize,
                                const std::vector<uint32_t>& codes) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary))
        throw Error("cannot start FreeType");
    // Must be declared before the face: locals are destroyed in reverse order, and
    // FT_Done_FreeType would already destroy a face that is still open.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(rawLibrary, ttfPath.c_str(), 0, &rawFace))
        throw Error("cannot open the font " + ttfPath + ": not a font file FreeType reads");
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face(rawFace);
    if (FT_Set_Pixel_Sizes(rawFace, 0, static_cast<FT_UInt>(pixelSize)))
        throw Error("the font " + ttfPath + " has no size of " + std::to_string(pixelSize) +
                    " pixels");
    std::vector<Glyph> glyphs;
    for (const uint32_t code : codes) {
        if (FT_Load_Char(rawFace, code, FT_LOAD_RENDER))
            throw Error("the font " + ttfPath + " cannot render the character " +
                        std::to_string(code));
        const FT_GlyphSlot slot = rawFace->glyph;
        Glyph g;
        g.code = code;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        // The advance is in 1/64 pixel; adding 32 rounds to the nearest pixel, so 420 (6.56
        // pixels) becomes 452 >> 6 = 7.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
        // Source rows are pitch bytes apart, which can be more than the width, while coverage is
        // packed without gaps.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[static_cast<size_t>(y * g.width + x)] =
                    slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        glyphs.push_back(std::move(g));
    }
    return glyphs;
}

} // namespace resbuilder
