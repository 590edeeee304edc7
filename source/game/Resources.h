#pragma once

#include "game/Anchor.h"
#include "game/SpriteProvider.h"
#include "gr/Rect.h"
#include "io/PathName.h"
#include "lang/Object.h"
#include "lang/Ptr.h"

#include <map>
#include <string>
#include <vector>

namespace audio {
class AudioClip;
class AudioInput;
class AudioOutput;
struct AudioConfiguration;
} // namespace audio

namespace gr {
class Context;
} // namespace gr

namespace game {

class BitmapFont;
class CompoSprite;
class CompoSpriteSet;
class IFont;
class Sprite;
class SpriteSheet;
class TextGroupSet;

/// The registry of what the game loads from resource files and of its sound, built
/// over the game's rendering context. Everything is kept under a key, the base name of
/// its file; every sheet sprite and composite sprite can also be found by its own name.
class Resources : public lang::Object, public SpriteProvider {
public:
    explicit Resources(gr::Context* context);
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources() override;

    /// The folder against which resource file names are resolved.
    void setPath(const std::string& path);

    // Loading. Without force a key already registered returns what it holds and reads
    // nothing. A failed load leaves the registry as it was.
    SpriteSheet* createSpriteSheet(const std::string& file, bool force);
    /// The parts resolve against the sprites loaded so far.
    CompoSpriteSet* createCompoSpriteSet(const std::string& file, bool force);
    BitmapFont* createBitmapFont(const std::string& file, bool force);
    /// A set whose locale list fails to load stays registered without locales.
    TextGroupSet* createTextGroupSet(const std::string& file, bool force);
    /// Copies the screen into the sheet registered under name, or makes a sheet of it
    /// with one sprite of that name and registers it like a loaded sheet.
    void captureSprite(const std::string& name);

    // Releasing; an unknown key does nothing. A sheet is released after the composite
    // sets whose parts use its sprites.
    void releaseSpriteSheet(const std::string& file);
    void releaseCompoSpriteSet(const std::string& file);
    void releaseFont(const std::string& file);
    void releaseTextGroupSet(const std::string& file);

    /// Loads one locale (dropping the others) of the text set under setKey, if any.
    void loadLocale(const std::string& setKey, const std::string& locale);
    void useFont(const std::string& key);
    void useLocale(const std::string& locale);
    const std::string& getLocale() const { return m_locale; }

    // Lookups by name; null for an unknown name or one of the other kind.
    Sprite* getSprite(const std::string& name) override;
    CompoSprite* getCompoSprite(const std::string& name) const;
    SpriteSheet* getSpriteSheet(const std::string& key) const;
    SpriteSheet* findSpriteSheet(const std::string& spriteName) const;
    CompoSpriteSet* findCompoSpriteSet(const std::string& compoName) const;

    // Drawing; an unknown name draws nothing.
    void drawSprite(const std::string& name, float x, float y, Anchor anchor);
    /// A sheet sprite stretched to w x h; a composite at its own size.
    void drawSprite(const std::string& name, float x, float y, float w, float h, Anchor anchor);
    /// The text in the current font; throws lang::Exception without one.
    void drawString(const std::string& setKey, const std::string& textId, float x, float y,
                    Anchor anchor);
    /// The text of the id in the current locale; the id itself for an unknown set.
    std::string getString(const std::string& setKey, const std::string& textId) const;

    // Sizes and pivots of sheet sprites and composites; 0 for an unknown name.
    int getSpriteWidth(const std::string& name) const;
    int getSpriteHeight(const std::string& name) const;
    int getSpritePivotX(const std::string& name) const;
    int getSpritePivotY(const std::string& name) const;

    // Metrics of the current font; each throws lang::Exception without one.
    int getStringWidth(const std::string& text, int start, int count) const;
    int getFontMaxAscending() const;
    int getFontMaxDescending() const;
    int getFontLeading() const;
    int getFontTracking() const;
    int getFontHeight() const;

    const gr::Rect& getClipRect() const { return m_clipRect; }
    /// Also sets the clip of the context's 2D state.
    void setClipRect(const gr::Rect& rect);

    // Audio. Creating an output or input replaces the one before; a failed creation
    // leaves none.
    audio::AudioOutput* createAudioOutput(const audio::AudioConfiguration& configuration);
    audio::AudioInput* createAudioInput(const audio::AudioConfiguration& configuration);
    /// A streamed clip reads its file while it plays; a preloaded one holds the decoded
    /// samples. A clip of that name is stopped and replaced.
    audio::AudioClip* createAudio(const std::string& file, const std::string& name, bool streamed);
    audio::AudioClip* createCompositeAudio(const std::string& name,
                                           const std::vector<lang::Ptr<audio::AudioClip>>& clips);
    audio::AudioClip* getAudioClip(const std::string& name) const;
    /// The instance id, or -1 for an unknown name, a stopped output or a full track.
    int playAudio(const std::string& name, float volume, bool loop, int track);
    void stopAudio(const std::string& name);
    void stopAllAudio();
    bool isAudioPlaying(const std::string& name) const;
    bool isAudioPlaying(int id) const;
    /// The output's master volume; 0 while there is no output.
    float getMasterVolume() const;
    /// Sets the output's master volume; nothing while there is no output.
    void setMasterVolume(float volume);
    bool startAudioOutput();
    void stopAudioOutput();
    void startAudioInput();
    void stopAudioInput();

    /// The audio output, or null while none has been created.
    audio::AudioOutput* getAudioOutput() const;
    audio::AudioInput* getAudioInput() const;

private:
    struct SpriteEntry {
        enum Kind { SHEET_SPRITE = 1, COMPO_SPRITE = 2 };
        int kind;
        std::string setKey;
        lang::Object* object;
    };

    gr::Context* m_context;
    gr::Rect m_clipRect{-10000, -10000, 10000, 10000};
    lang::Ptr<audio::AudioOutput> m_audioOutput;
    lang::Ptr<audio::AudioInput> m_audioInput;
    IFont* m_currentFont = nullptr;
    std::string m_currentFontName;
    io::PathName m_basePath;
    std::string m_locale = "en_EN";
    std::map<std::string, lang::Ptr<TextGroupSet>> m_textGroupSets;
    std::map<std::string, lang::Ptr<SpriteSheet>> m_spriteSheets;
    std::map<std::string, lang::Ptr<CompoSpriteSet>> m_compoSpriteSets;
    std::map<std::string, lang::Ptr<IFont>> m_fonts;
    std::map<std::string, lang::Ptr<audio::AudioClip>> m_audioClips;
    std::map<std::string, SpriteEntry> m_spriteIndex;

    /// The path that is read for a file argument.
    std::string resolve(const std::string& file) const;
    const SpriteEntry* entry(const std::string& name, int kind) const;
    /// The composite's or the sheet sprite's value for the name; 0 for neither.
    int spriteMetric(const std::string& name, int (CompoSprite::*ofCompo)() const,
                     int (Sprite::*ofSprite)() const) const;
    void enterNames(const SpriteSheet& sheet, const std::string& key);
    void enterNames(const CompoSpriteSet& set, const std::string& key);
    void removeNames(const SpriteSheet& sheet);
    void removeNames(const CompoSpriteSet& set);
    /// Registers sheet under key in place of what the key held.
    void storeSheet(const std::string& key, lang::Ptr<SpriteSheet> sheet);
    /// Unregisters the composite sets whose parts use the sheet's sprites.
    void releaseSetsUsing(const SpriteSheet& sheet);
    void eraseCompoSpriteSet(const std::string& key);
    const IFont& currentFont(const char* purpose) const;
    audio::AudioOutput& output(const char* action) const;
    void storeClip(const std::string& name, lang::Ptr<audio::AudioClip> clip);
};

} // namespace game
