// The script face of drawing the scene, primitives and UI.
#include "game/Anchor.h"
#include "game/CompoSprite.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "gr/BaseTexture.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "gr/RenderState2D.h"
#include "gr/Texture.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/Math.h"
#include "lang/Numeric.h"
#include "lang/String.h"
#include "lang/throwError.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "math/float3.h"
#include "math/float4x4.h"
#include "natives/ColourWord.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/LineCorners.h"
#include "scene/MaskedImage.h"
#include "scene/SpriteState.h"
#include "scene/TextWrap.h"
#include "world/RenderObjectData.h"

#include <box2d/b2_body.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// In the order the host registers them.
constexpr HostNative kDrawingNatives[] = {
    rawNative<&GameLua::drawUIText>("drawUITextNative"),
    typedNative<&GameLua::drawString3D>("drawString3D"),
    typedNative<&GameLua::clipText>("clipText"),
    rawNative<&GameLua::drawBox>("drawBoxNative"),
    typedNative<&GameLua::setBGColor>("setBGColor"),
    rawNative<&GameLua::getBGColorLua>("getBGColor"),
    typedNative<&GameLua::drawRubberband>("drawRubberband"),
    typedNative<&GameLua::renderMaskedImage>("renderMaskedImageNative"),
    typedNative<&GameLua::drawSelectedTexturizedObject>("drawSelectedTexturizedObject"),
    typedNative<&GameLua::drawRect>("drawRect"),
    typedNative<&GameLua::drawTexturedRect>("drawTexturedRect"),
    rawNative<&GameLua::setRenderState>("setRenderState"),
    typedNative<&GameLua::drawGame>("drawGameNative"),
    typedNative<&GameLua::drawLayer>("drawLayer"),
    typedNative<&GameLua::drawTexturedLine2D>("drawTexturedLine2D"),
    typedNative<&GameLua::drawLine2D>("drawLine2D"),
    typedNative<&GameLua::drawRectLines>("drawRectLines"),
    typedNative<&GameLua::drawCompoSpriteLua>("drawCompoSprite"),
    rawNative<&GameLua::renderGravityVisuals>("renderGravityVisualsNative"),
};

/// drawGameNative walks the draw keys 0 to 169.
constexpr int kDrawKeys = 170;
/// One metre of the world is drawn as this many pixels.
constexpr float kPixelsPerMetre = 20.f;

// Sprites drawn with this anchor have their pivot placed on the given point.
const game::Anchor kAtPivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/// A background component: at least 0, toward zero, at most 255.
int backgroundComponent(float value) {
    // So -5 gives 0, 12.9 gives 12 and 300 gives 255.
    return std::min(lang::toInt32(static_cast<double>(std::max(value, 0.f))), 255);
}

/// Draws each part of the composite that has a sprite at (x, y) plus the part's
/// offset, turning it about the composite's placement point.
void drawCompoParts(gr::Context* ctx, const game::CompoSprite& compo, float x, float y) {
    gr::RenderState2D& rs = ctx->getRenderState2D();
    for (int i = 0; i < compo.getSpriteCount(); ++i) {
        const game::CompoSprite::Entry* entry = compo.getSpriteEntry(i);
        if (!entry->sprite)
            continue;
        // The pivot is moved back by the part's offset, so that parts turn together and not each
        // about itself. With a sprite pivot of 10 and an offset of 4, the left edge lies at x + 4
        // - 10 = x - 6, and the new pivot of 6 falls on x again.
        rs.pivot = math::float2(static_cast<float>(entry->sprite->getPivotX()) - entry->x,
                                static_cast<float>(entry->sprite->getPivotY()) - entry->y);
        entry->sprite->draw(ctx, x + entry->x, y + entry->y, kAtPivot);
    }
}

math::float2 pivotOf(const game::Sprite* sprite) {
    return sprite ? math::float2(static_cast<float>(sprite->getPivotX()),
                                 static_cast<float>(sprite->getPivotY()))
                  : math::float2(0.f, 0.f);
}

/// A sprite or composite sprite by name, as the registry draws one by name: the
/// composite when there is one of that name, else the sheet sprite; neither draws
/// nothing and has the pivot (0, 0).
class NamedSprite {
public:
    // Looked up once, so repeated draws cost no further search. The pointers are borrowed from the
    // registry.
    NamedSprite(SpriteLookup& sprites, const std::string& name)
        : m_compo(sprites.findCompoSprite(name)),
          m_sprite(m_compo ? nullptr : sprites.getSprite(name)) {}

    math::float2 pivot() const {
        if (m_compo)
            return math::float2(static_cast<float>(m_compo->getPivotX()),
                                static_cast<float>(m_compo->getPivotY()));
        return pivotOf(m_sprite);
    }
    // Also 0 when no sprite was found; renderGravityVisuals tests this before it divides by the
    // height.
    int height() const {
        return m_compo ? m_compo->getHeight() : m_sprite ? m_sprite->getHeight() : 0;
    }
    void draw(gr::Context* ctx, float x, float y) const {
        if (m_compo)
            m_compo->draw(ctx, x, y, kAtPivot);
        else if (m_sprite)
            m_sprite->draw(ctx, x, y, kAtPivot);
    }

private:
    game::CompoSprite* m_compo;
    game::Sprite* m_sprite;
};

/// The sprite whose height spans a box gravity field's width.
constexpr const char* kBoxFieldSlice = "THEME_1_GRAVITY_SLICE_BOX_FADED";

constexpr const char* kDefaultUIFont = "FONT_BASIC_SPACE";

// 0xAARRGGBB of colour components in 0 to 1; an absent component is 1.
unsigned colourOf(const lua::LuaTable& colour) {
    // Converted toward zero, so 0.5 gives 127. Nothing is clamped or masked: a component above 1
    // spills into its neighbours when shifted.
    auto channel = [&](const char* key) {
        const float v = colour.isNumber(key) ? colour.getNumber(key) : 1.f;
        return lang::toUint32(lang::toInt32(static_cast<double>(v * 255.f)));
    };
    return channel("alpha") << 24 | channel("red") << 16 | channel("green") << 8 | channel("blue");
}

} // namespace

void registerDrawingNatives(GameLua& host) {
    host.addNatives(kDrawingNatives);
}

// UI text and boxes.

int GameLua::drawUIText(lua::LuaState* lua) {
    // Arguments are the item, an offset, then optionally a scale, an angle and an alpha. They are
    // read before the visibility test, and an invisible item leaves the render state as it was.
    lua::LuaTable item = lua->toTable(1);
    const float offsetX = lua->toNumber(2);
    const float offsetY = lua->toNumber(3);
    const int given = lua->top();
    float scaleX = 1.f;
    float scaleY = 1.f;
    // The scale counts only as a pair: a call with four arguments ignores the fourth.
    if (given >= 5) {
        scaleX = lua->toNumber(4);
        scaleY = lua->toNumber(5);
    }
    const float angle = given >= 6 ? lua->toNumber(6) : 0.f;
    const bool alphaGiven = given >= 7;
    const float alpha = alphaGiven ? lua->toNumber(7) : 1.f;
    if (!item.getBoolean("visible"))
        return 0;

    // The caller's scale multiplies the item's own, so 0.5 inside 0.5 draws at 0.25.
    const float c = scaleX * item.getNumber("scaleX");
    const float a = scaleY * item.getNumber("scaleY");
    m_resources->useFont(item.isString("font") ? item.getString("font") : kDefaultUIFont);
    gr::RenderState2D& state = m_context->getRenderState2D();
    const float x = offsetX + item.getNumber("x");
    const float y = offsetY + item.getNumber("y");

    // A clipped text is a list of items, each with its own draw function. They receive this item's
    // final position and scale as their offset and scale, so nesting adds up.
    if (item.isBoolean("clipped") && item.getBoolean("clipped")) {
        const lua::LuaTable lines = item.getTable("lines");
        // Set once for the lines together, as it is not among the arguments passed to them.
        // Afterwards it goes to 1, not back to an earlier value.
        if (alphaGiven)
            state.alpha = alpha;
        for (int i = 1; !lines.isNil(i); ++i) {
            // Puts the Lua stack back after each line, so a long list does not fill it up.
            lua::LuaStackRestore restore(lua);
            const lua::LuaTable line = lines.getTable(i);
            line.pushMember("draw");
            // The line itself is the first argument, as in a method call, which makes six with the
            // five numbers.
            lua::LuaState::pushTable(lua->getImpl(), &line);
            lua->pushNumber(x);
            lua->pushNumber(y);
            lua->pushNumber(c);
            lua->pushNumber(a);
            lua->pushNumber(angle);
            lua->call(6, 0);
        }
        if (alphaGiven)
            state.alpha = 1.f;
        return 0;
    }

    // The render state's scale multiplies positions as well, so it is divided out here: x = 100 at
    // scale 2 becomes 50 and lands on 100 again.
    float px = x / c;
    float py = y / a;
    // Rounded after the division, so the grid is that of the unscaled text: at scale 2 the text
    // moves in steps of two pixels.
    if (item.getBoolean("floorCoordinates")) {
        px = std::floor(px);
        py = std::floor(py);
    }
    const bool alphaSet = alphaGiven && alpha < 1.f;
    if (alphaSet)
        state.alpha = alpha;
    state.scale = math::float2(c, a);
    rotateSprite(state, angle);
    // Used only when both numbers are there; a single one is ignored.
    state.pivot =
        item.isNumber("rotationPivotX") && item.isNumber("rotationPivotY")
            ? math::float2(item.getNumber("rotationPivotX"), item.getNumber("rotationPivotY"))
            : math::float2(0.f, 0.f);
    // Starts at the top left, and the two names from the item are then applied in turn.
    game::Anchor anchor(game::Anchor::TOP, game::Anchor::LEFT);
    anchor.fromString(item.getString("hanchor").c_str());
    anchor.fromString(item.getString("vanchor").c_str());
    m_resources->drawString(item.getString("group"), item.getString("text"), px, py, anchor);
    if (alphaSet)
        state.alpha = 1.f;
    return 0;
}

// Wraps a text to maxWidth and returns nothing; the script finds the result in the clipped text
// table as widestLine and as lines counted from 1.
void GameLua::clipText(const std::string& group, const std::string& textId, float maxWidth) {
    const WrappedText wrapped =
        wrapText(m_resources->getString(group, textId), maxWidth, [&](const std::string& s) {
            // The width is asked for by UTF-16 units, not bytes. An accented letter takes two
            // bytes in UTF-8 but is one unit, so the byte length would reach past the end.
            const int units = static_cast<int>(lang::string::toUTF16string(s).size());
            return m_resources->getStringWidth(s, 0, units);
        });
    // A new table, so that no lines of an earlier, longer text remain.
    lua::LuaTable lines(getLuaState());
    for (size_t i = 0; i < wrapped.lines.size(); ++i)
        lines.setString(static_cast<int>(i) + 1, wrapped.lines[i]);
    m_clippedText.setNumber("widestLine", static_cast<float>(wrapped.widestLine));
    m_clippedText.setTable("lines", lines);
}

// Draws a frame around the area of w by h. Edges and corners lie outside that area; the middle is
// filled with a plain colour when argument 8 is a table, and with the stretched center sprite
// otherwise.
int GameLua::drawBox(lua::LuaState* lua) {
    const lua::LuaTable pieces = lua->toTable(1);
    const float x = lua->toNumber(2);
    const float y = lua->toNumber(3);
    const float w = lua->toNumber(4);
    const float h = lua->toNumber(5);
    const std::string hanchor = lua->toString(6);
    const std::string vanchor = lua->toString(7);
    const bool filled = lua->top() >= 8 && lua->isTable(8);

    // A piece that is missing gives an empty name, which has size 0 and draws nothing, so a box
    // may have any subset of its pieces.
    auto piece = [&](const char* key) {
        return pieces.isString(key) ? pieces.getString(key) : std::string();
    };
    const std::string topMiddle = piece("topMiddle");
    const std::string bottomMiddle = piece("bottomMiddle");
    const std::string left = piece("left");
    const std::string right = piece("right");
    auto spriteHeight = [&](const std::string& name) {
        return name.empty() ? 0.f : static_cast<float>(m_resources->getSpriteHeight(name));
    };
    auto spriteWidth = [&](const std::string& name) {
        return name.empty() ? 0.f : static_cast<float>(m_resources->getSpriteWidth(name));
    };
    const float topH = spriteHeight(topMiddle);
    const float leftW = spriteWidth(left);
    const float rightW = spriteWidth(right);
    const float bottomH = spriteHeight(bottomMiddle);
    // The anchor says which part of the area lies on (x, y): with w = 100, HCENTER shifts by -50
    // and RIGHT by -100. Other names give no shift, which puts the left edge on x.
    const float hOff = hanchor == "HCENTER" ? -w / 2.f : hanchor == "RIGHT" ? -w : 0.f;
    const float vOff = vanchor == "VCENTER" ? -h / 2.f : vanchor == "BOTTOM" ? -h : 0.f;
    // Skips a box that lies wholly below or above the screen, its edges included. There is no such
    // test to the left and right.
    if (std::floor(y - topH + vOff) > static_cast<float>(m_context->height()) ||
        std::floor(y + h + vOff + bottomH) < 0.f)
        return 0;

    using game::Anchor;
    const Anchor topLeftCorner(Anchor::TOP, Anchor::LEFT);
    auto f = [](float v) { return std::floor(v); };
    // Edges are stretched along the area and keep their sprite's own thickness. Position and size
    // are rounded down to whole pixels.
    auto stretched = [&](const std::string& name, float px, float py, float pw, float ph) {
        if (!name.empty())
            m_resources->drawSprite(name, f(px), f(py), f(pw), f(ph), topLeftCorner);
    };
    auto corner = [&](const char* key, float px, float py, Anchor anchor) {
        const std::string name = piece(key);
        if (!name.empty())
            m_resources->drawSprite(name, f(px), f(py), anchor);
    };
    stretched(topMiddle, x + hOff, y - topH + vOff, w, topH);
    stretched(bottomMiddle, x + hOff, y + h + vOff, w, bottomH);
    stretched(left, x - leftW + hOff, y + vOff, leftW, h);
    stretched(right, x + w + hOff, y + vOff, rightW, h);
    // Each corner sprite is anchored by its inner corner, so it keeps its natural size and grows
    // away from the area.
    corner("topLeft", x + hOff, y + vOff, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    corner("topRight", x + w + hOff, y + vOff, Anchor(Anchor::BOTTOM, Anchor::LEFT));
    corner("bottomLeft", x + hOff, y + h + vOff, Anchor(Anchor::TOP, Anchor::RIGHT));
    corner("bottomRight", x + w + hOff, y + h + vOff, Anchor(Anchor::TOP, Anchor::LEFT));

    if (filled) {
        const int x0 = lang::toInt32(static_cast<double>(f(x + hOff)));
        const int y0 = lang::toInt32(static_cast<double>(f(y + vOff)));
        const int x1 = lang::toInt32(static_cast<double>(f(x + w - 1.f + hOff)));
        const int y1 = lang::toInt32(static_cast<double>(f(y + h - 1.f + vOff)));
        // The fill is placed in plain screen pixels, so scale, rotation and translation go back to
        // their defaults first. They stay that way after the call.
        m_context->getRenderState2D() = gr::RenderState2D();
        m_context->fillRect2D(colourOf(lua->toTable(8)), x0, y0, x1 - x0, y1 - y0);
    } else {
        stretched(piece("center"), x + hOff, y + vOff, w, h);
    }
    return 0;
}

void GameLua::drawString3D(const std::string& group, const std::string& textId, float x, float y,
                           float z, float angle, float drawX, float drawY, float alpha) {
    // Draws what is queued while the flat projection still holds; otherwise it would come out in
    // perspective.
    m_context->flush();
    m_context->setPerspectiveProjection(-1.5f, 0.001f, 2000.f, -1.33f);
    math::float4x4 transform(1.f);
    transform.setTranslation(math::float3(x, y, z));
    // The angle tips the text about the x axis, toward or away from the viewer.
    transform.setRotation(math::float3(1.f, 0.f, 0.f), angle);
    gr::RenderState2D& state = m_context->getRenderState2D();
    state.alpha = alpha;
    state.untransformed = true;
    state.transform = transform;
    m_resources->drawString(group, textId, drawX, drawY,
                            game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
    // The text must reach the context before the state and projection are put back, or it would be
    // drawn flat.
    m_context->flush();
    state.untransformed = false;
    state.transform = math::float4x4(1.f);
    m_context->setOrthographicProjection();
}

// Draws the scene from back to front: the first particle pass, the batches by rising draw key, the
// predicted path, then the second particle pass. Within a key, objects are grouped by sheet. The
// foreground is drawn just before the batches of foregroundKey, even if that key has none; a key
// outside 0 to 169 leaves it out.
void GameLua::drawGame(int foregroundKey) {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float ws = m_worldScale;
    if (m_inGameParticlesEnabled && m_particles)
        m_particles->draw(m_context, true, true);
    bool trailsDrawn = false;
    const DrawBatches::Keys& keys = m_drawBatches.keys();
    const std::vector<RenderObjectData*>& records = drawRecords();
    size_t index = 0;
    for (int key = 0; key < kDrawKeys; ++key) {
        if (key == foregroundKey)
            drawForegroundNative();
        const auto entry = keys.find(key);
        if (entry == keys.end())
            continue;
        for (const auto& [sheet, names] : entry->second) {
            bool maskedUsed = false;
            for (const std::string& name : names) {
                // Set again for each object, because drawing the one before may have left its own
                // scale and translation behind.
                rs.translation = math::float2(-m_topLeftX, -m_topLeftY);
                rs.scale = math::float2(ws, ws);
                // The index counts names in the same order as drawRecords, so it must advance
                // before any continue. One skipped step would pair all later names with the wrong
                // records.
                RenderObjectData* found = records[index++];
                // A name without a cached record is looked up once more; at throws if the object
                // does not exist.
                RenderObjectData& record = found ? *found : *m_renderObjects.at(name);
                if (record.isKillingVolume || !record.visible)
                    continue;
                // The trails are drawn once a frame, just before the first visible projectile, so
                // they lie under it and over what came earlier.
                if (!trailsDrawn && (record.isProjectile || record.projectileLike)) {
                    rotateSprite(rs, 0.f);
                    drawTrajectories();
                    trailsDrawn = true;
                }
                if (record.isCompound) {
                    drawCompound(record);
                    continue;
                }
                if (record.isCompoSprite) {
                    rs.pivot = math::float2(static_cast<float>(record.compoSprite->getPivotX()),
                                            static_cast<float>(record.compoSprite->getPivotY()));
                } else {
                    if (!record.sprite) {
                        lang::Debug::printf("Sprite is missing for %s\n", record.name.c_str());
                        // What this group queued for its masked images is drawn now, so
                        // that nothing waits for a later frame.
                        if (maskedUsed)
                            renderMaskedImages();
                        lang::throwError(lua::LuaException(lang::Format("Sprite is missing!")));
                    }
                    rs.pivot = math::float2(
                        static_cast<float>(record.sprite->getPivotX()) + record.pivotOffsetX,
                        static_cast<float>(record.sprite->getPivotY()) + record.pivotOffsetY);
                }
                rotateSprite(rs, record.drawAngle + record.spriteAngle);
                if (record.textureImage && !record.isCompoSprite) {
                    // Translation and position are both divided by the object's scale, which the
                    // render state multiplies in again, so the scale changes the size and not the
                    // place. With scale 2, drawX = 10 and a left edge of 40, (100 - 20) * 2 gives
                    // 160, the same as 200 - 40.
                    rs.translation =
                        math::float2(-m_topLeftX / record.scaleX, -m_topLeftY / record.scaleY);
                    rs.scale = math::float2(record.scaleX * ws, record.scaleY * ws);
                    // Textured objects are only queued here and are drawn at the end of their
                    // sheet's group, so they lie over the plain sprites of that group.
                    maskedImageFor(record.textureName)
                        .add(record.drawX * kPixelsPerMetre / record.scaleX,
                             record.drawY * kPixelsPerMetre / record.scaleY, record.textureImage,
                             record.sprite, record.scaleX / record.textureScale,
                             record.scaleY / record.textureScale);
                    maskedUsed = true;
                } else {
                    drawCompoOrNormalSprite(record, false);
                }
                if (record.hasDecoration && record.decoration && record.decoration->amount >= 1)
                    drawDecorations(record);
            }
            // The last object may have left its own scale in the state, so the plain world scale
            // comes back before the queued images are drawn.
            rs.scale = math::float2(ws, ws);
            if (maskedUsed)
                renderMaskedImages();
        }
    }
    drawSimulationTrajectory();
    if (m_inGameParticlesEnabled && m_particles)
        m_particles->draw(m_context, true, false);
}

// Keeps the records of the names to draw, so that drawGame need not search the object map for each
// name in every frame. The list is rebuilt when either version has moved. Code that removes or
// replaces an object must therefore raise the object version, or the list would keep a dead
// pointer.
const std::vector<GameLua::RenderObjectData*>& GameLua::drawRecords() {
    if (m_drawRecordsBatchesVersion == m_drawBatches.version() &&
        m_drawRecordsObjectsVersion == m_renderObjectsVersion)
        return m_drawRecords;
    m_drawRecords.clear();
    const DrawBatches::Keys& keys = m_drawBatches.keys();
    // The same key range and nesting as in drawGame; the two must be changed together.
    for (auto entry = keys.lower_bound(0); entry != keys.end() && entry->first < kDrawKeys;
         ++entry) {
        for (const auto& [sheet, names] : entry->second) {
            for (const std::string& name : names) {
                const auto found = m_renderObjects.find(name);
                // A missing object still takes a place in the list, so that the positions keep
                // matching.
                m_drawRecords.push_back(found == m_renderObjects.end() ? nullptr : found->second);
            }
        }
    }
    m_drawRecordsBatchesVersion = m_drawBatches.version();
    m_drawRecordsObjectsVersion = m_renderObjectsVersion;
    return m_drawRecords;
}

// Draws an object made of several child sprites. The child arrays run in parallel: every offset
// needs an angle, a sprite slot and a composite slot at the same index.
void GameLua::drawCompound(RenderObjectData& record) {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float ws = m_worldScale;
    const b2Rot& rotation = record.body->GetTransform().q;
    const float s = rotation.s, c = rotation.c;
    for (size_t j = 0; j < record.childOffsets.size(); ++j) {
        rotateSprite(rs, record.drawAngle + record.childAngles[j]);
        const b2Vec2 offset = record.childOffsets[j];
        // The offset is given in the body's own axes and is turned with the body: at a quarter
        // turn, (1, 0) becomes (0, 1).
        const float cx = record.drawX + (c * offset.x - s * offset.y);
        const float cy = record.drawY + (s * offset.x + c * offset.y);
        game::Sprite* sprite = record.childSprites[j];
        game::CompoSprite* compo = record.childCompoSprites[j];
        // A sheet sprite goes before a composite when a child has both; a child with neither draws
        // nothing.
        if (sprite)
            rs.pivot = pivotOf(sprite);
        else if (compo)
            rs.pivot = math::float2(static_cast<float>(compo->getPivotX()),
                                    static_cast<float>(compo->getPivotY()));
        rs.scale = math::float2(record.scaleX * ws, record.scaleY * ws);
        rs.translation = math::float2(-m_topLeftX / record.scaleX, -m_topLeftY / record.scaleY);
        const float X = cx * kPixelsPerMetre / record.scaleX;
        const float Y = cy * kPixelsPerMetre / record.scaleY;
        if (sprite)
            sprite->draw(m_context, X, Y, kAtPivot);
        else if (compo)
            drawCompoParts(m_context, *compo, X, Y);
    }
}

// Draws the decoration sprite several times at the object's position, each copy turned further by
// angleIncrement degrees. Four copies at 90 degrees point in four directions, starting from the
// object's own angle.
void GameLua::drawDecorations(RenderObjectData& record) {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const DecorationData& d = *record.decoration;
    const float sx = record.scaleX * d.scale;
    const float sy = record.scaleY * d.scale;
    // An unknown decoration sprite draws nothing, at every copy.
    const NamedSprite sprite(*m_sprites, d.sprite);
    float angle = record.drawAngle;
    for (int i = 0; i < d.amount; ++i) {
        rs.pivot = sprite.pivot();
        rotateSprite(rs, angle);
        rs.translation = math::float2(-m_topLeftX / sx, -m_topLeftY / sy);
        rs.scale = math::float2(m_worldScale * sx, m_worldScale * sy);
        sprite.draw(m_context, record.drawX * kPixelsPerMetre / sx,
                    record.drawY * kPixelsPerMetre / sy);
        // fmod keeps the sign of its first argument, so a negative increment can leave a negative
        // angle; the added turn brings it back into 0 to 2 PI.
        angle = std::fmod(angle + lang::Math::PI * d.angleIncrement / 180.f, 2.f * lang::Math::PI);
        if (angle < 0.f)
            angle += 2.f * lang::Math::PI;
    }
}

// Draws the object's own sprite or composite. The caller sets the rotation beforehand, and for a
// sheet sprite the pivot too; a flipped object or one with a fixed angle overrides that rotation
// here.
void GameLua::drawCompoOrNormalSprite(RenderObjectData& record, bool unscaled) {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float ws = m_worldScale;
    const float sx = unscaled ? 1.f : record.scaleX;
    const float sy = unscaled ? 1.f : record.scaleY;
    float m = 1.f;
    if (record.flipped) {
        // Mirroring reverses the sense of a turn, so the angle is negated to keep the slope seen
        // on screen.
        rotateSprite(rs, -record.drawAngle);
        m = -1.f;
    }
    // Comes after the flip, so a fixed angle wins over the flipped one.
    if (record.fixedSpriteAngle)
        rotateSprite(rs, record.initialAngle);
    // For a mirrored sprite m is -1 in the scale, the translation and the position alike. The
    // signs cancel for the place, so only the picture is reversed.
    rs.scale = math::float2(m * ws * sx, ws * sy);
    rs.translation = math::float2(m * (record.pivotOffsetX - m_topLeftX) / sx,
                                  (record.pivotOffsetY - m_topLeftY) / sy);
    const float x = m * record.drawX * kPixelsPerMetre / sx;
    const float y = record.drawY * kPixelsPerMetre / sy;
    if (record.isCompoSprite) {
        if (record.compoSprite)
            drawCompoParts(m_context, *record.compoSprite, x, y);
    } else if (record.sprite) {
        record.sprite->draw(m_context, x, y, kAtPivot);
    }
}

// Gives the one masked image of a texture name, made on first use and kept in the map for later
// frames.
MaskedImage& GameLua::maskedImageFor(const std::string& texture) {
    lang::Ptr<MaskedImage>& image = m_maskedImages[texture];
    if (!image)
        image = new MaskedImage(m_context);
    return *image;
}

// Goes through the images of all textures, not just those the calling group has used.
void GameLua::renderMaskedImages() {
    for (auto& [texture, image] : m_maskedImages)
        image->render();
}

void GameLua::drawLayer(float) {}

// Packed as 0xRRGGBB with the top byte zero: 255, 128 and 0 give 0xFF8000.
void GameLua::setBGColor(float r, float g, float b) {
    m_bgColor = backgroundComponent(r) << 16 | backgroundComponent(g) << 8 | backgroundComponent(b);
}

// Returns three results to the script, each 0 to 255, which are the values after clamping and
// rounding and not those passed to setBGColor.
int GameLua::getBGColorLua(lua::LuaState* lua) {
    const uint32_t colour = static_cast<uint32_t>(m_bgColor);
    lua->pushNumber(static_cast<float>(colour >> 16 & 0xFF));
    lua->pushNumber(static_cast<float>(colour >> 8 & 0xFF));
    lua->pushNumber(static_cast<float>(colour & 0xFF));
    return 3;
}

// Colour components run from 0 to 1 here, while drawLine2D takes them from 0 to 255. Without keep,
// the render state is reset and stays so; with it, the rectangle follows the current transform.
void GameLua::drawRect(float r, float g, float b, float a, float x0, float y0, float x1, float y1,
                       bool keep) {
    if (!keep)
        m_context->setRenderState2D(gr::RenderState2D());
    // The size is converted from the difference of the corners, not from the converted corners:
    // from 0.6 to 2.4 gives a start of 0 and a width of 1.
    m_context->fillRect2D(
        colourWord(a * 255.f, r * 255.f, g * 255.f, b * 255.f),
        lang::toInt32(static_cast<double>(x0)), lang::toInt32(static_cast<double>(y0)),
        lang::toInt32(static_cast<double>(x1 - x0)), lang::toInt32(static_cast<double>(y1 - y0)));
}

// The colour is passed on unscaled, so its components are expected in 0 to 255.
void GameLua::drawLine2D(float x0, float y0, float x1, float y1, float width, float r, float g,
                         float b, float a) {
    m_context->drawLine2D(
        colourWord(a, r, g, b), lang::toInt32(static_cast<double>(x0)),
        lang::toInt32(static_cast<double>(y0)), lang::toInt32(static_cast<double>(x1)),
        lang::toInt32(static_cast<double>(y1)), lang::toInt32(static_cast<double>(width)));
}

void GameLua::drawRectLines(float x0, float y0, float x1, float y1, float width, float r, float g,
                            float b, float a) {
    drawLine2D(x0, y0, x1, y0, width, r, g, b, a);
    drawLine2D(x0, y0, x0, y1, width, r, g, b, a);
    drawLine2D(x0, y1, x1, y1, width, r, g, b, a);
    drawLine2D(x1, y0, x1, y1, width, r, g, b, a);
}

// Fills a rectangle with a sheet's texture. The offset contains the camera's corner, so the
// pattern moves with the world while the rectangle stays put in screen coordinates.
void GameLua::drawTexturedRect(const std::string& name, float x0, float y0, float x1, float y1,
                               bool) {
    m_context->setRenderState2D(gr::RenderState2D());
    game::Sprite* sprite = m_sprites->findSheetSprite(name);
    // An unknown name, or a sprite without a sheet or image, draws nothing.
    gr::Image* image = sprite && sprite->getSheet() ? sprite->getSheet()->getImage() : nullptr;
    if (!image)
        return;
    const gr::BaseTexture* texture = image->getTexture();
    m_context->texturizeRect2D(
        image,
        math::float4(static_cast<float>(texture->width()), static_cast<float>(texture->height()),
                     m_topLeftX - static_cast<float>(sprite->getPositionInSheetX()),
                     m_topLeftY - static_cast<float>(sprite->getPositionInSheetY())),
        lang::toInt32(static_cast<double>(x0)), lang::toInt32(static_cast<double>(y0)),
        lang::toInt32(static_cast<double>(x1 - x0)), lang::toInt32(static_cast<double>(y1 - y0)));
}

// The last four numbers are accepted from the script and not used, so the sprite keeps its own
// colours.
void GameLua::drawTexturedLine2D(const std::string& name, float x0, float y0, float x1, float y1,
                                 float width, float, float, float, float) {
    game::Sprite* sprite = m_sprites->getSprite(name);
    if (!sprite)
        return;
    math::float2 corners[4];
    // When no corners can be worked out for the line, nothing is drawn.
    if (!getLineCorners(
            m_context, corners, lang::toInt32(static_cast<double>(x0)),
            lang::toInt32(static_cast<double>(y0)), lang::toInt32(static_cast<double>(x1)),
            lang::toInt32(static_cast<double>(y1)), lang::toInt32(static_cast<double>(width))))
        return;
    sprite->draw(m_context, game::Transform(), corners, nullptr, nullptr);
}

// Draws a sheet sprite stretched into a band of the given width between two points.
void GameLua::drawRubberband(float x1, float y1, float x2, float y2, float width,
                             const std::string& name) {
    game::Sprite* sprite = m_sprites->findSheetSprite(name);
    gr::Image* image = sprite && sprite->getSheet() ? sprite->getSheet()->getImage() : nullptr;
    if (!image)
        return;
    const float imageW = static_cast<float>(image->width());
    const float imageH = static_cast<float>(image->height());
    const float x = static_cast<float>(sprite->getPositionInSheetX());
    const float y = static_cast<float>(sprite->getPositionInSheetY());
    // The sprite's part of the sheet as fractions of the image: x = 64 and a width of 32 in an
    // image 256 wide give 0.25 to 0.375.
    const float uLeft = x / imageW, uRight = (x + static_cast<float>(sprite->getWidth())) / imageW;
    const float vTop = y / imageH, vBottom = (y + static_cast<float>(sprite->getHeight())) / imageH;

    const float a = std::atan2(y2 - y1, x2 - x1);
    // Three quarters of a full turn, in radians, so b points at a right angle to the band.
    const float b = a + 4.712389f;
    const float half = width * 0.5f;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // p0 and p1 are one long side and p2 and p3 the other, mirrored about the middle line. From
    // (0, 0) to (10, 0) with width 4 they are (0, -2), (10, -2), (0, 2) and (10, 2).
    const math::float3 p0(x1 + std::cos(b) * half, y1 + std::sin(b) * half, 0.001f);
    const math::float3 p1(p0.x + std::cos(a) * length, p0.y + std::sin(a) * length, 0.001f);
    const math::float3 p2(2.f * x1 - p0.x, 2.f * y1 - p0.y, 0.001f);
    const math::float3 p3(p1.x + 2.f * (x1 - p0.x), p1.y + 2.f * (y1 - p0.y), 0.001f);
    const math::float3 positions[4] = {p0, p1, p2, p3};
    // Matches the order of the corners: the top of the sprite lies at the first point and its
    // bottom at the second, so its height is stretched along the band.
    const math::float2 uv[4] = {{uLeft, vTop}, {uLeft, vBottom}, {uRight, vTop}, {uRight, vBottom}};
    image->draw(m_context, positions, uv, nullptr, nullptr);
}

// Draws under the current scale and translation; an unknown name draws nothing.
void GameLua::drawCompoSpriteLua(const std::string& name, float x, float y) {
    if (game::CompoSprite* compo = m_sprites->findCompoSprite(name))
        drawCompoParts(m_context, *compo, x, y);
}

// Takes x and y in metres and draws at once, unlike drawGame, which queues a whole group first.
// Rotation and pivot are those already in the render state.
void GameLua::drawSelectedTexturizedObject(const std::string& spriteName,
                                           const std::string& textureName, float x, float y,
                                           float sx, float sy) {
    MaskedImage& masked = maskedImageFor(textureName);
    gr::RenderState2D& rs = m_context->getRenderState2D();
    rs.translation = math::float2(-m_topLeftX / sx, -m_topLeftY / sy);
    rs.scale = math::float2(sx * m_worldScale, sy * m_worldScale);
    gr::Image* image = m_sprites->sheetImage(textureName);
    game::Sprite* mask = m_sprites->getSprite(spriteName);
    // Both the texture's image and the mask sprite are needed; if either is missing, nothing is
    // added.
    if (image && mask)
        masked.add(x * kPixelsPerMetre / sx, y * kPixelsPerMetre / sy, image, mask, sx, sy);
    renderMaskedImages();
}

void GameLua::renderMaskedImage(const std::string&, int, int, int, int, int, int, int, int, float) {
    lang::throwError(lua::LuaException(lang::Format("Implementation is not complete")));
}

// Arguments are by position: translation, scale, angle, pivot, alpha. What is left out keeps its
// current value.
int GameLua::setRenderState(lua::LuaState* lua) {
    const int count = lua->top();
    if (count < 2 || count > 8)
        lang::throwError(lua::LuaException(lang::Format("count >= 2 && count <= 8")));
    gr::RenderState2D& rs = m_context->getRenderState2D();
    // A pair counts only when complete: with three arguments the third is ignored, and with six
    // the sixth.
    auto pair = [lua](int first) {
        return math::float2(lua->toNumber(first), lua->toNumber(first + 1));
    };
    rs.translation = pair(1);
    if (count >= 4)
        rs.scale = pair(3);
    if (count >= 5)
        rotateSprite(rs, lua->toNumber(5));
    if (count >= 7)
        rs.pivot = pair(6);
    if (count == 8)
        rs.alpha = lua->toNumber(8);
    return 0;
}

// Makes the texture's masked image ahead of time, so that the first draw finds it ready.
void GameLua::prepareMaskedImage(const std::string& sheet) {
    maskedImageFor(sheet);
}

// Draws the moving sprites of a gravity field around (x, y). A table that lacks one of the four
// entries tested below is passed over without an error.
int GameLua::renderGravityVisuals(lua::LuaState* lua) {
    const lua::LuaTable field = lua->toTable(1);
    const float x = lua->toNumber(2);
    const float y = lua->toNumber(3);
    const float scale = lua->toNumber(4);
    if (!field.isString("sensorType") || !field.isNumber("addVisualTimer") ||
        !field.isBoolean("active") || !field.isString("definition"))
        return 0;
    // The shape comes from the block's definition and not from the field's own sensorType; types
    // other than circle and box draw nothing.
    const std::string type =
        m_blockTable.getTable("blocks").getTable(field.getString("definition")).getString("type");
    gr::RenderState2D& rs = m_context->getRenderState2D();
    if (type == "circle") {
        // The size follows the radius: radius 10 at scale 1 gives 0.57, and an item with a scale
        // of 2 is then drawn at 1.14.
        const float k = static_cast<float>(
            static_cast<double>(3.f * field.getNumber("radius") * scale) * 0.019);
        const lua::LuaTable visuals = field.getTable("gravityVisuals");
        for (int i = 1; !visuals.isNil(i); ++i) {
            const lua::LuaTable item = visuals.getTable(i);
            const float s = k * item.getNumber("scale");
            // Divided by s because the render state multiplies the translation by its scale again.
            rs.translation = math::float2(x / s, y / s);
            rs.scale = math::float2(s, s);
            const NamedSprite sprite(*m_sprites, item.getString("sprite"));
            rs.pivot = sprite.pivot();
            const float ix = item.getNumber("x");
            const float iy = item.getNumber("y");
            // Eight copies 45 degrees apart: the four right angles, then the diagonals.
            for (const float start : {0.f, lang::Math::PI / 4.f}) {
                for (int j = 0; j < 4; ++j) {
                    rotateSprite(rs, start + static_cast<float>(j) * lang::Math::PI / 2.f);
                    sprite.draw(m_context, ix, iy);
                }
            }
        }
    } else if (type == "box") {
        const float w = field.getNumber("width");
        const float h = field.getNumber("height");
        const float a = field.getNumber("angle");
        const NamedSprite slice(*m_sprites, kBoxFieldSlice);
        // Without the slice sprite the field has no size to draw at; the render state
        // is left as it was rather than scaled without bound.
        if (slice.height() == 0)
            return 0;
        // Chosen so that the slice's height covers the field's width at 20 pixels per metre: a
        // width of 4 and a slice 40 pixels high give 2.
        const float k = 20.f * w / static_cast<float>(slice.height());
        const float s = scale * k;
        rs.translation = math::float2(x / s, y / s);
        rs.scale = math::float2(s, s);
        // The extra quarter turn lays the sprite's height across the field, along its width.
        rotateSprite(rs, static_cast<float>(static_cast<double>(a) +
                                            static_cast<double>(lang::Math::PI) / 2.0));
        // The slice's pivot serves for all sprites of the field, whatever sprite an item names.
        rs.pivot = slice.pivot();
        const lua::LuaTable visuals = field.getTable("gravityVisuals");
        const float sinA = std::sin(a);
        const float cosA = std::cos(a);
        for (int i = 1; !visuals.isNil(i); ++i) {
            const lua::LuaTable item = visuals.getTable(i);
            // Maps pos from 0 to 1 onto -1 to 1, so 0.5 is the middle of the field.
            const float q = 2.f * item.getNumber("pos") - 1.f;
            // 10 * h is half the field's height in pixels, and the division by k undoes the scale
            // set above. At angle 0, pos 1 puts the sprite half the height above the centre and
            // pos 0 as far below it.
            NamedSprite(*m_sprites, item.getString("sprite"))
                .draw(m_context, 10.f * h * sinA * q / k, -10.f * h * cosA * q / k);
        }
    }
    return 0;
}
