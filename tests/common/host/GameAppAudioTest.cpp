// The game's start-up texts and sound: the basic texts in English, the clip limits of
// the start-up assets, the audio setting at activation and in the frame step, and the
// volume keys on the output's master volume.
#include "audio/AudioOutput.h"
#include "game/LuaResources.h"
#include "host/GameApp.h"
#include "tests/common/GameAppFixtures.h"
#include "tests/game/ResourceTestSupport.h"
#include "tests/support/WavBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using restest::Bytes;

// Tests that start without these lines have no audio output at all.
const char kOutput[] = "res.createAudioOutput(2, 16, 44100)\n"
                       "res.createAudio('sounds/a.wav', 'a', false)\n";

// The constructor only prepares the environment and the sound file. A test must call startWith
// before it uses resources, output or frame, as m_app is null until then.
class GameAudioTest : public gametest::GameAppFixture {
protected:
    GameApp* m_app = nullptr;

    GameAudioTest() {
        // OpenAL Soft reads this variable when it initialises and then uses its null backend, so
        // the tests need no sound device. It therefore has to be set before the game starts.
        setenv("ALSOFT_DRIVERS", "null", 1);
        write("data_iphone/sounds/a.wav", testsupport::monoWav(44100));
    }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The path is relative to the bundle, whose subdirectories may not exist yet. The stream
        // is a temporary, so the file is closed, and complete for the game to read, when the
        // statement ends.
        const std::filesystem::path path = std::filesystem::path(bundle()) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    /// Starts the game whose createStartUpAssets runs the text.
    void startWith(const std::string& assets) {
        // The script has to be on disk before start() runs it.
        writeGameLogic("function createStartUpAssets()\n" + assets + "\nend\n");
        m_app = &start();
    }

    game::Resources& resources() { return *m_app->resourceLibrary()->getResources(); }
    audio::AudioOutput* output() { return resources().getAudioOutput(); }
    void frame() { m_app->update(1.f / 60.f, m_context.ptr(), 3); }
};

TEST_F(GameAudioTest, StartUpLoadsTheBasicTextsAndUsesEnglish) {
    // The text groups follow the order of the locales: the first TXGP is German, the second
    // English, each with one text for the one id PLAY.
    Bytes locales;
    locales.s16(2).str("de_DE").str("en_EN");
    Bytes text;
    text.s16(1)
        .chunk("LDAT", locales)
        .chunk("LIDS", Bytes().s16(1).str("PLAY"))
        .chunk("TXGP", Bytes().str("Spielen"))
        .chunk("TXGP", Bytes().str("Play"));
    write("data_iphone/localization/TEXTS_BASIC.dat",
          Bytes::file(Bytes().chunk("TEXT", text)).data);
    // The script chooses German itself, so finding English afterwards shows that its choice does
    // not survive start-up.
    startWith("res.createTextGroupSet('localization/TEXTS_BASIC.dat')\n"
              "res.useLocale('de_DE')\n");
    EXPECT_EQ(resources().getLocale(), "en_EN");
    EXPECT_EQ(resources().getString("TEXTS_BASIC", "PLAY"), "Play");
}

TEST_F(GameAudioTest, TheStartUpAssetsGetTheirClipLimitsPerTrack) {
    startWith(kOutput);
    ASSERT_TRUE(m_app->activateAudio(true));
    ASSERT_TRUE(output()->isStarted());
    const struct {
        int track;
        int limit;
    } cases[] = {{1, 4}, {2, 6}, {3, 3}, {4, 5}, {5, 5}, {0, 12}, {6, 12}};
    // Clips started for one track keep playing while the next is filled, so these are limits per
    // track and not a shared total. For tracks 0 and 6 the 12 is only the number tried: all must
    // play, and no refusal is expected.
    for (const auto& c : cases) {
        for (int i = 0; i < c.limit; ++i)
            EXPECT_GE(resources().playAudio("a", 1.f, true, c.track), 0) << c.track;
        if (c.limit < 12) {
            EXPECT_EQ(resources().playAudio("a", 1.f, true, c.track), -1) << c.track;
        }
    }
    // The script may change a limit; a track outside the mixer's is refused.
    run("setChannelCountLimit(3, 4)");
    // Three clips already play on track 3, so raising the limit from 3 to 4 leaves room for
    // exactly one more.
    EXPECT_GE(resources().playAudio("a", 1.f, true, 3), 0);
    EXPECT_EQ(resources().playAudio("a", 1.f, true, 3), -1);
    // Without an exception this yields an empty string, which then fails the prefix check below.
    const std::string refused = [&] {
        try {
            run("setChannelCountLimit(8, 1)");
        } catch (const lang::Throwable& e) {
            return e.getMessage().format();
        }
        return std::string();
    }();
    EXPECT_EQ(refused.rfind("Track 8 out of bounds! Range [0-7]", 0), 0u) << refused;
}

TEST_F(GameAudioTest, WithoutAnOutputTheLimitsAndTheChannelNativeDoNothing) {
    startWith("");
    EXPECT_EQ(output(), nullptr);
    // Track 9 would be out of bounds with an output; without one the call must return without an
    // error.
    run("setChannelCountLimit(9, 1)");
    EXPECT_TRUE(m_app->activateAudio(true));
    frame();
    EXPECT_TRUE(m_app->activateAudio(false));
}

// A missing setting counts as audio on, at activation and in the frame step alike, so
// a first launch without saved settings plays its sound.
TEST_F(GameAudioTest, TheAudioSettingDecidesAtActivationAndInTheFrameStep) {
    // Only a boolean false turns the sound off. A missing table, a missing field or a value of
    // another type, such as the string 'no', leaves it on.
    const struct {
        const char* settings;
        bool plays;
    } cases[] = {
        {"settings = nil", true},
        {"settings = {}", true},
        {"settings = {root = {}}", true},
        {"settings = {root = {audioEnabled = 'no'}}", true},
        {"settings = {root = {audioEnabled = true}}", true},
        {"settings = {root = {audioEnabled = false}}", false},
    };
    startWith(kOutput);
    for (const auto& c : cases) {
        run(c.settings);
        // Stopping first gives each case the same starting point, so a started output can only
        // come from the activation that follows.
        m_app->activateAudio(false);
        EXPECT_FALSE(output()->isStarted()) << c.settings;
        m_app->activateAudio(true);
        EXPECT_EQ(output()->isStarted(), c.plays) << c.settings;
        // The output is stopped while audio stays active, so the frame step has to read the
        // setting itself to decide on a restart.
        output()->stopOutput();
        frame();
        EXPECT_EQ(output()->isStarted(), c.plays) << c.settings;
    }
    // Inactive, the frame step starts nothing.
    run("settings = nil");
    m_app->activateAudio(false);
    frame();
    EXPECT_FALSE(output()->isStarted());
}

TEST_F(GameAudioTest, TheStartUpVolumeComesFromTheSettings) {
    // The script sets the volume in the same function that creates the output, so the game must
    // apply the setting after that function has run.
    startWith(std::string(kOutput) + "settings.volume = 0.3\n");
    EXPECT_FLOAT_EQ(output()->getMasterVolume(), 0.3f);
}

} // namespace
