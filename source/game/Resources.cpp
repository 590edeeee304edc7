/*
 * Loads sprite sheets, composite sets, fonts, text sets and audio clips into maps, and serves
 * drawing, text, metric and playback calls from them by name. A load builds the new object before
 * it touches the maps, then replaces what the key held. Sheets and composite sets also enter their
 * sprites in m_spriteIndex, which holds raw pointers, so its entries must be removed before the
 * set that owns the objects is dropped. The current font is a raw pointer as well, borrowed from
 * m_fonts. Sheets have to be loaded before the composite sets that use them, and an audio output
 * has to be created before createAudio or playAudio.
 */
#include "game/Resources.h"

#include "audio/AudioClip.h"
#include "audio/AudioInput.h"
#include "audio/AudioOutput.h"
#include "audio/AudioReader.h"
#include "audio/CompositeAudioClip.h"
#include "game/BitmapFont.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "game/TextGroupSet.h"
#include "gr/Context.h"
#include "gr/Image.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileFormat.h"
#include "io/std/BundleInputStream.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <cstdint>

namespace game {

namespace {

/// The registry's key of a file argument: its base name.
std::string keyOf(const std::string& file) {
    return io::PathName(file).basename();
}

// Marked noreturn so that callers such as currentFont and output can dereference their pointer
// straight after the check.
[[noreturn]] void throwMessage(const std::string& message) {
    lang::throwError(lang::Exception(lang::Format(message)));
}

/// Whether a part of the set is cut from the sheet.
bool usesSheet(const CompoSpriteSet& set, const SpriteSheet& sheet) {
    // Sheets are compared by address, not by key, and a part without a sprite is passed over. One
    // matching part is enough to end the search.
    for (const auto& [name, compo] : set.getCompoSprites()) {
        for (int i = 0; i < compo->getSpriteCount(); ++i) {
            const Sprite* sprite = compo->getSpriteEntry(i)->sprite;
            if (sprite && sprite->getSheet() == &sheet)
                return true;
        }
    }
    return false;
}

constexpr int kReadStep = 4096;

/// The whole PCM data of the reader; the count of a known size is cut to what the
/// stream still holds, so a damaged header cannot ask for more memory than the file.
std::vector<uint8_t> readAllPCM(audio::AudioReader& reader, io::InputStream& stream) {
    std::vector<uint8_t> buffer;
    // A negative dataSize means that the length is not known in advance, and the loop further down
    // handles that case.
    if (reader.dataSize() >= 0) {
        const int size = std::min(reader.dataSize(), std::max(stream.available(), 0));
        buffer.resize(static_cast<size_t>(size));
        // Nothing is read for a size of 0, when the empty buffer may have no storage to point to.
        // The clamp after it turns a failed, negative count into an empty result and cuts a short
        // read to what arrived.
        const int got = size > 0 ? reader.readData(buffer.data(), 0, size) : 0;
        buffer.resize(static_cast<size_t>(std::clamp(got, 0, size)));
        return buffer;
    }
    size_t n = 0;
    for (;;) {
        // Keeps room for one full step past n. The buffer grows from 0 to 4096, 8192 and then
        // 16384 bytes; at n = 12288 exactly 4096 bytes are left, so that pass does not grow it.
        if (buffer.size() - n < static_cast<size_t>(kReadStep))
            buffer.resize(std::max(2 * buffer.size(), buffer.size() + kReadStep));
        const int got = reader.readData(buffer.data() + n, static_cast<int>(n), kReadStep);
        n += static_cast<size_t>(std::max(got, 0));
        // A read shorter than the step is taken as the end of the data. With 10000 bytes the reads
        // give 4096, 4096 and 1808, and n ends at 10000; with 8192 bytes a third read that gives
        // nothing is needed to stop.
        if (got < kReadStep)
            break;
    }
    buffer.resize(n);
    return buffer;
}

} // namespace

Resources::Resources(gr::Context* context) : m_context(context) {}

Resources::~Resources() {
    // Composite sets go before the sheets their parts come from, clips before the
    // output that plays them.
    m_spriteIndex.clear();
    m_audioClips.clear();
    // Borrowed from m_fonts, so it is cleared before the map lets the fonts go.
    m_currentFont = nullptr;
    m_fonts.clear();
    m_compoSpriteSets.clear();
    m_spriteSheets.clear();
    m_textGroupSets.clear();
    m_audioInput = nullptr;
    m_audioOutput = nullptr;
}

void Resources::setPath(const std::string& path) {
    m_basePath = io::PathName(path);
}

std::string Resources::resolve(const std::string& file) const {
    const io::PathName normalised(file);
    // With no base folder set, the file's own normalised path is used alone instead of being
    // joined to an empty folder.
    if (m_basePath.path()[0] == '\0')
        return normalised.path();
    return io::PathName(m_basePath.path(), normalised.path()).path();
}

// The sprite index.

const Resources::SpriteEntry* Resources::entry(const std::string& name, int kind) const {
    // One name has one entry, whatever its kind. If a composite was entered last under a name that
    // a sheet sprite also had, asking for the sheet sprite gives null.
    const auto it = m_spriteIndex.find(name);
    return it != m_spriteIndex.end() && it->second.kind == kind ? &it->second : nullptr;
}

void Resources::enterNames(const SpriteSheet& sheet, const std::string& key) {
    // Assignment overwrites an entry that already has the name, so the set entered last wins. The
    // pointer stored here owns nothing and relies on the sheet staying in its map.
    for (const auto& [name, sprite] : sheet.getSprites())
        m_spriteIndex[name] = SpriteEntry{SpriteEntry::SHEET_SPRITE, key, sprite.ptr()};
}

void Resources::enterNames(const CompoSpriteSet& set, const std::string& key) {
    for (const auto& [name, compo] : set.getCompoSprites())
        m_spriteIndex[name] = SpriteEntry{SpriteEntry::COMPO_SPRITE, key, compo.ptr()};
}

void Resources::removeNames(const SpriteSheet& sheet) {
    for (const auto& [name, sprite] : sheet.getSprites())
        m_spriteIndex.erase(name);
}

void Resources::removeNames(const CompoSpriteSet& set) {
    for (const auto& [name, compo] : set.getCompoSprites())
        m_spriteIndex.erase(name);
}

// Loading.

void Resources::storeSheet(const std::string& key, lang::Ptr<SpriteSheet> sheet) {
    // The old names must go before the new ones are entered. In the other order, a sprite name
    // found in both sheets would be entered and then erased again. The old sheet also has to be
    // alive while its names are read, so the map is assigned last.
    const auto old = m_spriteSheets.find(key);
    if (old != m_spriteSheets.end())
        removeNames(*old->second);
    enterNames(*sheet, key);
    m_spriteSheets[key] = std::move(sheet);
}

SpriteSheet* Resources::createSpriteSheet(const std::string& file, bool force) {
    const std::string key = keyOf(file);
    const auto it = m_spriteSheets.find(key);
    if (!force && it != m_spriteSheets.end())
        return it->second.ptr();
    // The sheet is built before storeSheet changes anything, so an exception here leaves the old
    // sheet and its names in place. The raw pointer returned at the end stays valid because the
    // map shares ownership.
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(m_context, resolve(file));
    storeSheet(key, sheet);
    return sheet.ptr();
}

CompoSpriteSet* Resources::createCompoSpriteSet(const std::string& file, bool force) {
    const std::string key = keyOf(file);
    const auto it = m_compoSpriteSets.find(key);
    if (!force && it != m_compoSpriteSets.end())
        return it->second.ptr();
    lang::Ptr<CompoSpriteSet> set;
    {
        io::BundleInputStream in(resolve(file));
        io::ByteArrayInputStream bytes(in);
        // The set is given this registry as its SpriteProvider, through which part names can be
        // looked up with getSprite. Sheets loaded later do not take part in this construction.
        set = new CompoSpriteSet(bytes, this);
    }
    // Same order as in storeSheet: old names out, new names in, then the set is replaced, so names
    // common to both sets survive a reload.
    const auto old = m_compoSpriteSets.find(key);
    if (old != m_compoSpriteSets.end())
        removeNames(*old->second);
    enterNames(*set, key);
    m_compoSpriteSets[key] = set;
    return set.ptr();
}

BitmapFont* Resources::createBitmapFont(const std::string& file, bool force) {
    const std::string key = keyOf(file);
    const auto it = m_fonts.find(key);
    // The downcast holds because this method is the only one that adds to m_fonts, and it adds
    // nothing but BitmapFont objects.
    if (!force && it != m_fonts.end())
        return static_cast<BitmapFont*>(it->second.ptr());
    lang::Ptr<BitmapFont> font = new BitmapFont(m_context, resolve(file));
    const auto old = m_fonts.find(key);
    // Replacing the font in use would leave m_currentFont pointing at the old object. It is
    // cleared instead, so after a forced reload useFont must be called again before text is drawn
    // or measured.
    if (old != m_fonts.end() && old->second.ptr() == m_currentFont)
        m_currentFont = nullptr;
    m_fonts[key] = font.ptr();
    return font.ptr();
}

TextGroupSet* Resources::createTextGroupSet(const std::string& file, bool force) {
    const std::string key = keyOf(file);
    const auto it = m_textGroupSets.find(key);
    if (!force && it != m_textGroupSets.end())
        return it->second.ptr();
    lang::Ptr<TextGroupSet> set = new TextGroupSet(resolve(file));
    // Registered before the locale codes are read, so an exception from loadLocaleCodes does not
    // undo the registration. A later call without force then returns this set and does not read
    // the codes again.
    m_textGroupSets[key] = set;
    set->loadLocaleCodes();
    return set.ptr();
}

void Resources::captureSprite(const std::string& name) {
    // The name serves as the sheet key just as it is given, without being cut to a base name. A
    // sheet already there keeps its sprites and index entries, since only its image is passed on
    // to be captured into.
    const auto it = m_spriteSheets.find(name);
    if (it != m_spriteSheets.end()) {
        m_context->capture(it->second->getImage());
        return;
    }
    const lang::Ptr<gr::Image> image = m_context->capture(nullptr);
    // When the context gives no image, nothing is registered and the name stays unknown.
    if (!image)
        return;
    lang::Ptr<SpriteSheet> sheet = new SpriteSheet(image.ptr());
    // The single sprite covers the whole image from 0, 0 and has its pivot there too, so
    // drawSprite can show the capture by the same name.
    sheet->createSprite(name, 0, 0, image->width(), image->height(), 0, 0);
    storeSheet(name, sheet);
}

// Releasing.

void Resources::eraseCompoSpriteSet(const std::string& key) {
    // The key must be registered, because the iterator is used without a check. Both callers make
    // sure of that. The names are removed while the set still exists to list them.
    const auto it = m_compoSpriteSets.find(key);
    removeNames(*it->second);
    m_compoSpriteSets.erase(it);
}

void Resources::releaseSetsUsing(const SpriteSheet& sheet) {
    // The keys are gathered first, since erasing from the map inside the loop over it would
    // invalidate the loop's iterator.
    std::vector<std::string> users;
    for (const auto& [key, set] : m_compoSpriteSets) {
        if (usesSheet(*set, sheet))
            users.push_back(key);
    }
    for (const std::string& key : users) {
        lang::Debug::printf("Releasing spritesheet %s\n", key.c_str());
        eraseCompoSpriteSet(key);
    }
}

void Resources::releaseSpriteSheet(const std::string& file) {
    const auto it = m_spriteSheets.find(keyOf(file));
    if (it == m_spriteSheets.end())
        return;
    lang::Debug::printf("Releasing spritesheet %s\n", file.c_str());
    // Composite sets go first because their parts point to sprites of this sheet. That changes
    // only m_compoSpriteSets and the index, so the iterator into m_spriteSheets is still valid for
    // the erase.
    releaseSetsUsing(*it->second);
    removeNames(*it->second);
    m_spriteSheets.erase(it);
}

void Resources::releaseCompoSpriteSet(const std::string& file) {
    const std::string key = keyOf(file);
    if (!m_compoSpriteSets.count(key))
        return;
    lang::Debug::printf("Releasing spritesheet %s\n", file.c_str());
    eraseCompoSpriteSet(key);
}

void Resources::releaseFont(const std::string& file) {
    const auto it = m_fonts.find(keyOf(file));
    if (it == m_fonts.end())
        return;
    lang::Debug::printf("Releasing font %s\n", file.c_str());
    // Without this, later metric and drawing calls would go through a pointer to a released font;
    // with it they throw until useFont picks another.
    if (it->second.ptr() == m_currentFont)
        m_currentFont = nullptr;
    m_fonts.erase(it);
}

void Resources::releaseTextGroupSet(const std::string& file) {
    const auto it = m_textGroupSets.find(keyOf(file));
    if (it == m_textGroupSets.end())
        return;
    lang::Debug::printf("Releasing textgroupset %s\n", file.c_str());
    m_textGroupSets.erase(it);
}

// Locale and font.

void Resources::loadLocale(const std::string& setKey, const std::string& locale) {
    // This fills the set but does not select the locale. getString reads m_locale, which useLocale
    // sets, so switching language takes both calls.
    const auto it = m_textGroupSets.find(setKey);
    if (it == m_textGroupSets.end())
        return;
    it->second->releaseTextGroup("ALL");
    it->second->loadTextGroup(locale);
}

void Resources::useFont(const std::string& key) {
    // An unknown key leaves the font in use unchanged. The key is compared as given, so it must
    // already be the base name under which the font was registered.
    const auto it = m_fonts.find(key);
    if (it == m_fonts.end())
        return;
    m_currentFont = it->second.ptr();
    m_currentFontName = key;
}

void Resources::useLocale(const std::string& locale) {
    m_locale = locale;
}

// Lookups.

Sprite* Resources::getSprite(const std::string& name) {
    const SpriteEntry* e = entry(name, SpriteEntry::SHEET_SPRITE);
    return e ? static_cast<Sprite*>(e->object) : nullptr;
}

CompoSprite* Resources::getCompoSprite(const std::string& name) const {
    const SpriteEntry* e = entry(name, SpriteEntry::COMPO_SPRITE);
    return e ? static_cast<CompoSprite*>(e->object) : nullptr;
}

SpriteSheet* Resources::getSpriteSheet(const std::string& key) const {
    const auto it = m_spriteSheets.find(key);
    return it == m_spriteSheets.end() ? nullptr : it->second.ptr();
}

SpriteSheet* Resources::findSpriteSheet(const std::string& spriteName) const {
    // Goes from sprite name to set key through the index, then from key to sheet. A composite's
    // name gives null because its entry has the other kind.
    const SpriteEntry* e = entry(spriteName, SpriteEntry::SHEET_SPRITE);
    return e ? getSpriteSheet(e->setKey) : nullptr;
}

CompoSpriteSet* Resources::findCompoSpriteSet(const std::string& compoName) const {
    const SpriteEntry* e = entry(compoName, SpriteEntry::COMPO_SPRITE);
    if (!e)
        return nullptr;
    const auto it = m_compoSpriteSets.find(e->setKey);
    return it == m_compoSpriteSets.end() ? nullptr : it->second.ptr();
}

// Drawing.

void Resources::drawSprite(const std::string& name, float x, float y, Anchor anchor) {
    // An index entry has a single kind, so at most one of the two lookups succeeds.
    if (const CompoSprite* compo = getCompoSprite(name))
        compo->draw(m_context, x, y, anchor);
    else if (const Sprite* sprite = getSprite(name))
        sprite->draw(m_context, x, y, anchor);
}

void Resources::drawSprite(const std::string& name, float x, float y, float w, float h,
                           Anchor anchor) {
    if (const CompoSprite* compo = getCompoSprite(name))
        compo->draw(m_context, x, y, anchor);
    else if (const Sprite* sprite = getSprite(name))
        sprite->draw(m_context, x, y, w, h, anchor);
}

void Resources::drawString(const std::string& setKey, const std::string& textId, float x, float y,
                           Anchor anchor) {
    // The font is checked before the text is looked up, so a missing font throws even when the
    // text set is unknown.
    const IFont& font = currentFont("draw string");
    font.drawString(m_context, getString(setKey, textId), x, y, anchor);
}

std::string Resources::getString(const std::string& setKey, const std::string& textId) const {
    const auto it = m_textGroupSets.find(setKey);
    if (it == m_textGroupSets.end())
        return textId;
    return it->second->getTextGroup(m_locale)->get(textId);
}

// Metrics.

int Resources::spriteMetric(const std::string& name, int (CompoSprite::*ofCompo)() const,
                            int (Sprite::*ofSprite)() const) const {
    // The callers pass the same getter of both classes as member pointers, and the one that fits
    // the entry's kind is called. The sheet sprite is taken from the index directly because
    // getSprite is not const.
    if (const CompoSprite* compo = getCompoSprite(name))
        return (compo->*ofCompo)();
    const SpriteEntry* e = entry(name, SpriteEntry::SHEET_SPRITE);
    return e ? (static_cast<const Sprite*>(e->object)->*ofSprite)() : 0;
}

int Resources::getSpriteWidth(const std::string& name) const {
    return spriteMetric(name, &CompoSprite::getWidth, &Sprite::getWidth);
}

int Resources::getSpriteHeight(const std::string& name) const {
    return spriteMetric(name, &CompoSprite::getHeight, &Sprite::getHeight);
}

int Resources::getSpritePivotX(const std::string& name) const {
    return spriteMetric(name, &CompoSprite::getPivotX, &Sprite::getPivotX);
}

int Resources::getSpritePivotY(const std::string& name) const {
    return spriteMetric(name, &CompoSprite::getPivotY, &Sprite::getPivotY);
}

const IFont& Resources::currentFont(const char* purpose) const {
    // The purpose completes the message, as in "No font is set while trying to get string width".
    if (!m_currentFont)
        throwMessage(std::string("No font is set while trying to ") + purpose);
    return *m_currentFont;
}

int Resources::getStringWidth(const std::string& text, int start, int count) const {
    return currentFont("get string width").getStringWidth(text, start, count);
}

int Resources::getFontMaxAscending() const {
    return currentFont("get font max ascending").getMaxAscending();
}

int Resources::getFontMaxDescending() const {
    return currentFont("get font max descending").getMaxDescending();
}

int Resources::getFontLeading() const {
    return currentFont("get font leading").getLeading();
}

int Resources::getFontTracking() const {
    return currentFont("get font tracking").getTracking();
}

int Resources::getFontHeight() const {
    const IFont& font = currentFont("get font height!");
    // Leading is not part of the height: an ascent of 20 and a descent of 6 give 26 whatever the
    // leading is.
    return font.getMaxAscending() + font.getMaxDescending();
}

void Resources::setClipRect(const gr::Rect& rect) {
    // A copy is kept so that getClipRect can answer without asking the context.
    m_clipRect = rect;
    m_context->getRenderState2D().clip = rect;
}

// Audio.

audio::AudioOutput& Resources::output(const char* action) const {
    // The gate for calls that cannot work without an output; action completes the message. Volume,
    // playing-state and output-stopping calls test the pointer themselves and do nothing, or
    // return 0 or false.
    if (!m_audioOutput)
        throwMessage(std::string("Trying to ") + action + " but no audio output has been created");
    return *m_audioOutput;
}

audio::AudioOutput* Resources::createAudioOutput(const audio::AudioConfiguration& configuration) {
    // The old output is let go before the new one is built, so the registry never holds two at
    // once, and an exception from the constructor leaves the pointer null.
    m_audioOutput = nullptr;
    m_audioOutput = new audio::AudioOutput(configuration);
    return m_audioOutput.ptr();
}

audio::AudioInput* Resources::createAudioInput(const audio::AudioConfiguration& configuration) {
    m_audioInput = nullptr;
    m_audioInput = new audio::AudioInput(configuration);
    return m_audioInput.ptr();
}

void Resources::storeClip(const std::string& name, lang::Ptr<audio::AudioClip> clip) {
    // The old clip is stopped while the map still holds it, so the output is not left playing a
    // clip that this registry has dropped.
    const auto old = m_audioClips.find(name);
    if (old != m_audioClips.end() && m_audioOutput)
        m_audioOutput->stopClip(old->second.ptr());
    m_audioClips[name] = std::move(clip);
}

audio::AudioClip* Resources::createAudio(const std::string& file, const std::string& name,
                                         bool streamed) {
    // Asked for first, so that a missing output throws before the file is opened.
    audio::AudioOutput& out = output("create audio");
    const io::FileFormat format = io::guessFileFormat(file);
    const lang::Ptr<io::InputStream> stream = new io::BundleInputStream(resolve(file));
    lang::Ptr<audio::AudioClip> clip;
    if (streamed) {
        clip = new audio::AudioClip(&out, stream, format);
    } else {
        const lang::Ptr<audio::AudioReader> reader = new audio::AudioReader(stream, format);
        const std::vector<uint8_t> pcm = readAllPCM(*reader, *stream);
        // Decoded samples carry no header, so the channels, sample size and rate are taken from
        // the reader and handed over beside them.
        const audio::AudioConfiguration layout{reader->channels(), reader->bitsPerSample(),
                                               reader->sampleRate()};
        clip = new audio::AudioClip(&out, pcm.data(), static_cast<int>(pcm.size()), layout);
    }
    storeClip(name, clip);
    return clip.ptr();
}

audio::AudioClip*
Resources::createCompositeAudio(const std::string& name,
                                const std::vector<lang::Ptr<audio::AudioClip>>& clips) {
    lang::Ptr<audio::AudioClip> clip = new audio::CompositeAudioClip(m_audioOutput.ptr(), clips);
    // Composite clips share the map with plain ones, so playing, stopping and querying by name
    // work the same for both.
    storeClip(name, clip);
    return clip.ptr();
}

audio::AudioClip* Resources::getAudioClip(const std::string& name) const {
    const auto it = m_audioClips.find(name);
    return it == m_audioClips.end() ? nullptr : it->second.ptr();
}

int Resources::playAudio(const std::string& name, float volume, bool loop, int track) {
    // The output is required even for an unknown name: without one this throws, and only with one
    // does an unknown name give -1.
    audio::AudioOutput& out = output("play audio clip");
    audio::AudioClip* clip = getAudioClip(name);
    return clip ? out.playClip(clip, volume, loop, track) : -1;
}

void Resources::stopAudio(const std::string& name) {
    audio::AudioOutput& out = output("stop audio clip");
    if (audio::AudioClip* clip = getAudioClip(name))
        out.stopClip(clip);
}

void Resources::stopAllAudio() {
    output("stop all audio clips").stopClips();
}

bool Resources::isAudioPlaying(const std::string& name) const {
    audio::AudioClip* clip = getAudioClip(name);
    return m_audioOutput && clip && m_audioOutput->isClipPlaying(clip);
}

bool Resources::isAudioPlaying(int id) const {
    return m_audioOutput && m_audioOutput->isClipPlaying(id);
}

float Resources::getMasterVolume() const {
    return m_audioOutput ? m_audioOutput->getMasterVolume() : 0.f;
}

void Resources::setMasterVolume(float volume) {
    if (m_audioOutput)
        m_audioOutput->setMasterVolume(volume);
}

bool Resources::startAudioOutput() {
    // Starting throws when there is no output, whereas stopping is then a harmless no-op. The
    // input's pair of calls behaves the same way.
    return output("start audio output").startOutput();
}

void Resources::stopAudioOutput() {
    if (m_audioOutput)
        m_audioOutput->stopOutput();
}

void Resources::startAudioInput() {
    if (!m_audioInput)
        throwMessage("Trying to start audio input but no audio input has been created");
    m_audioInput->startInput();
}

void Resources::stopAudioInput() {
    if (m_audioInput)
        m_audioInput->stopInput();
}

audio::AudioOutput* Resources::getAudioOutput() const {
    return m_audioOutput.ptr();
}

audio::AudioInput* Resources::getAudioInput() const {
    return m_audioInput.ptr();
}

} // namespace game
