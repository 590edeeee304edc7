/*
 * Builds a composite picture from placed sprites, keeps its bounding box and draws it around an
 * anchor. addSprite stores a part and refreshes the box through calculateBounds; draw turns the
 * anchor into a shift computed from that box, then lets each part's Sprite draw itself at its
 * pivot.
 */
#include "game/CompoSprite.h"

#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/Context.h"
#include "lang/Assert.h"
#include "lang/Numeric.h"

#include <algorithm>
#include <climits>

namespace game {

namespace {

// Distance from the anchor point to the origin. With height 8 and pivotY 3, TOP gives 3, VCENTER
// -1 and BOTTOM -5; other anchors give 0.
int verticalOffset(int anchor, int height, int pivotY) {
    switch (anchor) {
    case Anchor::TOP:
        return pivotY;
    case Anchor::VCENTER:
        return pivotY - (height >> 1);
    case Anchor::BOTTOM:
        return pivotY - height;
    default:
        return 0;
    }
}

int horizontalOffset(int anchor, int width, int pivotX) {
    switch (anchor) {
    case Anchor::LEFT:
        return pivotX;
    case Anchor::HCENTER:
        return pivotX - (width >> 1);
    case Anchor::RIGHT:
        return pivotX - width;
    default:
        return 0;
    }
}

} // namespace

CompoSprite::CompoSprite() = default;

CompoSprite::~CompoSprite() = default;

void CompoSprite::addSprite(const std::string& name, float x, float y, Sprite* sprite) {
    LANG_ASSERT(sprite);
    // Entry keeps a plain pointer; this counted reference keeps the sprite alive for it.
    m_sprites.push_back(sprite);
    SpriteSheet* sheet = sprite->getSheet();
    if (sheet && std::find(m_sheets.begin(), m_sheets.end(), lang::Ptr<SpriteSheet>(sheet)) ==
                     m_sheets.end())
        m_sheets.push_back(sheet);
    m_entries.push_back(Entry{name, sprite, x, y});
    calculateBounds();
}

void CompoSprite::calculateBounds() {
    if (m_entries.empty()) {
        m_width = m_height = m_pivotX = m_pivotY = 0;
        return;
    }
    int left = INT_MAX;
    int top = INT_MAX;
    int right = INT_MIN;
    int bottom = INT_MIN;
    for (const Entry& e : m_entries) {
        const int tx = lang::toInt32(static_cast<double>(e.x));
        const int ty = lang::toInt32(static_cast<double>(e.y));
        const Sprite& s = *e.sprite;
        left = std::min(left, tx - s.getPivotX());
        top = std::min(top, ty - s.getPivotY());
        right = std::max(right, tx + (s.getWidth() - s.getPivotX()));
        bottom = std::max(bottom, ty + (s.getHeight() - s.getPivotY()));
    }
    m_width = right - left;
    m_height = bottom - top;
    // For one part 10 wide with pivot 5 at x = 20, left is 15 and right 25, so the width is 10 and
    // the pivot -15: the origin may lie outside the box.
    m_pivotX = -left;
    m_pivotY = -top;
}

void CompoSprite::draw(gr::Context* ctx, float x, float y, Anchor anchor) const {
    x += static_cast<float>(horizontalOffset(anchor.horizontal, m_width, m_pivotX));
    y += static_cast<float>(verticalOffset(anchor.vertical, m_height, m_pivotY));
    const Anchor atPivot(Anchor::VPIVOT, Anchor::HPIVOT);
    gr::RenderState2D& state = ctx->getRenderState2D();
    if (state.angle == 0.f) {
        for (const Entry& e : m_entries)
            e.sprite->draw(ctx, x + e.x, y + e.y, atPivot);
        return;
    }
    const float c = state.rotation[0];
    const float s = state.rotation[1];
    const math::float2 savedPivot = state.pivot;
    for (const Entry& e : m_entries) {
        // The part turns about its own pivot while its offset turns about the origin: with c = 0
        // and s = 1, offset (10, 0) becomes (0, 10). The state belongs to the context, hence the
        // restore after the loop.
        state.pivot = math::float2(static_cast<float>(e.sprite->getPivotX()),
                                   static_cast<float>(e.sprite->getPivotY()));
        e.sprite->draw(ctx, x + c * e.x - s * e.y, y + s * e.x + c * e.y, atPivot);
    }
    state.pivot = savedPivot;
}

const CompoSprite::Entry* CompoSprite::getSpriteEntry(int index) const {
    LANG_ASSERT(index >= 0 && index < getSpriteCount());
    // Points into the vector, so a later addSprite may invalidate it.
    return &m_entries[static_cast<size_t>(index)];
}

} // namespace game
