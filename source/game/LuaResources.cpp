/*
 * Exposes the resource manager to Lua scripts as the global table "res". The constructor registers
 * the methods under their script names; each call then turns its Lua arguments into C++ values,
 * passes them to m_resources and gives back what it returns. The state lives in m_resources, such
 * as the clip rectangle, locale and font, so calls affect one another through it. Methods that
 * take the LuaState read their arguments by stack index, push their results and return how many
 * they pushed.
 */
#include "game/LuaResources.h"

#include "audio/AudioClip.h"
#include "audio/AudioConfiguration.h"
#include "audio/AudioOutput.h"
#include "game/CompoSprite.h"
#include "lang/Numeric.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "pf/Launcher.h"

#include <lua.h>

#include <vector>

namespace game {

namespace {

/// The second argument when it is a boolean, else false.
bool forceArgument(lua::LuaState* lua) {
    // The type test comes first so that a number or string in this slot does not count as true, as
    // it would by Lua's own rule.
    return lua->isBoolean(2) && lua->toBoolean(2);
}

/// Applies the anchor word at index when the call gives one.
void applyAnchorWord(lua::LuaState* lua, int index, Anchor& anchor) {
    // A short call leaves the anchor as the caller set it, so the defaults are chosen where the
    // Anchor is constructed.
    if (lua->top() >= index)
        anchor.fromString(lua->toString(index));
}

int truncated(float value) {
    return lang::toInt32(static_cast<double>(value));
}

} // namespace

LuaResources::LuaResources(lua::LuaState* lua, gr::Context* context)
    : lua::LuaObject(lua), m_resources(context) {
    // Methods with plain C++ parameters go through registerMethod. Those registered with
    // registerLuaMethod take the LuaState themselves, because they have optional arguments, accept
    // more than one argument type or call form, or return several values or a table.
    registerMethod("setPath", &LuaResources::setPath);
    registerLuaMethod("createSpriteSheet", this, &LuaResources::createSpriteSheet);
    registerLuaMethod("createCompoSpriteSet", this, &LuaResources::createCompoSpriteSet);
    registerLuaMethod("createBitmapFont", this, &LuaResources::createBitmapFont);
    registerLuaMethod("createTextGroupSet", this, &LuaResources::createTextGroupSet);
    registerMethod("createAudioOutput", &LuaResources::createAudioOutput);
    registerMethod("createAudioInput", &LuaResources::createAudioInput);
    registerLuaMethod("createAudio", this, &LuaResources::createAudio);
    registerMethod("createCompositeAudio", &LuaResources::createCompositeAudio);
    registerMethod("captureSprite", &LuaResources::captureSprite);
    registerMethod("releaseSpriteSheet", &LuaResources::releaseSpriteSheet);
    registerMethod("releaseCompoSpriteSet", &LuaResources::releaseCompoSpriteSet);
    registerMethod("releaseFont", &LuaResources::releaseFont);
    registerMethod("releaseTextGroupSet", &LuaResources::releaseTextGroupSet);
    registerMethod("loadLocale", &LuaResources::loadLocale);
    registerMethod("useLocale", &LuaResources::useLocale);
    registerMethod("useFont", &LuaResources::useFont);
    registerLuaMethod("drawSprite", this, &LuaResources::drawSprite);
    // Shares drawSprite, so a script may use either name for a plain or a composite sprite; the
    // lookup by name is left to m_resources.
    registerLuaMethod("drawCompoSprite", this, &LuaResources::drawSprite);
    registerLuaMethod("drawString", this, &LuaResources::drawString);
    registerMethod("setClipRect", &LuaResources::setClipRect);
    registerLuaMethod("getClipRect", this, &LuaResources::getClipRect);
    // The script name differs from the method name here: scripts call getString.
    registerMethod("getString", &LuaResources::getLocalizedString);
    registerLuaMethod("playAudio", this, &LuaResources::playAudio);
    registerMethod("stopAudio", &LuaResources::stopAudio);
    registerMethod("stopAllAudio", &LuaResources::stopAllAudio);
    registerLuaMethod("isAudioPlaying", this, &LuaResources::isAudioPlaying);
    registerLuaMethod("getSpriteBounds", this, &LuaResources::getSpriteBounds);
    registerLuaMethod("getSpritePivot", this, &LuaResources::getSpritePivot);
    registerLuaMethod("getCompoSpriteBounds", this, &LuaResources::getCompoSpriteBounds);
    registerLuaMethod("getCompoSpriteData", this, &LuaResources::getCompoSpriteData);
    registerMethod("getStringWidth", &LuaResources::getStringWidth);
    registerMethod("getFontMaxAscending", &LuaResources::getFontMaxAscending);
    registerMethod("getFontMaxDescending", &LuaResources::getFontMaxDescending);
    registerMethod("getFontLeading", &LuaResources::getFontLeading);
    registerMethod("getFontTracking", &LuaResources::getFontTracking);
    registerMethod("getFontHeight", &LuaResources::getFontHeight);
    registerMethod("getLocale", &LuaResources::getLocale);
    registerMethod("startAudioOutput", &LuaResources::startAudioOutput);
    registerMethod("stopAudioOutput", &LuaResources::stopAudioOutput);
    registerMethod("startAudioInput", &LuaResources::startAudioInput);
    registerMethod("stopAudioInput", &LuaResources::stopAudioInput);
    registerMethod("setMasterVolume", &LuaResources::setMasterVolume);
    registerMethod("setTrackVolume", &LuaResources::setTrackVolume);
    registerMethod("getTrackVolume", &LuaResources::getTrackVolume);
    registerMethod("openURL", &LuaResources::openURL);
    // Scripts reach the registered methods as fields of this global.
    lua->globals().setTable("res", *this);
}

LuaResources::~LuaResources() = default;

void LuaResources::setPath(const std::string& path) {
    m_resources.setPath(path);
}

float LuaResources::getMasterVolume() const {
    return m_resources.getMasterVolume();
}

void LuaResources::setMasterVolume(float volume) {
    m_resources.setMasterVolume(volume);
}

// Loading and releasing.

int LuaResources::createSpriteSheet(lua::LuaState* lua) {
    // The file name is read from slot 1 and the flag from slot 2, so this and the three loaders
    // below expect the dot call, without the library table in front.
    m_resources.createSpriteSheet(lua->toString(1), forceArgument(lua));
    return 0;
}

int LuaResources::createCompoSpriteSet(lua::LuaState* lua) {
    m_resources.createCompoSpriteSet(lua->toString(1), forceArgument(lua));
    return 0;
}

int LuaResources::createBitmapFont(lua::LuaState* lua) {
    m_resources.createBitmapFont(lua->toString(1), forceArgument(lua));
    return 0;
}

int LuaResources::createTextGroupSet(lua::LuaState* lua) {
    m_resources.createTextGroupSet(lua->toString(1), forceArgument(lua));
    return 0;
}

void LuaResources::captureSprite(const std::string& name) {
    m_resources.captureSprite(name);
}

void LuaResources::releaseSpriteSheet(const std::string& file) {
    m_resources.releaseSpriteSheet(file);
}

void LuaResources::releaseCompoSpriteSet(const std::string& file) {
    m_resources.releaseCompoSpriteSet(file);
}

void LuaResources::releaseFont(const std::string& file) {
    m_resources.releaseFont(file);
}

void LuaResources::releaseTextGroupSet(const std::string& file) {
    m_resources.releaseTextGroupSet(file);
}

void LuaResources::loadLocale(const std::string& setKey, const std::string& locale) {
    m_resources.loadLocale(setKey, locale);
}

void LuaResources::useLocale(const std::string& locale) {
    m_resources.useLocale(locale);
}

void LuaResources::useFont(const std::string& key) {
    m_resources.useFont(key);
}

std::string LuaResources::getLocale() {
    return m_resources.getLocale();
}

// Drawing.

int LuaResources::drawSprite(lua::LuaState* lua) {
    // A number (or numeric text) second is the dot call; otherwise the library table
    // came first.
    const int base = lua->isNumber(2) ? 1 : 2;
    // In res.drawSprite("ship", 10, 20) slot 2 holds 10, so base is 1 and the name is in slot 1.
    // In res:drawSprite("ship", 10, 20) slot 2 holds "ship", so base is 2. All later slots count
    // from base, which keeps both forms on one path.
    const std::string name = lua->toString(base);
    const float x = lua->toNumber(base + 1);
    const float y = lua->toNumber(base + 2);
    Anchor anchor(Anchor::VPIVOT, Anchor::HPIVOT);
    applyAnchorWord(lua, base + 3, anchor);
    applyAnchorWord(lua, base + 4, anchor);
    // A size is taken only when both numbers are there, and they follow the two anchor words: a
    // dot call needs 7 arguments to scale, a colon call 8.
    if (lua->top() >= base + 6) {
        const float w = lua->toNumber(base + 5);
        const float h = lua->toNumber(base + 6);
        m_resources.drawSprite(name, x, y, w, h, anchor);
    } else {
        m_resources.drawSprite(name, x, y, anchor);
    }
    return 0;
}

int LuaResources::drawString(lua::LuaState* lua) {
    // Unlike drawSprite, the slots are fixed, so only the dot call fits. Without anchor words the
    // text hangs from its top left corner.
    const std::string setKey = lua->toString(1);
    const std::string textId = lua->toString(2);
    const float x = lua->toNumber(3);
    const float y = lua->toNumber(4);
    Anchor anchor(Anchor::TOP, Anchor::LEFT);
    applyAnchorWord(lua, 5, anchor);
    applyAnchorWord(lua, 6, anchor);
    m_resources.drawString(setKey, textId, x, y, anchor);
    return 0;
}

void LuaResources::setClipRect(float x, float y, float w, float h) {
    m_resources.setClipRect(
        gr::Rect(truncated(x), truncated(y), truncated(x + w), truncated(y + h)));
}

// Turns the stored edges back into x, y, width and height, the order setClipRect takes, so a
// script can save and restore the rectangle.
int LuaResources::getClipRect(lua::LuaState* lua) {
    const gr::Rect& rect = m_resources.getClipRect();
    lua->pushNumber(static_cast<float>(rect.left));
    lua->pushNumber(static_cast<float>(rect.top));
    lua->pushNumber(static_cast<float>(rect.right - rect.left));
    lua->pushNumber(static_cast<float>(rect.bottom - rect.top));
    return 4;
}

std::string LuaResources::getLocalizedString(const std::string& setKey, const std::string& textId) {
    return m_resources.getString(setKey, textId);
}

// Sprite sizes.

int LuaResources::nameIndex(lua::LuaState* lua) {
    // One argument means the dot call with just the name; otherwise the library table is taken to
    // be in slot 1 and the name in slot 2. Dot calls must therefore pass nothing after the name.
    return lua->top() == 1 ? 1 : 2;
}

int LuaResources::getSpriteBounds(lua::LuaState* lua) {
    const std::string name = lua->toString(nameIndex(lua));
    lua->pushNumber(static_cast<float>(m_resources.getSpriteWidth(name)));
    lua->pushNumber(static_cast<float>(m_resources.getSpriteHeight(name)));
    return 2;
}

int LuaResources::getSpritePivot(lua::LuaState* lua) {
    const std::string name = lua->toString(nameIndex(lua));
    lua->pushNumber(static_cast<float>(m_resources.getSpritePivotX(name)));
    lua->pushNumber(static_cast<float>(m_resources.getSpritePivotY(name)));
    return 2;
}

// Returns left, top, right and bottom relative to the pivot, not a size as getSpriteBounds does.
// Width 40 with pivotX 15 gives left -15 and right 25.
int LuaResources::getCompoSpriteBounds(lua::LuaState* lua) {
    const std::string name = lua->toString(nameIndex(lua));
    const int pivotX = m_resources.getSpritePivotX(name);
    const int pivotY = m_resources.getSpritePivotY(name);
    lua->pushNumber(static_cast<float>(-pivotX));
    lua->pushNumber(static_cast<float>(-pivotY));
    lua->pushNumber(static_cast<float>(m_resources.getSpriteWidth(name) - pivotX));
    lua->pushNumber(static_cast<float>(m_resources.getSpriteHeight(name) - pivotY));
    return 4;
}

int LuaResources::getCompoSpriteData(lua::LuaState* lua) {
    const std::string name = lua->toString(1);
    // Made before the lookup, so an unknown name yields an empty table, not nil. Each part becomes
    // {name, x, y} in drawing order.
    lua->newTable();
    // An absolute index, still right while the part tables are pushed above it.
    const int table = lua->top();
    if (const CompoSprite* compo = m_resources.getCompoSprite(name)) {
        for (int i = 0; i < compo->getSpriteCount(); ++i) {
            const CompoSprite::Entry* part = compo->getSpriteEntry(i);
            lua->newTable();
            const int entry = lua->top();
            lua->pushString(part->name);
            lua->rawSetI(entry, 1);
            lua->pushNumber(part->x);
            lua->rawSetI(entry, 2);
            lua->pushNumber(part->y);
            lua->rawSetI(entry, 3);
            // Storing pops the part table, so the stack is back to the result table after each
            // round, which return 1 relies on. Lua arrays start at 1, hence i + 1.
            lua->rawSetI(table, i + 1);
        }
    }
    return 1;
}

// Fonts.

int LuaResources::getStringWidth(const std::string& text) {
    // The largest int as count makes the range cover a text of whatever length.
    return m_resources.getStringWidth(text, 0, 0x7FFFFFFF);
}

int LuaResources::getFontMaxAscending() {
    return m_resources.getFontMaxAscending();
}

int LuaResources::getFontMaxDescending() {
    return m_resources.getFontMaxDescending();
}

int LuaResources::getFontLeading() {
    return m_resources.getFontLeading();
}

int LuaResources::getFontTracking() {
    return m_resources.getFontTracking();
}

int LuaResources::getFontHeight() {
    return m_resources.getFontHeight();
}

// Audio.

void LuaResources::createAudioOutput(int channels, int bitsPerSample, int sampleRate) {
    m_resources.createAudioOutput(audio::AudioConfiguration{channels, bitsPerSample, sampleRate});
}

void LuaResources::createAudioInput(int channels, int bitsPerSample, int sampleRate) {
    m_resources.createAudioInput(audio::AudioConfiguration{channels, bitsPerSample, sampleRate});
}

int LuaResources::createAudio(lua::LuaState* lua) {
    const std::string file = lua->toString(1);
    const std::string name = lua->toString(2);
    // The number of arguments decides, so a missing third one means streamed, while an explicit
    // nil goes through toBoolean.
    const bool streamed = lua->top() >= 3 ? lua->toBoolean(3) : true;
    m_resources.createAudio(file, name, streamed);
    return 0;
}

void LuaResources::createCompositeAudio(const std::string& name, lua::LuaTable clipNames) {
    lua::LuaState* lua = getLuaState();
    lua_State* L = lua->getImpl();
    // Puts the stack back on every way out, including the value that the break below leaves on it.
    lua::LuaStackRestore restore(lua);
    lua::LuaState::pushTable(L, &clipNames);
    const int table = lua->top();
    std::vector<lang::Ptr<audio::AudioClip>> clips;
    // Reads slots 1, 2, 3 and so on until one holds neither text nor number, so a nil gap ends the
    // list.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, table, i);
        const int type = lua_type(L, -1);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            break;
        // A number names the clip of its text.
        size_t length = 0;
        // Converts a number in place on the stack, leaving the script's table as it was. The text
        // belongs to that stack value, so it is copied into a std::string before the pop.
        const char* text = lua_tolstring(L, -1, &length);
        // Names without a clip are left out and the rest close up: two known names around an
        // unknown one give two clips.
        if (audio::AudioClip* clip = m_resources.getAudioClip(std::string(text, length)))
            clips.emplace_back(clip);
        lua_pop(L, 1);
    }
    m_resources.createCompositeAudio(name, clips);
}

int LuaResources::playAudio(lua::LuaState* lua) {
    const std::string name = lua->toString(1);
    // Volume, loop and track are optional from the right: to give a track, a script must also fill
    // the two slots before it.
    const float volume = lua->top() >= 2 ? lua->toNumber(2) : 1.f;
    const bool loop = lua->top() >= 3 ? lua->toBoolean(3) : false;
    const int track = lua->top() >= 4 ? truncated(lua->toNumber(4)) : 0;
    lua->pushNumber(static_cast<float>(m_resources.playAudio(name, volume, loop, track)));
    return 1;
}

void LuaResources::stopAudio(const std::string& name) {
    m_resources.stopAudio(name);
}

void LuaResources::stopAllAudio() {
    m_resources.stopAllAudio();
}

int LuaResources::isAudioPlaying(lua::LuaState* lua) {
    bool playing = false;
    // The number test must come first, because Lua also counts a number as a string. Numbers, and
    // text that reads as one, ask about a single playback; other text asks by clip name, and other
    // types give false.
    if (lua->isNumber(1))
        playing = m_resources.isAudioPlaying(truncated(lua->toNumber(1)));
    else if (lua->isString(1))
        playing = m_resources.isAudioPlaying(std::string(lua->toString(1)));
    lua->pushBoolean(playing);
    return 1;
}

void LuaResources::startAudioOutput() {
    m_resources.startAudioOutput();
}

void LuaResources::stopAudioOutput() {
    m_resources.stopAudioOutput();
}

void LuaResources::startAudioInput() {
    m_resources.startAudioInput();
}

void LuaResources::stopAudioInput() {
    m_resources.stopAudioInput();
}

void LuaResources::setTrackVolume(float volume, int track) {
    // Without an audio output the volume is dropped, not kept for a later one; getTrackVolume then
    // reports 0.
    if (audio::AudioOutput* output = m_resources.getAudioOutput())
        output->setTrackVolume(volume, track);
}

float LuaResources::getTrackVolume(int track) {
    const audio::AudioOutput* output = m_resources.getAudioOutput();
    return output ? output->getTrackVolume(track) : 0.f;
}

bool LuaResources::openURL(const std::string& url) {
    // The counted pointer releases the launcher when the call returns.
    const lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    return launcher->openURL(url);
}

} // namespace game
