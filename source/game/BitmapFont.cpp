/*
 * Loads glyph sheets from a font file and draws and measures text with them. Reading fills a map
 * from UTF-16 code unit to sprite, along with the font's extreme ascent and descent. UTF-8 text is
 * converted to units first, so start and count refer to units and not to bytes. Drawing shifts the
 * position by the anchor and then walks the units from left to right. Units without a glyph are
 * skipped.
 */
#include "game/BitmapFont.h"

#include "game/ChunkInput.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "lang/Assert.h"
#include "lang/String.h"

#include <algorithm>
#include <cstdint>

namespace game {

namespace {

// A glyph record: code and five s16 numbers.
constexpr int kGlyphRecordBytes = 6 * 2;

// The units of a text's range: start clamped to the length, count to what is left.
struct Range {
    int start = 0;
    int count = 0;
};

// The sum is taken in 64 bits because count may be 0x7FFFFFFF, which would overflow an int. With
// length 5 and start 3, that count becomes 2. Start is limited only from above, so callers pass
// zero or more.
Range rangeOf(int length, int start, int count) {
    Range r;
    r.start = std::min(start, length);
    r.count = static_cast<int64_t>(r.start) + count <= length ? count : length - r.start;
    return r;
}

// The pointer stays valid only as long as the string lives and is unchanged, so callers keep the
// converted text in a local.
const uint16_t* unitsOf(const std::u16string& text) {
    return reinterpret_cast<const uint16_t*>(text.data());
}

} // namespace

BitmapFont::BitmapFont(gr::Context* ctx, const std::string& path) {
    ChunkInput in(path);
    in.readRecordSets(ChunkInput::TAG_FONT, [&] { readFont(ctx, path, in); });
}

BitmapFont::~BitmapFont() = default;

void BitmapFont::readFont(gr::Context* ctx, const std::string& path, ChunkInput& in) {
    const std::string imagePath = resourceImagePath(path, in.readString());
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(ctx->createImagefromBundle(imagePath));
    // The map holds plain sprite pointers, so the sheet is kept here for the font's lifetime. With
    // several record sets, glyphs add up and a repeated code takes the later sprite, while leading
    // and tracking are those of the last set.
    m_sheets.push_back(sheet);
    m_leading = in.readShort();
    m_tracking = in.readShort();
    const int count = in.readCount(kGlyphRecordBytes);
    for (int i = 0; i < count; ++i) {
        // The number is read as signed; the cast brings codes from 0x8000 up back to their
        // unsigned value, so -1 becomes 65535.
        const uint16_t code = static_cast<uint16_t>(in.readShort());
        const int x = in.readShort();
        const int y = in.readShort();
        const int width = in.readShort();
        const int height = in.readShort();
        const int ascent = in.readShort();
        m_glyphs[code] = sheet->createSprite(std::to_string(code), x, y, width, height, 0, ascent);
        m_maxAscending = std::max(m_maxAscending, ascent);
        // What lies below the baseline is the height less the ascent: height 12 and ascent 9 give
        // 3. Both maxima start at 0, so they cannot become negative.
        m_maxDescending = std::max(m_maxDescending, height - ascent);
    }
}

const Sprite* BitmapFont::getGlyph(uint16_t code) const {
    const auto it = m_glyphs.find(code);
    return it == m_glyphs.end() ? nullptr : it->second;
}

SpriteSheet* BitmapFont::getSheet() const {
    return m_sheets.empty() ? nullptr : m_sheets.back().ptr();
}

int BitmapFont::glyphWidths(const uint16_t* units, int start, int count) const {
    int width = 0;
    for (int i = start; i < start + count; ++i)
        if (const Sprite* glyph = getGlyph(units[i]))
            width += glyph->getWidth();
    return width;
}

void BitmapFont::drawString(gr::Context* ctx, const std::string& text, float x, float y,
                            Anchor anchor) const {
    // The huge count means the whole text; rangeOf() cuts it to the length.
    drawString(ctx, text, 0, 0x7FFFFFFF, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* ctx, const std::string& text, int start, int count,
                            float x, float y, Anchor anchor) const {
    const std::u16string units = lang::string::toUTF16string(text);
    if (units.empty())
        return;
    const Range r = rangeOf(static_cast<int>(units.size()), start, count);
    drawString(ctx, unitsOf(units), r.start, r.count, x, y, anchor);
}

void BitmapFont::drawString(gr::Context* ctx, const uint16_t* units, int start, int count, float x,
                            float y, Anchor anchor) const {
    LANG_ASSERT(units);
    if (count <= 0)
        return;
    int baseline = 0;
    // Finds how far the baseline lies below y. With ascent 9 and descent 3, TOP gives 9, VCENTER 9
    // - 6 = 3 and BOTTOM -3; BASELINE and VPIVOT leave y on the baseline.
    switch (anchor.vertical) {
    case Anchor::TOP:
        baseline = m_maxAscending;
        break;
    case Anchor::VCENTER:
        baseline = m_maxAscending - ((m_maxAscending + m_maxDescending) >> 1);
        break;
    case Anchor::BOTTOM:
        baseline = -m_maxDescending;
        break;
    default:
        break;
    }
    y += static_cast<float>(baseline);
    // Tracking lies between units, hence count - 1. Widths 5, 6 and 7 with tracking 1 span 20, so
    // HCENTER moves x left by 10 and RIGHT by 20.
    const int span = glyphWidths(units, start, count) + m_tracking * (count - 1);
    if (anchor.horizontal == Anchor::HCENTER)
        x -= static_cast<float>(span >> 1);
    else if (anchor.horizontal == Anchor::RIGHT)
        x -= static_cast<float>(span);
    // Each glyph's pivot is its left edge on the baseline, so glyphs of different heights line up
    // at one y and x needs only the advance.
    const Anchor atPivot(Anchor::VPIVOT, Anchor::HPIVOT);
    for (int i = start; i < start + count; ++i) {
        const Sprite* glyph = getGlyph(units[i]);
        if (!glyph)
            continue;
        glyph->draw(ctx, x, y, atPivot);
        x += static_cast<float>(glyph->getWidth() + m_tracking);
    }
}

int BitmapFont::getStringWidth(const std::string& text, int start, int count) const {
    const std::u16string units = lang::string::toUTF16string(text);
    if (units.empty())
        return 0;
    // The same range and width formula as in drawing, so the result matches the span used there
    // for alignment.
    const Range r = rangeOf(static_cast<int>(units.size()), start, count);
    return glyphWidths(unitsOf(units), r.start, r.count) + m_tracking * (r.count - 1);
}

// Keeps the units that have a glyph, in their order, and drops the rest; the result can be empty.
std::string BitmapFont::filter(const std::string& text) const {
    std::u16string kept;
    for (const char16_t unit : lang::string::toUTF16string(text))
        if (getGlyph(static_cast<uint16_t>(unit)))
            kept.push_back(unit);
    return lang::string::toUTF8string(kept);
}

} // namespace game
