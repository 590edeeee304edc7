// The built bundle's resources through the game program, with the resource fixture's game
// logic: what it draws through res stands where it says, its start-up sound reaches OpenAL
// Soft's wave writer, and the volume keys change that sound's level.
#include "tests/io/TestFiles.h"
#include "tests/tools/game/GameProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

/// A colour of the capture. The screen may hold fewer bits a channel than the pictures
/// (5 or 6 in a 16-bit framebuffer), so colours match within what that loses.
struct Pixel {
    int r, g, b;
    bool operator==(const Pixel& o) const {
        return std::abs(r - o.r) <= 4 && std::abs(g - o.g) <= 4 && std::abs(b - o.b) <= 4;
    }
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// The colours of the sample's pictures.
constexpr Pixel kPanel{24, 28, 40};
constexpr Pixel kRed{230, 40, 40};
constexpr Pixel kGreen{40, 200, 60};
constexpr Pixel kBlue{40, 80, 230};
constexpr Pixel kWhite{255, 255, 255};

class SampleGameTest : public testing::Test {
protected:
    using Result = gameprogram::Result;

    /// Runs the program on the fixture bundle and its own app-data folder.
    Result game(std::vector<std::string> args, const std::vector<std::string>& env) {
        static int runs = 0;
        if (m_bundle.empty())
            m_bundle = gameprogram::resourceFixtureBundle(m_dir.path(), "bundle");
        args.insert(args.begin(), {"--appdata", m_dir / ("appdata" + std::to_string(++runs)),
                                   "--bundle", m_bundle});
        return gameprogram::run(args, m_dir.path(), m_dir.path(), env);
    }

    /// The samples the wave writer wrote in a run of the sample with the key script.
    std::vector<int16_t> recorded(const std::string& name, const std::string& keys) {
        const std::string wav = m_dir / (name + ".wav");
        const std::string conf = m_dir / (name + ".conf");
        gameprogram::writeWaveConfig(conf, wav);
        std::vector<std::string> args{"--frames", "1500"};
        if (!keys.empty()) {
            iotest::writeFile(m_dir / (name + ".keys"), keys);
            args.insert(args.end(), {"--events", m_dir / (name + ".keys")});
        }
        const Result r = game(args, {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("sample: start-up sound playing"), std::string::npos) << r.out;
        return gameprogram::recordedSamples(wav);
    }

    /// The start-up sound's samples as the bundle holds them.
    static std::vector<int16_t> startUpSound() {
        const std::string bytes = iotest::readFile(
            (gameprogram::builtBundle() / "data_iphone/audio/startup.wav").string());
        return gameprogram::wavSamples(bytes, bytes.find("data"));
    }

    /// Where the sound starts in the recording, scaled by gain: the stereo frame whose
    /// next 2000 samples are nearest the sound's first 2000, and the largest difference.
    static std::pair<size_t, double> locate(const std::vector<int16_t>& out,
                                            const std::vector<int16_t>& sound, double gain) {
        std::pair<size_t, double> best{0, 1e9};
        constexpr size_t kCompared = 2000;
        for (size_t start = 0; start + kCompared <= out.size(); start += 2) {
            double worst = 0;
            for (size_t k = 0; k < kCompared && worst < best.second; ++k)
                worst = std::max(worst, std::abs(out[start + k] - gain * sound[k]));
            if (worst < best.second)
                best = {start, worst};
        }
        return best;
    }

    iotest::TempDir m_dir;
    std::string m_bundle;
};

TEST_F(SampleGameTest, TheSheetSpriteTheCompositeAndTheTitleStandWhereTheScriptPutThem) {
    const Result r = game({"--frames", "3", "--capture", "frame.raw"}, {"ALSOFT_DRIVERS=null"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raw = iotest::readFile(m_dir / "frame.raw");
    ASSERT_EQ(raw.size(), size_t(kWidth) * kHeight * 4);
    auto at = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(y) * kWidth + x) * 4;
        return Pixel{p[0], p[1], p[2]};
    };
    // The script reports its title in the start-up locale with its width.
    const std::string said = "sample: title \"\xe2\x96\x88 Falling blocks\" in en_EN, ";
    const size_t line = r.out.find(said);
    ASSERT_NE(line, std::string::npos) << r.out;
    const int width = std::atoi(r.out.c_str() + line + said.size());
    ASSERT_GT(width, 100);
    ASSERT_NE(r.out.find("right edge at 600, top at 300"), std::string::npos);
    ASSERT_NE(r.out.find("block at 100,100; flag at 200,100"), std::string::npos);
    const int titleLeft = 600 - width;

    const struct {
        const char* what;
        int x, y;
        Pixel expected;
    } cases[] = {
        {"block, top left", 101, 101, kRed},
        {"block, bottom right", 130, 130, kRed},
        {"left of the block", 97, 115, kPanel},
        {"below the block", 115, 134, kPanel},
        {"flag's bar", 202, 108, kGreen},
        {"flag's bar, far end", 245, 114, kGreen},
        {"flag's square", 250, 102, kBlue},
        {"flag's square, far end", 261, 113, kBlue},
        {"right of the flag", 267, 108, kPanel},
        {"below the flag", 230, 119, kPanel},
        {"title's first glyph", titleLeft + 4, 320, kWhite},
        {"left of the title", titleLeft - 4, 320, kPanel},
        {"right of the title", 604, 320, kPanel},
        {"above the title", titleLeft + 4, 296, kPanel},
        {"a corner of the screen", 2, 2, kPanel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.expected) << c.what << " at " << c.x << "," << c.y;
}

TEST_F(SampleGameTest, TheStartUpSoundReachesTheOutputAndTheVolumeKeysChangeItsLevel) {
    const std::vector<int16_t> sound = startUpSound();
    ASSERT_GT(sound.size(), 44100u);
    const std::vector<int16_t> full = recorded("full", "");
    const auto [start, difference] = locate(full, sound, 1.0);
    EXPECT_EQ(difference, 0.0) << "the sound comes out exactly at full volume";
    EXPECT_GT(start, 0u) << "the writer records silence before the sound";

    const std::vector<int16_t> lower =
        recorded("lower", "frame 0\nkey down VOLUME_DOWN\nframe 1\nkey up VOLUME_DOWN\n");
    EXPECT_LE(locate(lower, sound, 0.9).second, 1.0) << "one step down plays it at 0.9";
    EXPECT_GT(locate(lower, sound, 1.0).second, 100.0);
}

// The runner needs no sound device: without a driver named it takes OpenAL Soft's
// null output, and the sample's sound plays there.
TEST_F(SampleGameTest, WithoutADriverNamedTheSoundGoesToTheNullOutput) {
    const Result r = game({"--frames", "2"}, {"ALSOFT_DRIVERS="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sample: start-up sound playing"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sample: launch 1 "), std::string::npos) << r.out;
}

} // namespace
