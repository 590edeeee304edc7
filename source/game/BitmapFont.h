#pragma once

#include "game/IFont.h"
#include "game/SpriteSheet.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gr {
class Context;
} // namespace gr

namespace game {

class ChunkInput;
class Sprite;

/// A font whose glyphs are sprites of its own glyph sheet, named by their decimal
/// code; each glyph's pivot is its left edge on the baseline.
class BitmapFont : public IFont {
public:
    /// Reads the font file at path (a bundle path): every FONT chunk of version 1, or
    /// the older headerless layout. Fails with the file's and the image loader's
    /// exceptions; no font is made then.
    BitmapFont(gr::Context* ctx, const std::string& path);
    ~BitmapFont() override;

    void drawString(gr::Context* ctx, const std::string& text, float x, float y,
                    Anchor anchor) const override;
    void drawString(gr::Context* ctx, const std::string& text, int start, int count, float x,
                    float y, Anchor anchor) const override;
    /// Draws units[start] to units[start + count - 1]; units must not be null.
    void drawString(gr::Context* ctx, const uint16_t* units, int start, int count, float x, float y,
                    Anchor anchor) const;
    std::string filter(const std::string& text) const override;
    int getStringWidth(const std::string& text, int start, int count) const override;
    int getMaxAscending() const override { return m_maxAscending; }
    int getMaxDescending() const override { return m_maxDescending; }
    int getLeading() const override { return m_leading; }
    int getTracking() const override { return m_tracking; }

    /// The glyph of a code unit, or null.
    const Sprite* getGlyph(uint16_t code) const;
    /// The sheet of the last FONT chunk read; may be null.
    SpriteSheet* getSheet() const;

private:
    std::map<uint16_t, Sprite*> m_glyphs;
    /// Every chunk's sheet, the last one current, so that no glyph outlives its sheet.
    std::vector<lang::Ptr<SpriteSheet>> m_sheets;
    int m_tracking = 0;
    int m_maxAscending = 0;
    int m_maxDescending = 0;
    int m_leading = 0;

    void readFont(gr::Context* ctx, const std::string& path, ChunkInput& in);
    /// Sum of the widths of the glyphs that exist for units[start .. start + count).
    int glyphWidths(const uint16_t* units, int start, int count) const;
};

} // namespace game
