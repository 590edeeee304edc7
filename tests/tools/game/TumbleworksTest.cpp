// Tumbleworks, the sample game of the built bundle, through the game program: a recorded
// game of level 1 is won the same way every time, every level loads through the level
// loader with what it holds, and high scores and settings outlive the run.
#include "tests/io/TestFiles.h"
#include "tests/tools/game/GameProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

class TumbleworksTest : public testing::Test {
protected:
    using Result = gameprogram::Result;

    /// Runs the game at 1/60 s a frame with the event script, on the app-data folder of
    /// that name.
    Result play(const std::string& events, const std::string& appdata,
                std::vector<std::string> args = {}) {
        const std::string script = m_dir / (appdata + ".events");
        iotest::writeFile(script, events);
        args.insert(args.begin(),
                    {"--appdata", m_dir / appdata, "--events", script, "--dt", "0.0166667"});
        return gameprogram::run(args, m_dir.path(), m_dir.path(), {"ALSOFT_DRIVERS=null"});
    }

    /// The loudest sample OpenAL Soft's wave writer recorded while the game ran the event
    /// script on the app-data folder of that name, or -1 without a recording.
    int loudestSample(const std::string& events, const std::string& appdata) {
        const std::string wav = m_dir / (appdata + ".wav");
        const std::string conf = m_dir / (appdata + ".conf");
        gameprogram::writeWaveConfig(conf, wav);
        const std::string script = m_dir / (appdata + "-sound.events");
        iotest::writeFile(script, events);
        const Result r =
            gameprogram::run({"--appdata", m_dir / appdata, "--events", script}, m_dir.path(),
                             m_dir.path(), {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<int16_t> samples = gameprogram::recordedSamples(wav);
        if (samples.empty())
            return -1;
        int loudest = 0;
        for (const int16_t sample : samples)
            loudest = std::max(loudest, std::abs(int(sample)));
        return loudest;
    }

    /// The lines of the game's log that match the pattern, one entry per line with its
    /// groups.
    static std::vector<std::smatch> lines(const std::string& log, const std::string& pattern) {
        std::vector<std::smatch> found;
        const std::regex re(pattern);
        for (auto it = std::sregex_iterator(log.begin(), log.end(), re);
             it != std::sregex_iterator(); ++it)
            found.push_back(*it);
        return found;
    }

    iotest::TempDir m_dir;
};

TEST_F(TumbleworksTest, TheRecordedGameOfLevelOneIsWonWithTheSameScoreBlocksAndFrameEveryTime) {
    const std::string events = gameprogram::fixture("level1_replay.events");
    struct Outcome {
        std::string score, destroyed, frame;
    };
    std::vector<Outcome> outcomes;
    for (int run = 0; run < 2; ++run) {
        const std::string capture = m_dir / ("final" + std::to_string(run) + ".raw");
        const Result r = play(events, "appdata" + std::to_string(run), {"--capture", capture});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("tumbleworks: level 1 started: 7 blocks and glimmers, 2 glimmers, "
                             "3 balls"),
                  std::string::npos)
            << r.out;
        const auto won = lines(r.out, "tumbleworks: level 1 won: score (\\d+), destroyed blocks "
                                      "(\\d+), balls left (\\d+), stars (\\d)");
        ASSERT_EQ(won.size(), 1u) << r.out;
        EXPECT_EQ(lines(r.out, "tumbleworks: level 1 lost").size(), 0u);
        EXPECT_EQ(lines(r.out, "tumbleworks: shot \\d+ launched").size(), 3u) << "three balls";
        EXPECT_EQ(won[0][3], "0");
        const auto broken = lines(r.out, "tumbleworks: \\w+ (broke|fell out) \\(");
        outcomes.push_back({won[0][1], won[0][2], iotest::readFile(capture)});
        // Both glimmers went out, the win earned a star, and what broke is what the result
        // counts.
        EXPECT_FALSE(lines(r.out, "\\(GLIMMER_\\w+\\), score \\d+, 0 glimmers left").empty());
        EXPECT_GE(std::atoi(won[0][4].str().c_str()), 1);
        EXPECT_EQ(std::to_string(broken.size()), won[0][2].str());
    }
    EXPECT_GT(std::atoi(outcomes[0].score.c_str()), 10000);
    EXPECT_GE(std::atoi(outcomes[0].destroyed.c_str()), 2);
    EXPECT_EQ(outcomes[0].score, outcomes[1].score);
    EXPECT_EQ(outcomes[0].destroyed, outcomes[1].destroyed);
    ASSERT_EQ(outcomes[0].frame.size(), 1024u * 768u * 4u);
    EXPECT_TRUE(outcomes[0].frame == outcomes[1].frame) << "the final frames differ";
}

TEST_F(TumbleworksTest, EveryLevelLoadsFromTheBundleWithItsBlocksAndGlimmers) {
    // Each level from its button on the title menu, back to the menu with the back key,
    // and the last one restarted with the menu key.
    const Result r = play("frame 3\ntouch down 0 282 405\nframe 4\ntouch up 0 282 405\n"
                          "frame 10\nkey down KEY_BACK\nframe 11\nkey up KEY_BACK\n"
                          "frame 15\ntouch down 0 512 405\nframe 16\ntouch up 0 512 405\n"
                          "frame 20\nkey down KEY_BACK\nframe 21\nkey up KEY_BACK\n"
                          "frame 25\ntouch down 0 742 405\nframe 26\ntouch up 0 742 405\n"
                          "frame 30\nkey down KEY_MENU\nframe 31\nkey up KEY_MENU\n"
                          "frame 35\nquit\n",
                          "levels");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Unable to load level"), std::string::npos) << r.out;
    const auto started = lines(r.out, "tumbleworks: level (\\d) started: (\\d+) blocks and "
                                      "glimmers, (\\d+) glimmers, (\\d+) balls");
    const struct {
        const char* level;
        const char* objects;
        const char* glimmers;
        const char* balls;
    } kLevels[] = {
        {"1", "7", "2", "3"},
        {"2", "11", "3", "4"},
        {"3", "15", "3", "4"},
        // The menu key restarts the level being played.
        {"3", "15", "3", "4"},
    };
    ASSERT_EQ(started.size(), std::size(kLevels)) << r.out;
    for (size_t i = 0; i < started.size(); ++i) {
        EXPECT_EQ(started[i][1], kLevels[i].level) << i;
        EXPECT_EQ(started[i][2], kLevels[i].objects) << i;
        EXPECT_EQ(started[i][3], kLevels[i].glimmers) << i;
        EXPECT_EQ(started[i][4], kLevels[i].balls) << i;
    }
}

TEST_F(TumbleworksTest, TheTitleMenusLineStandsOnItsOwnPanelWhateverDriftsBehindIt) {
    // Frame 240 has a white cloud behind the line; the German line is the longer one.
    const struct {
        const char* locale;
        const char* logged;
        const char* events;
    } kCases[] = {
        {"en_EN", "title \"Tumbleworks\" in en_EN", "frame 240\nquit\n"},
        {"de_DE", "button language",
         "frame 5\ntouch down 0 632 592\nframe 6\ntouch up 0 632 592\nframe 240\nquit\n"},
    };
    // Just above and just below the words, inside the panel; the cloud is behind the middle.
    const int kPoints[][2] = {{420, 226}, {512, 226}, {600, 226},
                              {420, 255}, {512, 255}, {600, 255}};
    for (const auto& c : kCases) {
        const std::string capture = m_dir / (std::string(c.locale) + ".raw");
        const Result r = play(c.events, std::string("title-") + c.locale, {"--capture", capture});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.out.find(c.logged), std::string::npos) << r.out;
        const std::string frame = iotest::readFile(capture);
        ASSERT_EQ(frame.size(), 1024u * 768u * 4u);
        for (const auto& p : kPoints) {
            const auto* pixel =
                reinterpret_cast<const uint8_t*>(frame.data()) + (p[1] * 1024 + p[0]) * 4;
            EXPECT_LT(pixel[0], 60) << c.locale << " at " << p[0] << "," << p[1];
            EXPECT_LT(pixel[1], 70) << c.locale << " at " << p[0] << "," << p[1];
            EXPECT_LT(pixel[2], 100) << c.locale << " at " << p[0] << "," << p[1];
        }
    }
}

TEST_F(TumbleworksTest, TheBestScoreAndTheSettingsAreReadAtTheNextStart) {
    // After the recorded game: back to the title menu, then its sound and language buttons.
    const std::string game = gameprogram::fixture("level1_replay.events");
    const Result first = play(game.substr(0, game.rfind("frame ")) +
                                  "frame 2200\nkey down KEY_BACK\nframe 2201\nkey up KEY_BACK\n"
                                  "frame 2205\ntouch down 0 392 592\nframe 2206\ntouch up 0 392 "
                                  "592\nframe 2210\ntouch down 0 632 592\nframe 2211\ntouch up "
                                  "0 632 592\nframe 2220\nquit\n",

                              "saves");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("sound on, locale en_EN, best scores 0 0 0"), std::string::npos)
        << first.out;
    const auto won = lines(first.out, "level 1 won: score (\\d+)");
    ASSERT_EQ(won.size(), 1u) << first.out;

    const Result second = play("frame 2\nquit\n", "saves");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("launch 2 on iphone at 1024x768, sound off, locale de_DE, best "
                              "scores " +
                              won[0][1].str() + " 0 0"),
              std::string::npos)
        << second.out;
    EXPECT_NE(first.out.find("title \"Tumbleworks\" in en_EN, music playing"), std::string::npos)
        << first.out;
    EXPECT_NE(second.out.find("in de_DE, music off"), std::string::npos) << second.out;
}

TEST_F(TumbleworksTest, ALevelWhoseBallsRunOutBeforeItsGlimmersIsLostAndScoresNoBest) {
    // Three weak throws along the ground that stop short of the gate.
    std::string events = "frame 5\ntouch down 0 282 405\nframe 6\ntouch up 0 282 405\n";
    for (int ball = 0; ball < 3; ++ball) {
        const int frame = 30 + 700 * ball;
        events += "frame " + std::to_string(frame) + "\ntouch down 0 140 560\nframe " +
                  std::to_string(frame + 4) + "\ntouch move 0 110 560\nframe " +
                  std::to_string(frame + 30) + "\ntouch up 0 110 560\n";
    }
    const Result r = play(events + "frame 2130\nkey down KEY_BACK\nframe 2131\nkey up "
                                   "KEY_BACK\nframe 2140\nquit\n",
                          "lost");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out, "tumbleworks: shot \\d+ launched").size(), 3u) << r.out;
    EXPECT_NE(r.out.find("tumbleworks: level 1 lost: score 0, destroyed blocks 0, balls left 0, "
                         "stars 0"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("level 1 won"), std::string::npos);
    const Result next = play("frame 2\nquit\n", "lost");
    EXPECT_NE(next.out.find("best scores 0 0 0"), std::string::npos) << next.out;
}

TEST_F(TumbleworksTest, TheMeadowsTunePlaysOnTheTitleMenuUntilTheSoundIsSwitchedOff) {
    // The first run switches the sound off with its button at its end; the next one starts
    // without it.
    EXPECT_GT(loudestSample("frame 400\ntouch down 0 392 592\nframe 401\ntouch up 0 392 592\n"
                            "frame 402\nquit\n",
                            "sound"),
              1000);
    EXPECT_EQ(loudestSample("frame 400\nquit\n", "sound"), 0);
}

} // namespace
