#pragma once

#include "game/Resources.h"
#include "lua/LuaObject.h"

#include <string>

namespace gr {
class Context;
} // namespace gr

namespace game {

/// The scripts' resource library: a Lua table published as the global "res" that owns
/// the game's resource registry and carries its natives.
class LuaResources : public lua::LuaObject {
public:
    LuaResources(lua::LuaState* lua, gr::Context* context);
    ~LuaResources() override;

    /// The registry's base folder for resource files.
    void setPath(const std::string& path);
    Resources* getResources() { return &m_resources; }

    float getMasterVolume() const;
    void setMasterVolume(float volume);

    // The natives that read their own arguments; each returns its count of results.
    int createSpriteSheet(lua::LuaState* lua);
    int createCompoSpriteSet(lua::LuaState* lua);
    int createBitmapFont(lua::LuaState* lua);
    int createTextGroupSet(lua::LuaState* lua);
    int createAudio(lua::LuaState* lua);
    int drawSprite(lua::LuaState* lua);
    int drawString(lua::LuaState* lua);
    int getClipRect(lua::LuaState* lua);
    int playAudio(lua::LuaState* lua);
    int isAudioPlaying(lua::LuaState* lua);
    int getSpriteBounds(lua::LuaState* lua);
    int getSpritePivot(lua::LuaState* lua);
    int getCompoSpriteBounds(lua::LuaState* lua);
    int getCompoSpriteData(lua::LuaState* lua);

    // The natives whose arguments the binding reads.
    void createAudioOutput(int channels, int bitsPerSample, int sampleRate);
    void createAudioInput(int channels, int bitsPerSample, int sampleRate);
    void createCompositeAudio(const std::string& name, lua::LuaTable clipNames);
    void captureSprite(const std::string& name);
    void releaseSpriteSheet(const std::string& file);
    void releaseCompoSpriteSet(const std::string& file);
    void releaseFont(const std::string& file);
    void releaseTextGroupSet(const std::string& file);
    void loadLocale(const std::string& setKey, const std::string& locale);
    void useLocale(const std::string& locale);
    void useFont(const std::string& key);
    void setClipRect(float x, float y, float w, float h);
    std::string getLocalizedString(const std::string& setKey, const std::string& textId);
    void stopAudio(const std::string& name);
    void stopAllAudio();
    int getStringWidth(const std::string& text);
    int getFontMaxAscending();
    int getFontMaxDescending();
    int getFontLeading();
    int getFontTracking();
    int getFontHeight();
    std::string getLocale();
    void startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();
    void setTrackVolume(float volume, int track);
    float getTrackVolume(int track);
    /// Whether the system opened the URL in the application that handles it.
    bool openURL(const std::string& url);

private:
    Resources m_resources;

    /// The position of the name for natives called with a dot or with a colon.
    static int nameIndex(lua::LuaState* lua);
};

} // namespace game
