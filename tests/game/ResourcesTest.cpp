/*
 * Runs game::Resources against small data files that the fixture writes into a bundle and a stub
 * context that records draws and captures. Most tests load one or more files by path, look the
 * results up by name, then reload or release them and check which names are left. Sheets,
 * composite sets, fonts and text sets are keyed by the base name of their file, while sprite names
 * from all loaded sheets share one lookup. Composites need their sheets loaded first, and playing
 * a clip needs an output that was both created and started. The audio tests add an output to the
 * same fixture.
 */
#include "game/Resources.h"

#include "audio/AudioClip.h"
#include "audio/AudioOutput.h"
#include "game/CompoSprite.h"
#include "game/CompoSpriteSet.h"
#include "game/Sprite.h"
#include "game/SpriteSheet.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/support/WavBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using restest::Bytes;
using restest::sheetFile;
using restest::spriteRecord;
using restest::thrownBy;

/// A stub context whose screen captures are stub images of its size.
class CaptureContext : public restest::StubContext {
public:
    int captures = 0;
    using RecordingContext::capture;
    // Null asks for a new 480 x 320 image, while a given image comes back as it is, so a test can
    // tell by the pointer whether the caller passed its old image in. The using declaration keeps
    // the base class overloads visible, which this override would otherwise hide.
    gr::Image* capture(gr::Image* image) override {
        ++captures;
        return image ? image : new restest::StubImage("screen", 480, 320, draws);
    }
};

// Writes one composite whose part i carries the numbers i * 10 and 0, so the second of two parts
// gets 10. The count is taken from the list, so it cannot disagree with the parts that follow.
Bytes compoFile(const std::string& name, const std::vector<std::string>& parts) {
    Bytes body;
    body.s16(1).s16(1).str(name).s16(static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
        body.str(parts[i]).s16(static_cast<int>(i) * 10).s16(0);
    return Bytes::file(Bytes().chunk("COMP", body));
}

// A font with the single glyph 'a'. The 4 and the 2 after the image name come back as the leading
// and the tracking.
Bytes fontFile() {
    Bytes body;
    body.s16(1).str("f.png").s16(4).s16(2).s16(1).append(
        restest::glyphRecord('a', 0, 0, 5, 14, 10));
    return Bytes::file(Bytes().chunk("FONT", body));
}

// The text chunks carry no locale name: they belong to the locales by position, so "Play" goes
// with en_EN and "Spielen" with de_DE. Changing the order of one list means changing the other.
Bytes textFile() {
    Bytes ids;
    ids.s16(1).str("PLAY");
    Bytes locales;
    locales.s16(2).str("en_EN").str("de_DE");
    Bytes text;
    text.s16(1)
        .chunk("LDAT", locales)
        .chunk("LIDS", ids)
        .chunk("TXGP", Bytes().str("Play"))
        .chunk("TXGP", Bytes().str("Spielen"));
    return Bytes::file(Bytes().chunk("TEXT", text));
}

// The order of the members matters: m_res is built from m_context, so the context has to be
// declared first, and it is then destroyed after m_res.
class ResourcesTest : public ::testing::Test {
protected:
    restest::Bundle m_bundle;
    lang::Ptr<CaptureContext> m_context = new CaptureContext;
    game::Resources m_res{m_context.ptr()};

    void SetUp() override {
        // The image files are empty, so nothing here can depend on pixels; sizes come from the
        // sprite records.
        for (const char* image : {"a/a.png", "b/b.png", "f.png"})
            m_bundle.write(image, std::vector<uint8_t>{});
        // The sprite "x" is in three sheets with the widths 20, 30 and 12, so its width tells
        // which sheet a lookup reached. The paths a/ui.dat and b/ui.dat share the base name "ui"
        // on purpose, and "only_a" is in the first sheet alone.
        m_bundle.write("a/ui.dat", sheetFile("a.png", {spriteRecord("x", 0, 0, 20, 10, 4, 6),
                                                       spriteRecord("only_a", 0, 0, 8, 8, 0, 0)}));
        m_bundle.write("b/ui.dat", sheetFile("b.png", {spriteRecord("x", 0, 0, 30, 30, 0, 0)}));
        m_bundle.write("b/other.dat", sheetFile("b.png", {spriteRecord("x", 0, 0, 12, 12, 1, 1),
                                                          spriteRecord("y", 0, 0, 2, 2, 0, 0)}));
        // Both parts of "house" can be found once a/ui.dat is loaded.
        m_bundle.write("house.dat", compoFile("house", {"x", "only_a"}));
        m_bundle.write("f.dat", fontFile());
        m_bundle.write("menu.dat", textFile());
    }

    // A running total for the whole test: nothing resets it, so each check counts the draws before
    // it too.
    size_t draws() const { return m_context->draws->size(); }
};

// Both paths give the key "ui". Without force the second call returns the sheet already there, and
// "x" keeps the width 20 of a/ui.dat; with force b/ui.dat is loaded in its place and the width
// becomes 30.
TEST_F(ResourcesTest, KeysAreBaseNamesAndForceLoadsAgain) {
    game::SpriteSheet* first = m_res.createSpriteSheet("a/ui.dat", false);
    EXPECT_EQ(m_res.createSpriteSheet("b/ui.dat", false), first);
    EXPECT_EQ(m_res.getSprite("x")->getWidth(), 20);
    game::SpriteSheet* second = m_res.createSpriteSheet("b/ui.dat", true);
    // From here on first is only an address to compare with: the reload may have dropped the last
    // reference to that sheet.
    EXPECT_NE(second, first);
    EXPECT_EQ(m_res.getSpriteSheet("ui"), second);
    EXPECT_EQ(m_res.getSprite("x")->getWidth(), 30);
    // The old sheet's names are gone with it.
    EXPECT_EQ(m_res.getSprite("only_a"), nullptr);
    // findSpriteSheet takes the name of a sprite, whereas getSpriteSheet above takes the key of
    // the sheet.
    EXPECT_EQ(m_res.findSpriteSheet("x"), second);
}

// Releasing a sheet removes the names of its sprites without asking who holds them now. Here "x"
// already belongs to b/other.dat and still goes when a/ui.dat is released, while "y", which
// a/ui.dat never had, stays.
TEST_F(ResourcesTest, ALaterNameWinsAndReleasingRemovesItWhateverTookItOver) {
    m_res.createSpriteSheet("a/ui.dat", false);
    game::SpriteSheet* other = m_res.createSpriteSheet("b/other.dat", false);
    EXPECT_EQ(m_res.getSprite("x")->getSheet(), other);
    m_res.releaseSpriteSheet("a/ui.dat");
    EXPECT_EQ(m_res.getSprite("x"), nullptr);
    EXPECT_NE(m_res.getSprite("y"), nullptr);
    EXPECT_EQ(m_res.getSpriteSheet("ui"), nullptr);
    // Releasing a file that was not loaded must pass without an exception.
    m_res.releaseSpriteSheet("nothing.dat");
}

TEST_F(ResourcesTest, CompositesResolveAgainstLoadedSheetsAndAFailedLoadKeepsTheEarlierSet) {
    // No sheet is loaded yet, so the first part, "x", is the one the message names.
    const std::string missing = thrownBy([&] { m_res.createCompoSpriteSet("house.dat", false); });
    EXPECT_NE(missing.find("Sprite \"x\" not loaded while loading"), std::string::npos) << missing;
    EXPECT_EQ(m_res.findCompoSpriteSet("house"), nullptr);

    m_res.createSpriteSheet("a/ui.dat", false);
    game::CompoSpriteSet* set = m_res.createCompoSpriteSet("house.dat", false);
    EXPECT_EQ(m_res.findCompoSpriteSet("house"), set);
    // Composites are kept apart from plain sprites: "house" is found by the composite lookups
    // only, and "x", a mere part of it, names no composite set.
    EXPECT_EQ(m_res.getSprite("house"), nullptr);
    EXPECT_EQ(m_res.findSpriteSheet("house"), nullptr);
    ASSERT_NE(m_res.getCompoSprite("house"), nullptr);
    EXPECT_EQ(m_res.findCompoSpriteSet("x"), nullptr);

    // The file now names a part that no sheet has. Even a forced load has to resolve the new set
    // before it gives up the old one, or the failure would leave "house" with nothing.
    m_bundle.write("house.dat", compoFile("house", {"missing"}));
    EXPECT_NE(thrownBy([&] { m_res.createCompoSpriteSet("house.dat", true); }), "");
    EXPECT_EQ(m_res.findCompoSpriteSet("house"), set);
}

TEST_F(ResourcesTest, DrawingAndSizesFollowTheKindOfTheName) {
    m_res.createSpriteSheet("a/ui.dat", false);
    m_res.createCompoSpriteSet("house.dat", false);
    const game::CompoSprite* house = m_res.getCompoSprite("house");
    struct Case {
        const char* name;
        int width, height, pivotX, pivotY;
    };
    // The numbers for "house" are read from the composite itself, so that row checks that the
    // calls pass them on, not how they are computed. An unknown name gives 0 for all four.
    const Case cases[] = {
        {"x", 20, 10, 4, 6},
        {"house", house->getWidth(), house->getHeight(), house->getPivotX(), house->getPivotY()},
        {"unknown", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_res.getSpriteWidth(c.name), c.width) << c.name;
        EXPECT_EQ(m_res.getSpriteHeight(c.name), c.height) << c.name;
        EXPECT_EQ(m_res.getSpritePivotX(c.name), c.pivotX) << c.name;
        EXPECT_EQ(m_res.getSpritePivotY(c.name), c.pivotY) << c.name;
    }

    // With the default anchor the point is the top left corner, so the opposite corner lies at 10
    // + 64 = 74 and 20 + 32 = 52.
    m_res.drawSprite("x", 10.f, 20.f, 64.f, 32.f, game::Anchor());
    ASSERT_EQ(draws(), 1u);
    EXPECT_FLOAT_EQ((*m_context->draws)[0].corners[3].x, 74.f);
    EXPECT_FLOAT_EQ((*m_context->draws)[0].corners[3].y, 52.f);
    // A composite keeps its natural size: each part at its own.
    m_res.drawSprite("house", 0.f, 0.f, 500.f, 500.f, game::Anchor());
    ASSERT_EQ(draws(), 3u);
    // Index 2 is the second part of "house", after the draw of "x" and the first part. It is
    // "only_a", which is 8 wide, so the requested 500 had no effect.
    const restest::Draw& part = (*m_context->draws)[2];
    EXPECT_FLOAT_EQ(part.corners[3].x - part.corners[0].x, 8.f);
    m_res.drawSprite("unknown", 0.f, 0.f, game::Anchor());
    EXPECT_EQ(draws(), 3u);
}

// The table is run twice, before a font exists and after the current one is released, since both
// states must give the same messages.
TEST_F(ResourcesTest, WithoutAFontTheMetricsAndDrawingFailWithTheirMessages) {
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"No font is set while trying to draw string",
         [&] { m_res.drawString("menu", "PLAY", 0.f, 0.f, game::Anchor()); }},
        {"No font is set while trying to get string width",
         [&] { m_res.getStringWidth("a", 0, 1); }},
        {"No font is set while trying to get font max ascending",
         [&] { m_res.getFontMaxAscending(); }},
        {"No font is set while trying to get font max descending",
         [&] { m_res.getFontMaxDescending(); }},
        {"No font is set while trying to get font leading", [&] { m_res.getFontLeading(); }},
        {"No font is set while trying to get font tracking", [&] { m_res.getFontTracking(); }},
        {"No font is set while trying to get font height!", [&] { m_res.getFontHeight(); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy(c.call), c.message);

    m_res.createBitmapFont("f.dat", false);
    // Asking for an unknown font leaves none in use, although "f" is loaded by now.
    m_res.useFont("nothing");
    // Index 4 is the row for the leading, so this line depends on the order of the table.
    EXPECT_EQ(thrownBy([&] { m_res.getFontLeading(); }), cases[4].message);
    m_res.useFont("f");
    EXPECT_EQ(m_res.getFontLeading(), 4);
    EXPECT_EQ(m_res.getFontTracking(), 2);
    // Tracking goes between glyphs and not after the last one: two glyphs are twice the width of
    // one plus a single gap of 2.
    EXPECT_EQ(m_res.getStringWidth("aa", 0, 2), m_res.getStringWidth("a", 0, 1) * 2 + 2);
    // Releasing the font in use also ends its use, so later calls report it instead of reaching a
    // font that is gone.
    m_res.releaseFont("f.dat");
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy(c.call), c.message);
}

// A text lookup has three outcomes: the id itself when the set is not loaded, an exception when
// the set is loaded but the current locale is not, and otherwise the text.
TEST_F(ResourcesTest, TextsFollowTheLoadedAndTheCurrentLocale) {
    EXPECT_EQ(m_res.getString("menu", "PLAY"), "PLAY");
    // Without the set this call neither fails nor is remembered, which is why the same locale has
    // to be loaded again after the set is created.
    m_res.loadLocale("menu", "en_EN");
    m_res.createTextGroupSet("menu.dat", false);
    EXPECT_NE(thrownBy([&] { m_res.getString("menu", "PLAY"); }), "");
    m_res.loadLocale("menu", "en_EN");
    EXPECT_EQ(m_res.getString("menu", "PLAY"), "Play");
    EXPECT_EQ(m_res.getString("menu", "NONE"), "NONE");
    // This only selects the locale. Its texts still have to be loaded, so the next lookup throws.
    m_res.useLocale("de_DE");
    EXPECT_EQ(m_res.getLocale(), "de_DE");
    EXPECT_NE(thrownBy([&] { m_res.getString("menu", "PLAY"); }), "");
    m_res.loadLocale("menu", "de_DE");
    EXPECT_EQ(m_res.getString("menu", "PLAY"), "Spielen");
    // A locale the set does not list drops the loaded ones before it fails.
    EXPECT_NE(thrownBy([&] { m_res.loadLocale("menu", "xx_XX"); }), "");
    EXPECT_NE(thrownBy([&] { m_res.getString("menu", "PLAY"); }), "");
    // A forced reload brings no locale with it, so the lookup keeps failing until one is loaded.
    m_res.createTextGroupSet("menu.dat", true);
    EXPECT_NE(thrownBy([&] { m_res.getString("menu", "PLAY"); }), "");
    m_res.releaseTextGroupSet("menu.dat");
    EXPECT_EQ(m_res.getString("menu", "PLAY"), "PLAY");
}

// The first capture makes a sheet and a sprite, both named "shot". The second hands the sheet's
// own image to the context, so pointers to the sheet and the image stay valid across captures.
TEST_F(ResourcesTest, CapturesMakeOneSheetOfTheScreenAndThenCopyIntoIt) {
    m_res.captureSprite("shot");
    game::SpriteSheet* sheet = m_res.getSpriteSheet("shot");
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(m_res.getSprite("shot"), nullptr);
    EXPECT_EQ(m_res.getSpriteWidth("shot"), 480);
    EXPECT_EQ(m_res.getSpriteHeight("shot"), 320);
    gr::Image* image = sheet->getImage();
    m_res.captureSprite("shot");
    // Two calls show that the second capture did reach the context and was not answered from the
    // existing sheet.
    EXPECT_EQ(m_context->captures, 2);
    EXPECT_EQ(m_res.getSpriteSheet("shot"), sheet);
    EXPECT_EQ(sheet->getImage(), image);
}

// A capture named like a sprite of a loaded sheet takes the name over; releasing
// either sheet afterwards leaves no name that points at a released sprite.
TEST_F(ResourcesTest, ACaptureOverALoadedSpriteNameLeavesNoDanglingName) {
    m_res.createSpriteSheet("b/other.dat", false);
    // The captured "x" is 480 wide and the one from b/other.dat 12, so the width shows which of
    // them holds the name.
    m_res.captureSprite("x");
    EXPECT_EQ(m_res.findSpriteSheet("x"), m_res.getSpriteSheet("x"));
    EXPECT_EQ(m_res.getSpriteWidth("x"), 480);
    // The name does not fall back to the sprite of b/other.dat, which is still loaded; drawing it
    // then does nothing.
    m_res.releaseSpriteSheet("x");
    EXPECT_EQ(m_res.getSprite("x"), nullptr);
    m_res.drawSprite("x", 0.f, 0.f, game::Anchor());
    EXPECT_EQ(draws(), 0u);
    m_res.captureSprite("x");
    // Now the other way round: the lookup by name is lost although the capture owns it, but the
    // captured sheet stays registered and still holds its sprite.
    m_res.releaseSpriteSheet("other");
    EXPECT_EQ(m_res.getSprite("x"), nullptr);
    EXPECT_NE(m_res.getSpriteSheet("x"), nullptr);
    EXPECT_NE(m_res.getSpriteSheet("x")->getSprite("x"), nullptr);
}

TEST_F(ResourcesTest, ReleasingASheetReleasesTheCompositeSetsThatUseItFirst) {
    m_res.createSpriteSheet("a/ui.dat", false);
    m_res.createSpriteSheet("b/other.dat", false);
    m_bundle.write("tower.dat", compoFile("tower", {"y"}));
    m_res.createCompoSpriteSet("tower.dat", false);
    // The file from SetUp also uses "x", which b/other.dat has taken over by now. With "only_a"
    // alone, "house" depends on a/ui.dat only and "tower" on b/other.dat only, so the release must
    // hit just one of them.
    m_bundle.write("house.dat", compoFile("house", {"only_a"}));
    m_res.createCompoSpriteSet("house.dat", false);
    m_res.releaseSpriteSheet("a/ui.dat");
    EXPECT_EQ(m_res.getCompoSprite("house"), nullptr);
    EXPECT_EQ(m_res.findCompoSpriteSet("house"), nullptr);
    EXPECT_NE(m_res.findCompoSpriteSet("tower"), nullptr);
    m_res.drawSprite("house", 0.f, 0.f, game::Anchor());
    EXPECT_EQ(draws(), 0u);
    // The set is gone from the registry, so it can be loaded again once its sheet is.
    m_res.createSpriteSheet("a/ui.dat", false);
    EXPECT_NE(m_res.createCompoSpriteSet("house.dat", false), nullptr);
}

TEST_F(ResourcesTest, TheClipRectIsStoredAndGivenToTheContext) {
    // The default is wide enough not to cut the screen, and it is not given to the context: that
    // keeps its own clip until setClipRect is called.
    EXPECT_EQ(m_res.getClipRect(), gr::Rect(-10000, -10000, 10000, 10000));
    EXPECT_EQ(m_context->getRenderState2D().clip, gr::RenderState2D().clip);
    m_res.setClipRect(gr::Rect(10, 20, 110, 70));
    EXPECT_EQ(m_res.getClipRect(), gr::Rect(10, 20, 110, 70));
    EXPECT_EQ(m_context->getRenderState2D().clip, gr::Rect(10, 20, 110, 70));
}

// Calls that need a device throw, each with its own text. The queries and stop calls after the
// loop must be harmless instead, giving 0, false or null.
TEST_F(ResourcesTest, WithoutAnOutputAudioCallsFailWithTheirMessages) {
    const struct {
        const char* message;
        std::function<void()> call;
    } cases[] = {
        {"Trying to create audio but no audio output has been created",
         [&] { m_res.createAudio("s.wav", "s", true); }},
        {"Trying to play audio clip but no audio output has been created",
         [&] { m_res.playAudio("s", 1.f, false, 0); }},
        {"Trying to stop audio clip but no audio output has been created",
         [&] { m_res.stopAudio("s"); }},
        {"Trying to stop all audio clips but no audio output has been created",
         [&] { m_res.stopAllAudio(); }},
        {"Trying to start audio output but no audio output has been created",
         [&] { m_res.startAudioOutput(); }},
        {"Trying to start audio input but no audio input has been created",
         [&] { m_res.startAudioInput(); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownBy(c.call), c.message);
    EXPECT_EQ(m_res.getMasterVolume(), 0.f);
    m_res.setMasterVolume(0.5f);
    EXPECT_FALSE(m_res.isAudioPlaying("s"));
    EXPECT_FALSE(m_res.isAudioPlaying(0));
    m_res.stopAudioOutput();
    m_res.stopAudioInput();
    EXPECT_EQ(m_res.getAudioOutput(), nullptr);
}

class ResourcesAudioTest : public ResourcesTest {
protected:
    // The variable makes OpenAL Soft use its null driver, so the tests need no sound hardware. It
    // has to be set before the output is created, because the library picks its driver when it
    // starts up.
    void SetUp() override {
        ResourcesTest::SetUp();
        setenv("ALSOFT_DRIVERS", "null", 1);
        m_res.createAudioOutput({2, 16, 44100});
    }
};

TEST_F(ResourcesAudioTest, PreloadedClipsHoldWhatTheFileHoldsEvenWhenItsHeaderClaimsMore) {
    // The file holds 2000 bytes of samples, and a clip gets the smaller of that and the claimed
    // size: 1000 stays 1000, 100000 becomes 2000. The last two values are the largest signed
    // 32-bit number and one that would turn into -1 if read as signed.
    const struct {
        uint32_t claimed;
        int expected;
    } cases[] = {
        {2000, 2000}, {1000, 1000}, {100000, 2000}, {0x7fffffffu, 2000}, {0xffffffffu, 2000}};
    for (const auto& c : cases) {
        m_bundle.write("s.wav", testsupport::monoWav(1000, c.claimed));
        audio::AudioClip* preloaded = m_res.createAudio("s.wav", "p", false);
        EXPECT_EQ(preloaded->dataSize(), c.expected) << c.claimed;
        EXPECT_EQ(preloaded->sampleRate(), 22050);
        EXPECT_EQ(preloaded->channels(), 1);
        audio::AudioClip* streamed = m_res.createAudio("s.wav", "s", true);
        EXPECT_EQ(streamed->dataSize(), c.expected) << c.claimed;
    }
    EXPECT_EQ(m_res.getAudioClip("p")->dataSize(), 2000);
}

TEST_F(ResourcesAudioTest, ClipsPlayStopAndAreReplacedByName) {
    // 80000 bytes at the 22050 Hz these files use last about 1.8 seconds, long enough for a clip
    // to be still playing when it is checked.
    m_bundle.write("s.wav", testsupport::monoWav(40000, 80000));
    m_res.createAudio("s.wav", "s", false);
    EXPECT_EQ(m_res.playAudio("s", 1.f, true, 0), -1) << "the output is not started";
    EXPECT_TRUE(m_res.startAudioOutput());
    EXPECT_TRUE(m_res.getAudioOutput()->isStarted());
    // An unknown clip gives -1 like an output that is not started; neither case throws.
    EXPECT_EQ(m_res.playAudio("unknown", 1.f, false, 0), -1);
    const int id = m_res.playAudio("s", 1.f, true, 0);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(m_res.isAudioPlaying("s"));
    EXPECT_TRUE(m_res.isAudioPlaying(id));
    // A new clip of the name stops the old one before it takes the name.
    audio::AudioClip* replacement = m_res.createAudio("s.wav", "s", true);
    EXPECT_FALSE(m_res.isAudioPlaying(id));
    EXPECT_EQ(m_res.getAudioClip("s"), replacement);
    const int second = m_res.playAudio("s", 1.f, true, 0);
    EXPECT_TRUE(m_res.isAudioPlaying("s"));
    m_res.stopAudio("s");
    EXPECT_FALSE(m_res.isAudioPlaying(second));

    // The same clip may appear twice: 2 * 80000 bytes give 160000.
    std::vector<lang::Ptr<audio::AudioClip>> parts = {m_res.getAudioClip("s"),
                                                      m_res.getAudioClip("s")};
    EXPECT_EQ(m_res.createCompositeAudio("both", parts)->dataSize(), 160000);
    m_res.playAudio("both", 1.f, false, 1);
    EXPECT_TRUE(m_res.isAudioPlaying("both"));
    m_res.stopAllAudio();
    EXPECT_FALSE(m_res.isAudioPlaying("both"));

    m_res.setMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(m_res.getMasterVolume(), 0.25f);
    // Stopping keeps the output object, so it can still be asked for its state.
    m_res.stopAudioOutput();
    EXPECT_FALSE(m_res.getAudioOutput()->isStarted());
}

// The fixture has already made a working output. A failed attempt to make another also gives that
// one up, so the state is the same as if none had been created.
TEST_F(ResourcesAudioTest, AFailedOutputLeavesNone) {
    EXPECT_NE(thrownBy([&] { m_res.createAudioOutput({3, 16, 44100}); }), "");
    EXPECT_EQ(m_res.getAudioOutput(), nullptr);
    EXPECT_EQ(m_res.getMasterVolume(), 0.f);
}

} // namespace
