// The script face of themes: the colours and layers of the script's themes table, the
// theme sprites on the layers, and the layers' drawing.
#include "game/Resources.h"
#include "gr/Context.h"
#include "lang/Math.h"
#include "lang/Numeric.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/ThemeLayers.h"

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
    typedNative<&GameLua::setTheme>("setTheme"),
    rawNative<&GameLua::createThemeAnimation>("createThemeAnimation"),
};

using Layer = GameLua::ThemeLayerData;
using ThemeSprite = GameLua::ThemeSpriteData;

// Readers of a theme's tables: a value of another type counts as absent.
template <class Key>
float numberOr(const lua::LuaTable& table, Key key, float absent) {
    return table.isNumber(key) ? table.getNumber(key) : absent;
}
template <class Key>
std::string stringOr(const lua::LuaTable& table, Key key) {
    return table.isString(key) ? table.getString(key) : std::string();
}
bool booleanOr(const lua::LuaTable& table, const char* key, bool absent) {
    return table.isBoolean(key) ? table.getBoolean(key) : absent;
}

std::array<float, 3> colourOf(const lua::LuaTable& colour) {
    return {colour.getNumber("r"), colour.getNumber("g"), colour.getNumber("b")};
}

/// The sprite's size and pivot, kept in 16 bits as the theme stores them.
void measure(Layer& layer, const game::Resources& resources, bool withPivotY) {
    layer.width = static_cast<int16_t>(resources.getSpriteWidth(layer.sprite));
    layer.height = static_cast<int16_t>(resources.getSpriteHeight(layer.sprite));
    layer.pivotX = static_cast<int16_t>(resources.getSpritePivotX(layer.sprite));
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
    layer.scaleSpeed = numberOr(table, "scaleSpeed", 1.f);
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

/// The layers of list[1], list[2], ... up to the first entry that is no table.
template <class Read>
std::vector<Layer> layersOf(const lua::LuaTable& list, const game::Resources& resources,
                            Read read) {
    std::vector<Layer> layers;
    for (int i = 1; list.isTable(i); ++i)
        layers.push_back(read(list.getTable(i), resources));
    return layers;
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
    m_skyColor = sky;
    m_groundColor = ground;
    m_themeLayers = std::move(background);
    m_foregroundThemeLayers = std::move(foreground);
}

void GameLua::createThemeSprite(const std::string& name, const std::string& spriteName, float x,
                                float y, float scaleX, float scaleY, float angle, float layer,
                                float scaleSpeed, bool flip, float velX, float velY) {
    ThemeLayerData* target = themeLayer(layer);
    if (!target)
        return;
    ThemeSpriteData sprite;
    sprite.name = name;
    sprite.spriteName = spriteName;
    sprite.sprite = m_resources->getSprite(spriteName);
    sprite.startX = sprite.x = sprite.originX = x;
    sprite.startY = sprite.y = sprite.originY = y;
    sprite.scaleX = scaleX;
    sprite.scaleY = scaleY;
    sprite.angle = angle;
    sprite.scaleSpeed = scaleSpeed;
    sprite.flip = flip;
    sprite.velX = velX;
    sprite.velY = velY;
    target->sprites.push_back(std::move(sprite));
}

int GameLua::createThemeAnimation(lua::LuaState* lua) {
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
    for (const Field& f : kNumbers)
        sprite.*f.field = numberOr(table, f.key, sprite.*f.field);
    if (table.isNumber("animDelay")) {
        sprite.animDelay = sprite.delay = table.getNumber("animDelay");
        sprite.frame = 0;
    }
    sprite.delay = numberOr(table, "startingDelay", sprite.delay);
    sprite.name = stringOr(table, "name");
    if (table.isString("spriteName")) {
        sprite.spriteName = table.getString("spriteName");
        sprite.sprite = m_resources->getSprite(sprite.spriteName);
    }
    sprite.isAnimation = booleanOr(table, "isAnimation", false);
    sprite.bLoop = booleanOr(table, "bLoop", false);
    if (table.isTable("animation")) {
        const lua::LuaTable frames = table.getTable("animation");
        for (int i = 1; frames.isString(i); ++i)
            sprite.animation.push_back(frames.getString(i));
    }
    target->sprites.push_back(std::move(sprite));
    return 0;
}

void GameLua::removeThemeSprite(const std::string& name, float layer) {
    if (ThemeLayerData* target = themeLayer(layer)) {
        const auto found = findThemeSprite(*target, name);
        if (found != target->sprites.end())
            target->sprites.erase(found);
    }
}

void GameLua::modifyThemeSprite(const std::string& name, float x, float y, float scaleX,
                                float scaleY, float angle, float layer) {
    ThemeLayerData* target = themeLayer(layer);
    if (!target)
        return;
    const auto found = findThemeSprite(*target, name);
    if (found == target->sprites.end())
        return;
    found->x = x;
    found->y = y;
    found->scaleX = scaleX;
    found->scaleY = scaleY;
    found->angle = angle;
}

void GameLua::rotateThemeSprites(float dt) {
    constexpr float kTurn = 2.f * lang::Math::PI;
    for (std::vector<ThemeLayerData>* layers : {&m_themeLayers, &m_foregroundThemeLayers})
        for (ThemeLayerData& layer : *layers)
            for (ThemeSpriteData& sprite : layer.sprites) {
                sprite.angle = std::fmod(sprite.angle + sprite.spin * dt, kTurn);
                if (sprite.angle < 0.f)
                    sprite.angle += kTurn;
            }
}

void GameLua::setThemeSprite(const std::string& name, const std::string& spriteName, float layer) {
    ThemeLayerData* target = themeLayer(layer);
    if (!target)
        return;
    const auto found = findThemeSprite(*target, name);
    if (found == target->sprites.end())
        return;
    found->spriteName = spriteName;
    found->sprite = m_resources->getSprite(spriteName);
}

// A layer without theme sprites measures the offset on a screen 768 pixels high. Every
// layer's table is found before any layer moves.
void GameLua::setThemeOffsetY(const std::string& themeName, float offsetY) {
    const lua::LuaTable list = getTable("themes").getTable(themeName).getTable("bgLayers");
    std::vector<lua::LuaTable> tables;
    for (size_t i = 0; i < m_themeLayers.size(); ++i)
        tables.push_back(list.getTable(static_cast<int>(i) + 1));
    const float height = static_cast<float>(m_context->height());
    for (size_t i = 0; i < m_themeLayers.size(); ++i) {
        ThemeLayerData& layer = m_themeLayers[i];
        const float e = layer.sprites.empty() ? offsetY * 768.f / height : offsetY;
        layer.offsetY = e + numberOr(tables[i], "offsetY", 0.f);
    }
}
