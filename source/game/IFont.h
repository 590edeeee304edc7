#pragma once

#include "game/Anchor.h"
#include "lang/Object.h"

#include <string>

namespace gr {
class Context;
} // namespace gr

namespace game {

/// A font that draws and measures UTF-8 text by its UTF-16 code units.
class IFont : public lang::Object {
public:
    ~IFont() override = default;

    /// Draws the whole text.
    virtual void drawString(gr::Context* ctx, const std::string& text, float x, float y,
                            Anchor anchor) const = 0;
    /// Draws count code units of the text from index start.
    virtual void drawString(gr::Context* ctx, const std::string& text, int start, int count,
                            float x, float y, Anchor anchor) const = 0;
    /// The text without the characters the font has no glyph for.
    virtual std::string filter(const std::string& text) const = 0;
    /// The width drawString gives the same range.
    virtual int getStringWidth(const std::string& text, int start, int count) const = 0;
    virtual int getMaxAscending() const = 0;
    virtual int getMaxDescending() const = 0;
    virtual int getLeading() const = 0;
    virtual int getTracking() const = 0;
};

} // namespace game
