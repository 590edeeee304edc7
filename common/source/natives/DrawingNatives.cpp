// The script face of drawing the scene, primitives and UI.
#include "game/Anchor.h"
#include "game/Resources.h"
#include "gr/Context.h"
#include "gr/RenderState2D.h"
#include "lang/Numeric.h"
#include "lang/String.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "lua/LuaTable.h"
#include "math/float3.h"
#include "math/float4x4.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "scene/TextWrap.h"

#include <array>
#include <cmath>
#include <string>

namespace {

// In the order the host registers them.
constexpr std::array kDrawingNatives{
    rawNative<&GameLua::drawUIText>("drawUITextNative"),
    typedNative<&GameLua::drawString3D>("drawString3D"),
    typedNative<&GameLua::clipText>("clipText"),
    rawNative<&GameLua::drawBox>("drawBoxNative"),
};

constexpr const char* kDefaultUIFont = "FONT_BASIC_SPACE";

void setAngle(gr::RenderState2D& state, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    state.angle = angle;
    state.rotation[0] = c;
    state.rotation[1] = s;
    state.rotation[2] = -s;
    state.rotation[3] = c;
}

// 0xAARRGGBB of colour components in 0 to 1; an absent component is 1.
unsigned colourOf(const lua::LuaTable& colour) {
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
    lua::LuaTable item = lua->toTable(1);
    const float offsetX = lua->toNumber(2);
    const float offsetY = lua->toNumber(3);
    const int given = lua->top();
    float scaleX = 1.f;
    float scaleY = 1.f;
    if (given >= 5) {
        scaleX = lua->toNumber(4);
        scaleY = lua->toNumber(5);
    }
    const float angle = given >= 6 ? lua->toNumber(6) : 0.f;
    const bool alphaGiven = given >= 7;
    const float alpha = alphaGiven ? lua->toNumber(7) : 1.f;
    if (!item.getBoolean("visible"))
        return 0;

    const float c = scaleX * item.getNumber("scaleX");
    const float a = scaleY * item.getNumber("scaleY");
    m_resources->useFont(item.isString("font") ? item.getString("font") : kDefaultUIFont);
    gr::RenderState2D& state = m_context->getRenderState2D();
    const float x = offsetX + item.getNumber("x");
    const float y = offsetY + item.getNumber("y");

    if (item.isBoolean("clipped") && item.getBoolean("clipped")) {
        const lua::LuaTable lines = item.getTable("lines");
        if (alphaGiven)
            state.alpha = alpha;
        for (int i = 1; !lines.isNil(i); ++i) {
            lua::LuaStackRestore restore(lua);
            const lua::LuaTable line = lines.getTable(i);
            line.pushMember("draw");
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

    float px = x / c;
    float py = y / a;
    if (item.getBoolean("floorCoordinates")) {
        px = std::floor(px);
        py = std::floor(py);
    }
    const bool alphaSet = alphaGiven && alpha < 1.f;
    if (alphaSet)
        state.alpha = alpha;
    state.scale = math::float2(c, a);
    setAngle(state, angle);
    state.pivot =
        item.isNumber("rotationPivotX") && item.isNumber("rotationPivotY")
            ? math::float2(item.getNumber("rotationPivotX"), item.getNumber("rotationPivotY"))
            : math::float2(0.f, 0.f);
    game::Anchor anchor(game::Anchor::TOP, game::Anchor::LEFT);
    anchor.fromString(item.getString("hanchor").c_str());
    anchor.fromString(item.getString("vanchor").c_str());
    m_resources->drawString(item.getString("group"), item.getString("text"), px, py, anchor);
    if (alphaSet)
        state.alpha = 1.f;
    return 0;
}

void GameLua::clipText(const std::string& group, const std::string& textId, float maxWidth) {
    const WrappedText wrapped =
        wrapText(m_resources->getString(group, textId), maxWidth, [&](const std::string& s) {
            const int units = static_cast<int>(lang::string::toUTF16string(s).size());
            return m_resources->getStringWidth(s, 0, units);
        });
    lua::LuaTable lines(getLuaState());
    for (size_t i = 0; i < wrapped.lines.size(); ++i)
        lines.setString(static_cast<int>(i) + 1, wrapped.lines[i]);
    m_clippedText.setNumber("widestLine", static_cast<float>(wrapped.widestLine));
    m_clippedText.setTable("lines", lines);
}

int GameLua::drawBox(lua::LuaState* lua) {
    const lua::LuaTable pieces = lua->toTable(1);
    const float x = lua->toNumber(2);
    const float y = lua->toNumber(3);
    const float w = lua->toNumber(4);
    const float h = lua->toNumber(5);
    const std::string hanchor = lua->toString(6);
    const std::string vanchor = lua->toString(7);
    const bool filled = lua->top() >= 8 && lua->isTable(8);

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
    const float hOff = hanchor == "HCENTER" ? -w / 2.f : hanchor == "RIGHT" ? -w : 0.f;
    const float vOff = vanchor == "VCENTER" ? -h / 2.f : vanchor == "BOTTOM" ? -h : 0.f;
    if (std::floor(y - topH + vOff) > static_cast<float>(m_context->height()) ||
        std::floor(y + h + vOff + bottomH) < 0.f)
        return 0;

    using game::Anchor;
    const Anchor topLeftCorner(Anchor::TOP, Anchor::LEFT);
    auto f = [](float v) { return std::floor(v); };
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
    corner("topLeft", x + hOff, y + vOff, Anchor(Anchor::BOTTOM, Anchor::RIGHT));
    corner("topRight", x + w + hOff, y + vOff, Anchor(Anchor::BOTTOM, Anchor::LEFT));
    corner("bottomLeft", x + hOff, y + h + vOff, Anchor(Anchor::TOP, Anchor::RIGHT));
    corner("bottomRight", x + w + hOff, y + h + vOff, Anchor(Anchor::TOP, Anchor::LEFT));

    if (filled) {
        const int x0 = lang::toInt32(static_cast<double>(f(x + hOff)));
        const int y0 = lang::toInt32(static_cast<double>(f(y + vOff)));
        const int x1 = lang::toInt32(static_cast<double>(f(x + w - 1.f + hOff)));
        const int y1 = lang::toInt32(static_cast<double>(f(y + h - 1.f + vOff)));
        m_context->getRenderState2D() = gr::RenderState2D();
        m_context->fillRect2D(colourOf(lua->toTable(8)), x0, y0, x1 - x0, y1 - y0);
    } else {
        stretched(piece("center"), x + hOff, y + vOff, w, h);
    }
    return 0;
}

void GameLua::drawString3D(const std::string& group, const std::string& textId, float x, float y,
                           float z, float angle, float drawX, float drawY, float alpha) {
    m_context->flush();
    m_context->setPerspectiveProjection(-1.5f, 0.001f, 2000.f, -1.33f);
    math::float4x4 transform(1.f);
    transform.setTranslation(math::float3(x, y, z));
    transform.setRotation(math::float3(1.f, 0.f, 0.f), angle);
    gr::RenderState2D& state = m_context->getRenderState2D();
    state.alpha = alpha;
    state.untransformed = true;
    state.transform = transform;
    m_resources->drawString(group, textId, drawX, drawY,
                            game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
    m_context->flush();
    state.untransformed = false;
    state.transform = math::float4x4(1.f);
    m_context->setOrthographicProjection();
}
