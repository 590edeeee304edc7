// The script face of themes: the colours and layers of the script's themes table, the
// theme sprites on the layers, and the layers' drawing.
#include "game/Anchor.h"
#include "game/Resources.h"
#include "game/Sprite.h"
#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "lang/Math.h"
#include "lang/Numeric.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "natives/ColourWord.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/SpriteState.h"
#include "scene/ThemeLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// In the order the host registers them.
constexpr HostNative kThemeNatives[] = {
    typedNative<&GameLua::createThemeSprite>("createThemeSprite"),
    typedNative<&GameLua::removeThemeSprite>("removeThemeSprite"),
    typedNative<&GameLua::modifyThemeSprite>("modifyThemeSprite"),
    typedNative<&GameLua::rotateThemeSprites>("rotateThemeSprites"),
    typedNative<&GameLua::setThemeSprite>("setThemeSprite"),
    typedNative<&GameLua::setThemeOffsetY>("setThemeOffsetY"),
    typedNative<&GameLua::drawBackground>("drawBackgroundNative"),
    typedNative<&GameLua::setTheme>("setTheme"),
    typedNative<&GameLua::drawForegroundNative>("drawForegroundNative"),
    typedNative<&GameLua::drawForeground>("drawForeground"),
    rawNative<&GameLua::createThemeAnimation>("createThemeAnimation"),
};

using Layer = GameLua::ThemeLayerData;
using ThemeSprite = GameLua::ThemeSpriteData;

// Readers of a theme's tables: a value of another type counts as absent.
template <class Key>
float numberOr(const lua::LuaTable& table, Key key, float absent) {
    return table.isNumber(key) ? table.getNumber(key) : absent;
}
// The key may be a field name or an array position. An absent string comes back empty, which
// backgroundLayer() turns into noSprite.
template <class Key>
std::string stringOr(const lua::LuaTable& table, Key key) {
    return table.isString(key) ? table.getString(key) : std::string();
}
bool booleanOr(const lua::LuaTable& table, const char* key, bool absent) {
    return table.isBoolean(key) ? table.getBoolean(key) : absent;
}

// Reads the components without a fallback, so setTheme() must call it before it changes any
// member.
std::array<float, 3> colourOf(const lua::LuaTable& colour) {
    return {colour.getNumber("r"), colour.getNumber("g"), colour.getNumber("b")};
}

/// The sprite's size and pivot, kept in 16 bits as the theme stores them.
void measure(Layer& layer, const game::Resources& resources, bool withPivotY) {
    // layer.sprite has to be set before this runs, because each measurement is looked up by that
    // name. Values must stay within 32767 to survive the cast.
    layer.width = static_cast<int16_t>(resources.getSpriteWidth(layer.sprite));
    layer.height = static_cast<int16_t>(resources.getSpriteHeight(layer.sprite));
    layer.pivotX = static_cast<int16_t>(resources.getSpritePivotX(layer.sprite));
    // Only foreground layers need pivotY: drawForegroundNative() uses it to find the top of the
    // ground fill. Background drawing looks up the full pivot by name.
    if (withPivotY)
        layer.pivotY = static_cast<int16_t>(resources.getSpritePivotY(layer.sprite));
}

/// The keys both kinds of layer take.
void readCommonKeys(Layer& layer, const lua::LuaTable& table) {
    layer.bgLayer = booleanOr(table, "bgLayer", false);
    layer.verticalRepetition = booleanOr(table, "verticalRepetition", false);
    layer.horizontalRepetition = booleanOr(table, "horizontalRepetition", false);
    layer.velX = numberOr(table, "velX", 0.f);
    layer.velY = numberOr(table, "velY", 0.f);
    layer.posX = numberOr(table, "posX", 0.f);
    layer.posY = numberOr(table, "posY", 0.f);
    layer.offsetX = numberOr(table, "offsetX", 0.f);
    layer.offsetY = numberOr(table, "offsetY", 0.f);
    // A factor defaults to 1 and an offset to 0, so a table that leaves the keys out neither
    // scales nor moves its layer.
    layer.scaleSpeed = numberOr(table, "scaleSpeed", 1.f);
    // This one is read by position, even for background layers. In a foreground table it follows
    // name, sprite, parallaxSpeed and scale at positions 1 to 4.
    layer.autoScroll = numberOr(table, 5, 0.f);
}

Layer backgroundLayer(const lua::LuaTable& table, const game::Resources& resources) {
    Layer layer;
    layer.sprite = stringOr(table, "sprite");
    measure(layer, resources, false);
    layer.parallaxSpeed = numberOr(table, "parallaxSpeed", 1.f);
    layer.zDistance = numberOr(table, "zDistance", 0.f);
    layer.scale = numberOr(table, "scale", 1.f);
    readCommonKeys(layer, table);
    layer.angleMult = numberOr(table, "angleMult", 0.f);
    layer.xMult = numberOr(table, "xMult", 1.f);
    layer.yMult = numberOr(table, "yMult", 1.f);
    layer.noSprite = layer.sprite.empty();
    layer.bLoop = booleanOr(table, "bLoop", true);
    return layer;
}

// The main values are read by position and the rest by key. Fields that are not read here keep the
// initial values of the layer type.
Layer foregroundLayer(const lua::LuaTable& table, const game::Resources& resources) {
    Layer layer;
    layer.name = stringOr(table, 1);
    layer.sprite = stringOr(table, 2);
    measure(layer, resources, true);
    layer.parallaxSpeed = numberOr(table, 3, 1.f);
    layer.scale = numberOr(table, 4, 1.f);
    readCommonKeys(layer, table);
    return layer;
}

/// The first sprite of the name on the layer, or null; null for no layer too.
ThemeSprite* firstSpriteNamed(Layer* layer, const std::string& name) {
    if (!layer)
        return nullptr;
    const auto found = findThemeSprite(*layer, name);
    // The pointer leads into the layer's vector, so it must not be kept across a call that adds or
    // removes sprites.
    return found == layer->sprites.end() ? nullptr : &*found;
}

/// The layers of list[1], list[2], ... up to the first entry that is no table.
template <class Read>
std::vector<Layer> layersOf(const lua::LuaTable& list, const game::Resources& resources,
                            Read read) {
    std::vector<Layer> layers;
    // Lua counts from 1 and the vector from 0, so list[1] becomes layer 0. A gap ends the list:
    // with entries 1, 2 and 4, only two layers are read.
    for (int i = 1; list.isTable(i); ++i)
        layers.push_back(read(list.getTable(i), resources));
    return layers;
}

const game::Anchor kAtPivot(game::Anchor::VPIVOT, game::Anchor::HPIVOT);

/// The most copies one repeating layer draws in one drawing.
constexpr int kMaxLayerCopies = 1 << 16;

/// Calls draw(x) for x = from, from + step, ... while x < to. The loop always ends: a
/// step that does not advance x gives at most the first copy, bounds that are not
/// finite give none, and no layer draws more than kMaxLayerCopies copies.
template <class Draw>
void forEachCopy(float from, float step, float to, Draw draw) {
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    const bool advances = step > 0.f && std::isfinite(step);
    int copies = 0;
    // The upper bound is excluded: from -10 with step 4 to 3, the copies stand at -10, -6, -2 and
    // 2.
    for (float x = from; x < to && copies < kMaxLayerCopies; x += step, ++copies) {
        draw(x);
        // Catches a step that is positive but too small for the float at x. Near 1e9 neighbouring
        // floats lie 64 apart, so adding 1 gives x again.
        if (!advances || x + step <= x)
            break;
    }
}

/// The remainder of value over period in double precision, keeping the sign of value;
/// a period of 0 (a layer without a sprite size) or none leaves value whole.
double remainderOf(double value, double period) {
    // For example, -7 over 3 gives -1. An infinite period, as from dividing a size by a zDistance
    // of 0, also leaves a finite value whole, because fmod does.
    return period != 0.0 && !std::isnan(period) ? std::fmod(value, period) : value;
}

/// The colour word of the components, opaque.
uint32_t opaqueColour(const std::array<float, 3>& c) {
    return colourWord(255.f, c[0] / 255.f * 255.f, c[1] / 255.f * 255.f, c[2] / 255.f * 255.f);
}

math::float2 spritePivot(const game::Resources& resources, const std::string& name) {
    return math::float2(static_cast<float>(resources.getSpritePivotX(name)),
                        static_cast<float>(resources.getSpritePivotY(name)));
}

} // namespace

void registerThemeNatives(GameLua& host) {
    host.addNatives(kThemeNatives);
}

// Everything is read before anything changes, so a theme with a damaged entry leaves
// the one before in place.
void GameLua::setTheme(const std::string& name) {
    const lua::LuaTable theme = getTable("themes").getTable(name);
    const std::array<float, 3> sky = colourOf(theme.getTable("skyColor"));
    const std::array<float, 3> ground = colourOf(theme.getTable("groundColor"));
    std::vector<ThemeLayerData> background =
        layersOf(theme.getTable("bgLayers"), *m_resources, backgroundLayer);
    std::vector<ThemeLayerData> foreground =
        layersOf(theme.getTable("fgLayers"), *m_resources, foregroundLayer);
    // Replacing the vectors drops the theme sprites and scroll positions of the old layers and
    // ends the life of pointers into them. The starting camera is kept.
    m_skyColor = sky;
    m_groundColor = ground;
    m_themeLayers = std::move(background);
    m_foregroundThemeLayers = std::move(foreground);
}

void GameLua::createThemeSprite(const std::string& name, const std::string& spriteName, float x,
                                float y, float scaleX, float scaleY, float angle, float layer,
                                float scaleSpeed, bool flip, float velX, float velY) {
    // A layer number that themeLayer() does not resolve creates nothing, and the script is not
    // told.
    ThemeLayerData* target = themeLayer(layer);
    if (!target)
        return;
    ThemeSpriteData sprite;
    sprite.name = name;
    sprite.spriteName = spriteName;
    sprite.sprite = m_resources->getSprite(spriteName);
    // x and y are the current place, while startX and startY remember where the sprite began.
    // Background drawing measures its wrapping from the start values, so they must be set along
    // with x and y.
    sprite.startX = sprite.x = sprite.originX = x;
    sprite.startY = sprite.y = sprite.originY = y;
    sprite.scaleX = scaleX;
    sprite.scaleY = scaleY;
    sprite.angle = angle;
    sprite.scaleSpeed = scaleSpeed;
    sprite.flip = flip;
    sprite.velX = velX;
    sprite.velY = velY;
    // Names are not checked for duplicates. The lookups by name reach the first match, so a second
    // sprite of the same name stays out of their reach until the first is removed.
    target->sprites.push_back(std::move(sprite));
}

int GameLua::createThemeAnimation(lua::LuaState* lua) {
    // The description table is the topmost argument. The returned 0 is the number of results left
    // for Lua, not a status, so failure and success look alike to the script.
    const int top = lua->top();
    if (top < 1 || !lua->isTable(top))
        return 0;
    const lua::LuaTable table = lua->toTable(top);
    // Without a number for its layer the sprite has nowhere to go.
    ThemeLayerData* target =
        table.isNumber("layer") ? themeLayer(table.getNumber("layer")) : nullptr;
    if (!target)
        return 0;
    ThemeSpriteData sprite;
    // Each coordinate is optional by itself. A missing one leaves its three copies at their
    // initial value.
    if (table.isNumber("x"))
        sprite.startX = sprite.x = sprite.originX = table.getNumber("x");
    if (table.isNumber("y"))
        sprite.startY = sprite.y = sprite.originY = table.getNumber("y");
    struct Field {
        const char* key;
        float ThemeSpriteData::*field;
    };
    static constexpr Field kNumbers[] = {
        {"scaleX", &ThemeSpriteData::scaleX},
        {"scaleY", &ThemeSpriteData::scaleY},
        {"angle", &ThemeSpriteData::angle},
        {"velX", &ThemeSpriteData::velX},
        {"velY", &ThemeSpriteData::velY},
        {"scaleSpeed", &ThemeSpriteData::scaleSpeed},
        {"startAnimTimer", &ThemeSpriteData::startAnimTimer},
    };
    // The sprite's present value serves as the fallback, so a missing key keeps the initial value
    // of the sprite type. A new numeric key needs just one more row in the table.
    for (const Field& f : kNumbers)
        sprite.*f.field = numberOr(table, f.key, sprite.*f.field);
    if (table.isNumber("animDelay")) {
        sprite.animDelay = sprite.delay = table.getNumber("animDelay");
        sprite.frame = 0;
    }
    // Must follow animDelay, which sets both delays. With animDelay 0.1 and startingDelay 2, delay
    // becomes 2 while animDelay stays 0.1.
    sprite.delay = numberOr(table, "startingDelay", sprite.delay);
    sprite.name = stringOr(table, "name");
    if (table.isString("spriteName")) {
        sprite.spriteName = table.getString("spriteName");
        sprite.sprite = m_resources->getSprite(sprite.spriteName);
    }
    // Besides marking the sprite, this exempts it from the position wrapping in
    // drawBackgroundLayer().
    sprite.isAnimation = booleanOr(table, "isAnimation", false);
    sprite.bLoop = booleanOr(table, "bLoop", false);
    if (table.isTable("animation")) {
        const lua::LuaTable frames = table.getTable("animation");
        // Frames are read up to the first entry that is not a string, so a gap cuts the animation
        // short.
        for (int i = 1; frames.isString(i); ++i)
            sprite.animation.push_back(frames.getString(i));
    }
    target->sprites.push_back(std::move(sprite));
    return 0;
}

void GameLua::removeThemeSprite(const std::string& name, float layer) {
    if (ThemeLayerData* target = themeLayer(layer)) {
        // Removes one sprite per call, the first of that name. Later sprites in the layer move up
        // one place, which keeps their drawing order.
        const auto found = findThemeSprite(*target, name);
        if (found != target->sprites.end())
            target->sprites.erase(found);
    }
}

void GameLua::modifyThemeSprite(const std::string& name, float x, float y, float scaleX,
                                float scaleY, float angle, float layer) {
    if (ThemeSpriteData* sprite = firstSpriteNamed(themeLayer(layer), name)) {
        // The start position stays as it was, so wrapping is still measured from where the sprite
        // was created. The angle is replaced, and rotateThemeSprites() turns on from the new one.
        sprite->x = x;
        sprite->y = y;
        sprite->scaleX = scaleX;
        sprite->scaleY = scaleY;
        sprite->angle = angle;
    }
}

void GameLua::rotateThemeSprites(float dt) {
    constexpr float kTurn = 2.f * lang::Math::PI;
    for (std::vector<ThemeLayerData>* layers : {&m_themeLayers, &m_foregroundThemeLayers})
        for (ThemeLayerData& layer : *layers)
            for (ThemeSpriteData& sprite : layer.sprites) {
                // Angles are in radians and brought back within one turn. fmod keeps the sign, so
                // a backward turn needs the addition below: angle 0.1 with spin -1 and dt 0.5
                // gives -0.4, then about 5.883.
                sprite.angle = std::fmod(sprite.angle + sprite.spin * dt, kTurn);
                if (sprite.angle < 0.f)
                    sprite.angle += kTurn;
            }
}

void GameLua::setThemeSprite(const std::string& name, const std::string& spriteName, float layer) {
    if (ThemeSpriteData* sprite = firstSpriteNamed(themeLayer(layer), name)) {
        // Name and pointer must change together: drawing goes by the name, while the background
        // takes the pivot from the pointer and skips the sprite if it is null.
        sprite->spriteName = spriteName;
        sprite->sprite = m_resources->getSprite(spriteName);
    }
}

// A layer without theme sprites measures the offset on a screen 768 pixels high. Every
// layer's table is found before any layer moves.
void GameLua::setThemeOffsetY(const std::string& themeName, float offsetY) {
    const lua::LuaTable list = getTable("themes").getTable(themeName).getTable("bgLayers");
    std::vector<lua::LuaTable> tables;
    // Pairs layer i with bgLayers[i + 1], so the theme named should be the one setTheme() loaded.
    // Otherwise the offsets come from another theme's layers.
    for (size_t i = 0; i < m_themeLayers.size(); ++i)
        tables.push_back(list.getTable(static_cast<int>(i) + 1));
    const float height = static_cast<float>(m_context->height());
    for (size_t i = 0; i < m_themeLayers.size(); ++i) {
        ThemeLayerData& layer = m_themeLayers[i];
        // On a screen 384 pixels high, an offset of 10 becomes 20 for a layer without theme
        // sprites and stays 10 for one with them.
        const float e = layer.sprites.empty() ? offsetY * 768.f / height : offsetY;
        // The theme's own offset is read afresh and the result assigned, not added, so repeated
        // calls do not pile up.
        layer.offsetY = e + numberOr(tables[i], "offsetY", 0.f);
    }
}

// Drawing the layers.

void GameLua::latchStartingCamera(float screenX, float screenY) {
    // The first drawing after the flag is cleared fixes the reference point for camera movement
    // and zoom. Later drawings measure against it and must not move it.
    if (m_startingCameraValue)
        return;
    // The height ratio has a flag of its own, so latching a new starting camera does not measure
    // the screen height again.
    if (!m_cameraInitialised) {
        m_referenceHeightRatio = static_cast<float>(m_context->height()) / 768.f;
        m_cameraInitialised = true;
    }
    m_startScreenX = screenX;
    m_startScreenY = screenY;
    m_startWorldScale = m_worldScale;
    m_startingCameraValue = true;
}

void GameLua::drawBackground(float layer) {
    setBGColor(m_skyColor[0], m_skyColor[1], m_skyColor[2]);
    // A negative number draws the whole list in order, later layers over earlier ones. Otherwise
    // the number is an index from 0, and one past the end sets just the background colour.
    if (layer < 0.f) {
        for (ThemeLayerData& each : m_themeLayers)
            drawBackgroundLayer(each);
        return;
    }
    const int index = lang::toInt32(static_cast<double>(layer));
    if (index < static_cast<int>(m_themeLayers.size()))
        drawBackgroundLayer(m_themeLayers[static_cast<size_t>(index)]);
}

// Drawing also advances the layer: it changes scroll, angle, posX and the places of theme sprites.
// Drawing a layer twice in a frame therefore moves its scroll twice.
void GameLua::drawBackgroundLayer(ThemeLayerData& L) {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float W = static_cast<float>(m_context->width());
    const float H = static_cast<float>(m_context->height());
    const float ps = m_physicsSimulationScale;
    const float sprW = L.noSprite ? 1024.f / L.scale : static_cast<float>(L.width);
    const float sprH = L.noSprite ? 1024.f / L.scale : static_cast<float>(L.height);
    L.scroll += L.autoScroll;
    if (L.scroll != 0.f)
        L.scroll = static_cast<float>(remainderOf(
            static_cast<double>(L.scroll), static_cast<double>(sprW * L.scale / L.zDistance)));

    const lua::LuaTable screen = getTable("screen");
    const float screenX = screen.getNumber("x");
    const float screenY = screen.getNumber("y");
    // Has to come before the differences and effScale below, which use the values it latches. In
    // the drawing that latches them, dX and dY are 0.
    latchStartingCamera(screenX, screenY);
    const float wr = W * (1.f / 1024.f);
    const float hr = H / 768.f;
    // The larger ratio wins. At 2048 by 768 a layer that does not loop gets max(2, 1), twice its
    // scale. A looping one ignores the width, since its copies fill it, and uses the latched
    // height ratio.
    const float effScale = L.scale * std::max(L.bLoop ? m_referenceHeightRatio : wr, hr);
    const float dX = (screenX - m_startScreenX) * L.zDistance;
    const float dY = (screenY - m_startScreenY) * L.zDistance;
    L.angle = dX * 0.05f * L.angleMult;
    // The extra zoom from depth and camera. Starting at world scale 1, now at 1.25, with zDistance
    // 0.5 and scaleSpeed 1, it is 0.75.
    const float lz = (m_worldScale - m_startWorldScale + L.zDistance) * L.scaleSpeed;
    const float width = static_cast<float>(L.width);
    // Keeps posX from running ever further left. Sixteen widths is a whole number of copies, so a
    // looping layer does not visibly jump: with width 100, -1601 becomes -1.
    if (L.posX < -16.f * width)
        L.posX += 16.f * width;
    const float S = effScale + lz;
    // A, B and C are twice the intended distance, as the translations below halve them. With
    // effScale 1, lz 0.5, posX 0 and sprW 100, S is 1.5 and A is -200.
    const float A = 2.f * L.posX * S - (effScale + 2.f * lz) * sprW;
    const float B = sprH * (effScale + 2.f * lz) + 2.f * L.posY * S;
    const float C = -sprW * effScale;
    const math::float2 pivot = spritePivot(*m_resources, L.sprite);

    auto drawThemeSprites = [&] {
        for (ThemeSpriteData& T : L.sprites) {
            if (!T.isAnimation) {
                if (L.bLoop) {
                    // The division by ps brings the limit into the units of T.x, which drawing
                    // multiplies by ps. With m_cameraLimits 1, wr 1 and ps 10, R is 2, and a
                    // sprite moving right at 2.1 goes back to 0.1.
                    const float R = 10.f * (m_cameraLimits + wr) / ps;
                    if (T.x > R || T.x < -R)
                        T.x += T.velX > 0.f ? -R : R;
                } else {
                    const float lim = 20.f * m_cameraLimits / ps;
                    if (T.x > lim)
                        T.x = T.velX > 0.f ? T.startX - lim : T.x + 4.f * lim;
                    else if (T.x < -lim)
                        T.x += T.velX > 0.f ? -4.f * lim : 4.f * lim;
                }
                // A sprite more than four screen heights from its start returns close to it. With
                // H 768 and ps 20 the distance is 153.6 units.
                if (std::fabs(T.startY - T.y) > 4.f * H / ps)
                    T.y = T.velY <= 100.f ? T.startY + 10.f : T.startY - 10.f;
            }
            // Comes after the wrapping, so a sprite without a picture still keeps its place up to
            // date.
            if (!T.sprite)
                continue;
            rs.pivot = math::float2(static_cast<float>(T.sprite->getPivotX()),
                                    static_cast<float>(T.sprite->getPivotY()));
            rotateSprite(rs, L.angle + T.angle);
            float sX = T.scaleX * effScale + lz;
            float sY = T.scaleY * effScale + lz;
            // On a screen under 1024 wide or 600 high, looping layers take both scales from
            // scaleX, and the extra zoom shrinks with the width.
            if (L.bLoop && !(W >= 1024.f && H >= 600.f))
                sX = sY = T.scaleX * effScale + lz * wr;
            rs.scale = math::float2(sX, sY);
            // Doubled because the translation halves it. Only looping layers pass the offset on to
            // their theme sprites.
            const float e = L.bLoop ? 2.f * L.offsetY : 0.f;
            rs.translation = math::float2(0.5f * (C - dX * L.xMult) / sX,
                                          0.5f * (sprH * effScale + e - dY * L.yMult) / sY);
            const float f = T.flip ? -1.f : 1.f;
            m_resources->drawSprite(T.spriteName, f * T.x * ps / sX, T.y * ps / sY, kAtPivot);
        }
    };
    auto drawCopy = [&](float a) {
        // Pivot, rotation, scale and translation are all set for each copy, because
        // drawThemeSprites() may have changed them since the last one.
        rs.pivot = pivot;
        rotateSprite(rs, L.angle);
        rs.scale = math::float2(S, S);
        rs.translation = math::float2(0.5f * (a - dX * L.xMult) / S, 0.5f * (B - dY * L.yMult) / S);
        m_resources->drawSprite(L.sprite, L.offsetX * wr / S, L.offsetY * hr / S, kAtPivot);
    };

    if (!L.bLoop) {
        drawCopy(A);
        drawThemeSprites();
        return;
    }
    // Halved and divided by S in drawCopy(), this step is exactly sprW, so copies join edge to
    // edge.
    const float step = 2.f * sprW * S;
    const float end = W / (L.scale * m_worldScale) + static_cast<float>(L.pivotX) + 8.f * sprW * S;
    bool first = true;
    // Starts four copies left of A. With sprW 100, S 1, A -100, pivotX 50, W 1024 and both scales
    // 1, x runs from -900 in steps of 200 to below 1874, which is 14 copies.
    forEachCopy(A - 8.f * sprW * S, step, end, [&](float x) {
        drawCopy(x);
        // Theme sprites are drawn once per layer, after the first copy, so later copies cover them
        // where they overlap.
        if (first)
            drawThemeSprites();
        first = false;
    });
}

void GameLua::drawForegroundNative() {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    if (m_foregroundThemeLayers.empty())
        return;
    const float W = static_cast<float>(m_context->width());
    const float ps = m_physicsSimulationScale;
    const float ws = m_worldScale;

    const ThemeLayerData& ground = m_foregroundThemeLayers.front();
    // Clears scale, rotation and translation left by earlier drawing, because the fill below is
    // given in screen pixels.
    rs = gr::RenderState2D();
    // The ground colour starts at the lower edge of the first layer's sprite. With height 200,
    // pivotY 50, both scales 1 and m_topLeftY -400, top is 550, and the fill reaches one pixel
    // past the screen's bottom.
    const int top = lang::toInt32(static_cast<double>(
        ws * (static_cast<float>(ground.height - ground.pivotY) * ground.scale - m_topLeftY)));
    m_context->fillRect2D(opaqueColour(m_groundColor), 0, top, m_context->width(),
                          m_context->height() + 1 - top);

    for (ThemeLayerData& L : m_foregroundThemeLayers) {
        const double span = static_cast<double>(L.width) * static_cast<double>(L.scale);
        rs.scale = math::float2(ws * L.scale, ws * L.scale);
        L.scroll += L.autoScroll;
        if (L.scroll != 0.f)
            L.scroll = static_cast<float>(remainderOf(static_cast<double>(L.scroll),
                                                      span / static_cast<double>(L.parallaxSpeed)));
        const double m = remainderOf(static_cast<double>(m_topLeftX + L.scroll) *
                                         static_cast<double>(L.parallaxSpeed),
                                     span);
        // The extra span puts the first tile at or left of the view's edge even when m is
        // negative. With span 200 and scale 2, m of 50 gives -125 and m of -150 gives -25.
        const double s = -(span + m) / static_cast<double>(L.scale);
        const int x0 = lang::toInt32(s);
        // Tiles stand at whole positions and the translation carries the remaining fraction, so
        // the sum is still s and scrolling stays smooth.
        rs.translation = math::float2(static_cast<float>(s - x0), -m_topLeftY / L.scale);
        // The tiles stand upright whatever the theme sprites of the layer before turned.
        rotateSprite(rs, 0.f);
        forEachCopy(static_cast<float>(x0), static_cast<float>(L.width),
                    W / (L.scale * ws) + static_cast<float>(L.pivotX),
                    [&](float x) { m_resources->drawSprite(L.sprite, x, 0.f, kAtPivot); });

        rs.scale = math::float2(ws, ws);
        for (const ThemeSpriteData& T : L.sprites) {
            const float f = T.flip ? -1.f : 1.f;
            rs.scale = math::float2(f * ws * T.scaleX, ws * T.scaleY);
            // Scale and flip cancel out of the position: it comes to ws * (T.x * ps - m_topLeftX *
            // parallaxSpeed) on screen. They change the picture, not where it stands.
            rs.translation =
                math::float2(-m_topLeftX * f * L.parallaxSpeed / T.scaleX, -m_topLeftY / T.scaleY);
            rs.pivot = spritePivot(*m_resources, T.spriteName);
            rotateSprite(rs, f * T.angle);
            m_resources->drawSprite(T.spriteName, f * T.x * ps / T.scaleX, T.y * ps / T.scaleY,
                                    kAtPivot);
        }
    }
}

// Needs the start values from latchStartingCamera(), which it does not call itself, so a
// background layer has to be drawn first. It advances scroll just as drawForegroundNative() does,
// so using both in a frame scrolls twice.
void GameLua::drawForeground() {
    gr::RenderState2D& rs = m_context->getRenderState2D();
    const float W = static_cast<float>(m_context->width());
    const float H = static_cast<float>(m_context->height());
    const float ps = m_physicsSimulationScale;
    rs.translation = math::float2(-m_topLeftX, -m_topLeftY);
    rotateSprite(rs, 0.f);

    for (ThemeLayerData& L : m_foregroundThemeLayers) {
        const float w = static_cast<float>(L.width);
        const float h = static_cast<float>(L.height);
        const float z = L.zDistance;
        L.scroll += L.autoScroll;
        if (L.scroll != 0.f)
            L.scroll = static_cast<float>(
                remainderOf(static_cast<double>(L.scroll), static_cast<double>(w * L.scale / z)));
        const double mX = remainderOf(static_cast<double>((m_topLeftX + L.scroll) * z),
                                      static_cast<double>(w * L.scale));
        const double mY = remainderOf(static_cast<double>((m_topLeftY + L.scroll) * z),
                                      static_cast<double>(h * L.scale));
        const lua::LuaTable screen = getTable("screen");
        const float dsx = screen.getNumber("x") - m_startScreenX;
        const float dsy = screen.getNumber("y") - m_startScreenY;
        const float dws = m_worldScale - m_startWorldScale;
        const double xs = -(static_cast<double>(w * L.scale) + mX) / static_cast<double>(L.scale);
        const float xEnd = W / (L.scale * m_worldScale) + static_cast<float>(L.pivotX);
        const float frac = static_cast<float>(xs - lang::toInt32(xs));
        auto drawThemeSprites = [&](float x) {
            for (const ThemeSpriteData& T : L.sprites) {
                const float f = T.flip ? -1.f : 1.f;
                m_resources->drawSprite(T.spriteName, x + f * T.x * ps, T.y * ps, kAtPivot);
            }
        };

        // A layer of this kind is drawn once, without tiling, and moves with the camera's distance
        // from its start. The continue skips the repetition below.
        if (L.bgLayer) {
            const float Sb = L.scale + dws + 0.25f;
            rs.scale = math::float2(Sb, Sb);
            rs.translation = math::float2(0.5f * (w - dsx * z) / Sb, 0.5f * (h - dsy * z) / Sb);
            m_resources->drawSprite(L.sprite, 0.f, 0.f, kAtPivot);
            drawThemeSprites(0.f);
            continue;
        }
        rotateSprite(rs, 0.f);
        // Here offsetX is a share of the screen width: 0.5 on a 1024 wide screen is 512.
        // Background layers take it in pixels of a 1024 wide screen instead.
        const float left = frac + L.posX + L.offsetX * W;
        if (!L.verticalRepetition) {
            // Follows the change in world scale, not the scale itself. With dws 0.5 and scaleSpeed
            // 0.5 the zoom is 1.25.
            const float zoom = 1.f + dws * L.scaleSpeed;
            rs.scale = math::float2(L.scale * zoom, L.scale * zoom);
            rs.translation = math::float2(left, (h / 2.f + L.posY + L.offsetY * H) / zoom);
        } else {
            rs.scale = math::float2(L.scale * m_worldScale, L.scale * m_worldScale);
            rs.translation = math::float2(
                left, static_cast<float>(mY - static_cast<double>(m_topLeftY)) / L.scale + L.posY +
                          L.offsetY * H);
        }
        // Without a sprite size the tile step would be 0 and give a single copy. The layer's theme
        // sprites are repeated every 512 units instead.
        if (h < 1.f || w < 1.f) {
            forEachCopy(static_cast<float>((-512.0 * static_cast<double>(L.scale) - mX) /
                                           static_cast<double>(L.scale)),
                        512.f, xEnd - L.posX + 512.f, [&](float x) { drawThemeSprites(x); });
            continue;
        }
        forEachCopy(static_cast<float>(lang::toInt32(xs)), w, xEnd - L.posX + w, [&](float x) {
            const float at = x;
            if (!L.verticalRepetition) {
                m_resources->drawSprite(L.sprite, at, 0.f, kAtPivot);
                drawThemeSprites(at);
                return;
            }
            // Stacks the tiles of this column, with y negated: the first stands at h, the next at
            // 0, then -h. Theme sprites are not drawn in this mode.
            forEachCopy(-h, h, -m_topLeftY - L.posY,
                        [&](float y) { m_resources->drawSprite(L.sprite, at, -y, kAtPivot); });
        });
    }
}
