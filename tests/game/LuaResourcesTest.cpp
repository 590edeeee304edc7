/*
 * Runs small Lua scripts against the `res` table that LuaResources publishes, then checks what
 * they leave behind: globals, error messages, recorded draws, the context's clip rectangle and the
 * URLs handed to the launcher. The fixture writes a one-sprite sheet and a two-part composite into
 * a temporary bundle and builds a fresh Lua state, context and library for each test. Scripts go
 * through `run`, which turns a raised error into a string, so a test checks for "" before it reads
 * the globals. Order matters inside a script: a sheet has to be loaded before a composite that
 * names its sprites, and an audio output has to exist before clips are created or played.
 */
#include "game/LuaResources.h"

#include "audio/AudioClip.h"
#include "game/CompoSprite.h"
#include "io/ByteArrayInputStream.h"
#include "lua/LuaException.h"
#include "lua/LuaStackRestore.h"
#include "lua/LuaState.h"
#include "pf/Launcher.h"
#include "pf/URLOpener.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using restest::Bytes;
using restest::spriteRecord;

/// The natives of the library, in the order they are registered.
const char* const kNatives[] = {
    "setPath",
    "createSpriteSheet",
    "createCompoSpriteSet",
    "createBitmapFont",
    "createTextGroupSet",
    "createAudioOutput",
    "createAudioInput",
    "createAudio",
    "createCompositeAudio",
    "captureSprite",
    "releaseSpriteSheet",
    "releaseCompoSpriteSet",
    "releaseFont",
    "releaseTextGroupSet",
    "loadLocale",
    "useLocale",
    "useFont",
    "drawSprite",
    "drawCompoSprite",
    "drawString",
    "setClipRect",
    "getClipRect",
    "getString",
    "playAudio",
    "stopAudio",
    "stopAllAudio",
    "isAudioPlaying",
    "getSpriteBounds",
    "getSpritePivot",
    "getCompoSpriteBounds",
    "getCompoSpriteData",
    "getStringWidth",
    "getFontMaxAscending",
    "getFontMaxDescending",
    "getFontLeading",
    "getFontTracking",
    "getFontHeight",
    "getLocale",
    "startAudioOutput",
    "stopAudioOutput",
    "startAudioInput",
    "stopAudioInput",
    "setMasterVolume",
    "setTrackVolume",
    "getTrackVolume",
    "openURL",
};

// Accepts whatever it is given and notes it, so a false result from res.openURL cannot have come
// from here.
class RecordingOpener : public pf::URLOpener {
public:
    std::vector<std::string> opened;
    bool open(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    bool canOpen(const std::string&) override { return true; }
};

// Members are built in the order written and released in reverse. The bundle root is therefore set
// before the library exists and removed last, and m_res, which is built from the bare pointers of
// m_lua and m_context, goes before either of them.
class LuaResourcesTest : public ::testing::Test {
protected:
    restest::Bundle m_bundle;
    lang::Ptr<lua::LuaState> m_lua = new lua::LuaState;
    lang::Ptr<restest::StubContext> m_context = new restest::StubContext;
    lang::Ptr<game::LuaResources> m_res = new game::LuaResources(m_lua.ptr(), m_context.ptr());

    void SetUp() override {
        // Selects OpenAL Soft's null driver, so tests that create an audio output need no sound
        // device. It has to be set before a script calls createAudioOutput.
        setenv("ALSOFT_DRIVERS", "null", 1);
        // An empty file is enough: StubContext answers every image loaded from a file with a 64 x
        // 64 StubImage, whatever the bytes hold.
        m_bundle.write("data/a.png", std::vector<uint8_t>{});
        Bytes sheet;
        // Sprite s is 20 x 10 with its pivot at (4, 6); the expected rectangles and bounds further
        // down derive from these numbers.
        sheet.s16(1).str("a.png").s16(1).append(spriteRecord("s", 0, 0, 20, 10, 4, 6));
        m_bundle.write("data/ui.dat", Bytes::file(Bytes().chunk("SPRT", sheet)));
        Bytes compo;
        // The composite uses s twice, at (0, 0) and at (30, 5). It refers to the sprite by name
        // only, so it loads only once ui.dat has.
        compo.s16(1).s16(1).str("pair").s16(2).str("s").s16(0).s16(0).str("s").s16(30).s16(5);
        m_bundle.write("data/pair.dat", Bytes::file(Bytes().chunk("COMP", compo)));
    }

    /// Runs the text; returns the message of the error it raised, "" for none.
    std::string run(const std::string& text) {
        io::ByteArrayInputStream in(text.data(), static_cast<int>(text.size()));
        try {
            // This executes the text as well as compiling it, which is why runtime errors arrive
            // in the handler and globals are set once it returns.
            m_lua->compile(in, "test", nullptr);
        } catch (const lang::Throwable& e) {
            return e.getMessage().format();
        }
        return "";
    }

    float number(const char* name) { return m_lua->globals().getNumber(name); }
    // The list is shared with the stub images and only grows, so it holds the draws of the whole
    // test in call order.
    std::vector<restest::Draw>& draws() { return *m_context->draws; }
};

TEST_F(LuaResourcesTest, PublishesItsTableWithEveryNative) {
    ASSERT_TRUE(m_lua->globals().isTable("res"));
    // A failed Lua assert raises an error, so a missing native shows up as a non-empty message.
    for (const char* name : kNatives)
        EXPECT_EQ(run(std::string("assert(type(res.") + name + ") == 'function')"), "") << name;
    // Counts the list above, not the Lua table. A native added to the library stays unchecked
    // until its name and this number are updated.
    EXPECT_EQ(std::size(kNatives), 46u);
    EXPECT_EQ(m_res->getResources(), m_res->getResources());
}

TEST_F(LuaResourcesTest, MasterVolumeIsZeroAndUnchangedWithoutAnAudioOutput) {
    EXPECT_EQ(m_res->getMasterVolume(), 0.f);
    m_res->setMasterVolume(0.7f);
    EXPECT_EQ(m_res->getMasterVolume(), 0.f);
    // Without an output the volume natives do nothing quietly, unlike playAudio or stopAudio,
    // which raise an error. The same script reads back 0.5 once an output exists.
    EXPECT_EQ(run("res.setTrackVolume(0.5, 3) v = res.getTrackVolume(3)"), "");
    EXPECT_EQ(number("v"), 0.f);
}

TEST_F(LuaResourcesTest, WrongArgumentsRaiseTheStrictReadersErrors) {
    // An omitted argument is reported as INVALID and an explicit nil as NIL. The string '3' is
    // refused by isAudioPlaying, although a name such as 'c' is accepted in the audio test below.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"res.playAudio()",
         "playAudio: Excepted type STRING at stack position 1 but found INVALID"},
        {"res.createAudioOutput(2, 16)",
         "createAudioOutput: Excepted type NUMBER at stack position 3 but found INVALID"},
        {"res.createAudio('a.wav', 'a', nil)",
         "createAudio: Excepted type BOOLEAN at stack position 3 but found NIL"},
        {"res.createSpriteSheet(1)",
         "createSpriteSheet: Excepted type STRING at stack position 1 but found NUMBER"},
        {"res.drawSprite('s', 1, 'x')",
         "drawSprite: Excepted type NUMBER at stack position 3 but found STRING"},
        {"res.drawSprite('s', 1, 2, 'NOWHERE')", "Invalid anchor: NOWHERE"},
        {"res.drawString('t', 'id', 0)",
         "drawString: Excepted type NUMBER at stack position 4 but found INVALID"},
        {"res.isAudioPlaying('3')",
         "isAudioPlaying: Excepted type NUMBER at stack position 1 but found STRING"},
        {"res.setClipRect(1, 2, 3)",
         "setClipRect: Excepted type NUMBER at stack position 4 but found INVALID"},
        {"res.getSpriteBounds()",
         "getSpriteBounds: Excepted type STRING at stack position 2 but found INVALID"},
        {"res.getCompoSpriteData(5)",
         "getCompoSpriteData: Excepted type STRING at stack position 1 but found NUMBER"},
        {"res.createCompositeAudio('c', 'x')",
         "createCompositeAudio: Excepted type TABLE at stack position 2 but found STRING"},
        {"res.openURL()", "openURL: Excepted type STRING at stack position 1 but found INVALID"},
        {"res.playAudio('a', 1, 1)",
         "playAudio: Excepted type BOOLEAN at stack position 3 but found NUMBER"},
    };
    for (const auto& c : cases) {
        const std::string message = run(c.script);
        // rfind from position 0 is a starts-with test, so text following the expected message is
        // allowed.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.script << ": " << message;
    }
}

TEST_F(LuaResourcesTest, MissingResourcesRaiseTheRegistrysMessages) {
    // The cases share one Lua state, so none of them may set a font or succeed in creating an
    // audio output, or later cases would stop failing. An empty message means that some error is
    // required but its wording is left open.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"res.drawString('t', 'id', 0, 0)", "No font is set while trying to draw string"},
        {"res.getStringWidth('abc')", "No font is set while trying to get string width"},
        {"res.getFontMaxAscending()", "No font is set while trying to get font max ascending"},
        {"res.getFontMaxDescending()", "No font is set while trying to get font max descending"},
        {"res.getFontLeading()", "No font is set while trying to get font leading"},
        {"res.getFontTracking()", "No font is set while trying to get font tracking"},
        {"res.getFontHeight()", "No font is set while trying to get font height!"},
        {"res.createAudio('a.wav', 'a')",
         "Trying to create audio but no audio output has been created"},
        {"res.playAudio('a')", "Trying to play audio clip but no audio output has been created"},
        {"res.stopAudio('a')", "Trying to stop audio clip but no audio output has been created"},
        {"res.stopAllAudio()",
         "Trying to stop all audio clips but no audio output has been created"},
        {"res.startAudioOutput()",
         "Trying to start audio output but no audio output has been created"},
        {"res.startAudioInput()",
         "Trying to start audio input but no audio input has been created"},
        {"res.createCompoSpriteSet('data/pair.dat')", "Sprite \"s\" not loaded while loading"},
        {"res.createAudioOutput(3, 16, 44100)", ""},
    };
    for (const auto& c : cases) {
        const std::string message = run(c.script);
        if (*c.message)
            EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.script << ": " << message;
        else
            EXPECT_NE(message, "") << c.script;
    }
    EXPECT_NE(run("res.createSpriteSheet('data/nothing.dat')"), "");
    // With an output in place, an unknown clip name is no longer an error: stopAudio ignores it
    // and playAudio returns -1.
    EXPECT_EQ(run("res.createAudioOutput(2, 16, 44100) res.startAudioOutput()\n"
                  "res.setChannelCount = nil res.stopAudio('none') ok = res.playAudio('none')"),
              "");
    EXPECT_EQ(number("ok"), -1.f);
    // Track 9 is outside the range 0 to 7, yet no error is raised when the clip is unknown.
    const std::string track = run("res.playAudio('none', 1, false, 9)");
    EXPECT_EQ(track, "");
    EXPECT_EQ(run("res.setTrackVolume(0.5, 3) v = res.getTrackVolume(3)"), "");
    EXPECT_FLOAT_EQ(number("v"), 0.5f);
    // 8 is the first track past the end, so this pins the upper bound.
    EXPECT_EQ(run("res.setTrackVolume(0.5, 8)").rfind("Track 8 out of bounds! Range [0-7]", 0), 0u);
}

TEST_F(LuaResourcesTest, DrawSpriteTakesTheDotAndTheColonCall) {
    // The fourth call gives a width without a height and keeps the natural 20 x 10 size. The last
    // one draws a plain sheet sprite through drawCompoSprite.
    ASSERT_EQ(run("res.setPath('data') res.createSpriteSheet('ui.dat', 1)\n"
                  "res.drawSprite('s', 10, 20)\n"
                  "res:drawSprite('s', 10, 20)\n"
                  "res.drawSprite('s', 10, 20, 'TOP', 'LEFT', 64, 32)\n"
                  "res.drawSprite('s', 10, 20, 'TOP', 'LEFT', 64)\n"
                  "res:drawCompoSprite('s', 10, 20, 'BOTTOM', 'RIGHT')\n"),
              "");
    // Has to stop the test on a mismatch, because the loop below indexes the expected table by the
    // number of draws.
    ASSERT_EQ(draws().size(), 5u);
    // By default the pivot lands on the point: 10 - 4 = 6 and 20 - 6 = 14, ending at 26 and 24.
    // TOP LEFT starts at (10, 20), and 64 x 32 ends at (74, 52). BOTTOM RIGHT ends at (10, 20), so
    // it starts at (-10, 10).
    const struct {
        float left, top, right, bottom;
    } expected[] = {
        {6.f, 14.f, 26.f, 24.f},  {6.f, 14.f, 26.f, 24.f},   {10.f, 20.f, 74.f, 52.f},
        {10.f, 20.f, 30.f, 30.f}, {-10.f, 10.f, 10.f, 20.f},
    };
    for (size_t i = 0; i < draws().size(); ++i) {
        // Corner 0 is the top left and corner 3 the bottom right, which together fix the
        // rectangle.
        EXPECT_FLOAT_EQ(draws()[i].corners[0].x, expected[i].left) << i;
        EXPECT_FLOAT_EQ(draws()[i].corners[0].y, expected[i].top) << i;
        EXPECT_FLOAT_EQ(draws()[i].corners[3].x, expected[i].right) << i;
        EXPECT_FLOAT_EQ(draws()[i].corners[3].y, expected[i].bottom) << i;
    }
}

TEST_F(LuaResourcesTest, BoundsPivotsAndCompositeDataAnswerForBothKinds) {
    ASSERT_EQ(run("res.setPath('data') res.createSpriteSheet('ui.dat')\n"
                  "res.createCompoSpriteSet('pair.dat')\n"
                  "w, h = res.getSpriteBounds('s')\n"
                  "px, py = res:getSpritePivot('s')\n"
                  "l, t, r, b = res.getCompoSpriteBounds('s')\n"
                  "sheetData = res.getCompoSpriteData('s')\n"
                  "noData = res.getCompoSpriteData('unknown')\n"
                  "pair = res.getCompoSpriteData('pair')\n"
                  "uw, uh = res.getSpriteBounds('unknown')\n"),
              "");
    // Composite bounds are relative to the pivot: left -4, top -6, right 20 - 4 = 16, bottom 10 -
    // 6 = 4. An unknown sprite yields zeros instead of an error.
    const struct {
        const char* name;
        float value;
    } cases[] = {{"w", 20}, {"h", 10}, {"px", 4}, {"py", 6}, {"l", -4},
                 {"t", -6}, {"r", 16}, {"b", 4},  {"uw", 0}, {"uh", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(number(c.name), c.value) << c.name;
    // A plain sprite and an unknown name both give an empty table, so a script cannot tell them
    // apart by this call.
    EXPECT_EQ(m_lua->globals().getTable("sheetData").size(), 0);
    EXPECT_EQ(m_lua->globals().getTable("noData").size(), 0);
    const lua::LuaTable pair = m_lua->globals().getTable("pair");
    ASSERT_EQ(pair.size(), 2);
    // Lua tables count from 1, so this is the second part, stored as name, x and y.
    EXPECT_EQ(pair.getTable(2).getString(1), "s");
    EXPECT_EQ(pair.getTable(2).getNumber(2), 30.f);
    EXPECT_EQ(pair.getTable(2).getNumber(3), 5.f);
}

TEST_F(LuaResourcesTest, TheClipRectTruncatesItsCorners) {
    // The right edge is 10.5 + 100.4 = 110.9, cut to 110, and the bottom 20.5 + 50.4 = 70.9, cut
    // to 70. Less the cut corner (10, 20), that leaves 100 x 50; rounding would have put the right
    // edge at 111.
    ASSERT_EQ(run("a, b, c, d = res.getClipRect()\n"
                  "res.setClipRect(10.5, 20.5, 100.4, 50.4)\n"
                  "l, t, w, h = res.getClipRect()\n"),
              "");
    EXPECT_EQ(number("a"), -10000.f);
    EXPECT_EQ(number("c"), 20000.f);
    EXPECT_EQ(number("l"), 10.f);
    EXPECT_EQ(number("t"), 20.f);
    EXPECT_EQ(number("w"), 100.f);
    EXPECT_EQ(number("h"), 50.f);
    // The context keeps the right and bottom edges, while the script reads and writes a width and
    // a height.
    EXPECT_EQ(m_context->getRenderState2D().clip, gr::Rect(10, 20, 110, 70));
}

TEST_F(LuaResourcesTest, AudioNativesReadTheirDefaults) {
    std::vector<uint8_t> wav = {'R', 'I', 'F',  'F',  36 + 8, 0, 0, 0, 'W', 'A', 'V', 'E',  'f',
                                'm', 't', ' ',  16,   0,      0, 0, 1, 0,   1,   0,   0x22, 0x56,
                                0,   0,   0x44, 0xAC, 0,      0, 2, 0, 16,  0,   'd', 'a',  't',
                                'a', 8,   0,    0,    0,      1, 2, 3, 4,   5,   6,   7,    8};
    m_bundle.write("data/a.wav", wav);
    // The first playAudio comes before startAudioOutput on purpose and gives -1. Fractions are
    // accepted for the track (2.9) and the id (id + 0.7 still finds the sound), and a table passed
    // to isAudioPlaying gives false, not an error.
    ASSERT_EQ(run("res.setPath('data') res.createAudioOutput(2, 16, 44100)\n"
                  "res.createAudio('a.wav', 'a') res.createAudio('a.wav', 'p', false)\n"
                  "res.createCompositeAudio('c', {'a', 'missing', 'p', 5, {}, 'a'})\n"
                  "stopped = res.playAudio('a')\n"
                  "res.startAudioOutput()\n"
                  "id = res.playAudio('c', 0.5, true, 2.9)\n"
                  "playing = res.isAudioPlaying(id + 0.7)\n"
                  "byName = res.isAudioPlaying('c')\n"
                  "other = res.isAudioPlaying({})\n"),
              "");
    EXPECT_EQ(number("stopped"), -1.f);
    EXPECT_GE(number("id"), 0.f);
    EXPECT_TRUE(m_lua->globals().getBoolean("playing"));
    EXPECT_TRUE(m_lua->globals().getBoolean("byName"));
    EXPECT_FALSE(m_lua->globals().getBoolean("other"));
    // The composite holds a and p; the number 5 names no clip and the table ends it.
    EXPECT_EQ(m_res->getResources()->getAudioClip("c")->dataSize(), 16);
}

TEST_F(LuaResourcesTest, OpenURLAsksTheLauncherAndRefusesWhatIsNoURL) {
    lang::Ptr<RecordingOpener> opener = new RecordingOpener;
    // The opener is shared by the whole process, so the previous one is kept and put back for
    // later tests.
    const lang::Ptr<pf::URLOpener> saved = pf::LauncherImpl::opener();
    pf::LauncherImpl::setOpener(opener);
    ASSERT_EQ(run("ok = res.openURL('https://example.org/a?b=c')\n"
                  "bad = res.openURL('x; rm -rf /')\n"),
              "");
    pf::LauncherImpl::setOpener(saved);
    EXPECT_TRUE(m_lua->globals().getBoolean("ok"));
    EXPECT_FALSE(m_lua->globals().getBoolean("bad"));
    // Only the first string arrives, which shows that the second is refused before the opener is
    // asked.
    EXPECT_EQ(opener->opened, (std::vector<std::string>{"https://example.org/a?b=c"}));
}

} // namespace
