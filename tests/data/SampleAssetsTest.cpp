// The sample game's made assets as the build leaves them in the bundle: every sheet holds
// the agreed sprites at their sizes and pivots, read back through the engine's sheet
// loader; the sheet and glyph pictures fit the devices' textures, are stored
// premultiplied and draw something in every sprite; the fonts hold the Latin-1 letters;
// the sounds decode through the engine's audio reader at the output's rate and layout.
#include "audio/AudioReader.h"
#include "game/BitmapFont.h"
#include "game/SpriteSheet.h"
#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/detail/Roots.h"
#include "io/std/BundleInputStream.h"
#include "tests/io/TestFiles.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct SpriteSpec {
    std::string name;
    int width;
    int height;
    int pivotX;
    int pivotY;
};

SpriteSpec centred(const std::string& name, int w, int h) {
    return {name, w, h, w / 2, h / 2};
}

/// The blocks sheet: three materials in three shapes and three damage states, the
/// glimmers, the ball, the launcher, the aiming dots and the particles.
std::vector<SpriteSpec> blocksSheet() {
    std::vector<SpriteSpec> specs;
    const std::pair<const char*, std::pair<int, int>> shapes[] = {
        {"square", {48, 48}}, {"plank", {96, 24}}, {"beam", {192, 24}}};
    for (const char* material : {"wood", "stone", "glass"})
        for (const auto& [shape, size] : shapes)
            for (int state = 0; state < 3; ++state)
                specs.push_back(
                    centred(std::string(material) + "_" + shape + "_" + std::to_string(state),
                            size.first, size.second));
    for (const char* colour : {"amber", "teal"})
        for (const char* mood : {"idle", "blink", "hurt"})
            specs.push_back(centred(std::string("glimmer_") + colour + "_" + mood, 44, 44));
    specs.push_back(centred("ball", 32, 32));
    specs.push_back({"launcher_back", 48, 128, 24, 26});
    specs.push_back({"launcher_front", 48, 128, 24, 26});
    specs.push_back(centred("trail_dot", 12, 12));
    specs.push_back(centred("aim_dot", 16, 16));
    specs.push_back(centred("dust", 24, 24));
    specs.push_back(centred("splinter", 16, 8));
    specs.push_back(centred("chip", 12, 12));
    specs.push_back(centred("shard", 14, 14));
    specs.push_back(centred("sparkle", 16, 16));
    specs.push_back(centred("puff", 32, 32));
    return specs;
}

/// The theme sheet: the hills, clouds, the windmill's frames and the ground tile (pivot
/// top-left). The hills keep only the rows that show: the far ones lose their sky rows and
/// the rows the near hills hide, and their pivot stays on the foot of the 256-row picture
/// they were drawn as; the near hills' pivot is their bottom-left corner.
std::vector<SpriteSpec> themeSheet() {
    std::vector<SpriteSpec> specs{
        {"sky_far_hills", 1024, 118, 0, 174}, {"near_hills", 1024, 152, 0, 152},
        centred("cloud_a", 160, 64),          centred("cloud_b", 128, 56),
        centred("cloud_c", 96, 40),           {"ground_tile", 256, 96, 0, 0}};
    for (int frame = 0; frame < 4; ++frame)
        specs.push_back(centred("windmill_" + std::to_string(frame), 96, 128));
    return specs;
}

/// The interface sheet: the nine panel pieces, buttons, icons, stars and the title.
std::vector<SpriteSpec> uiSheet() {
    std::vector<SpriteSpec> specs;
    for (const char* piece : {"topLeft", "top", "topRight", "left", "centre", "right", "bottomLeft",
                              "bottom", "bottomRight"})
        specs.push_back(centred(std::string("box_") + piece, 16, 16));
    specs.push_back(centred("button", 220, 64));
    specs.push_back(centred("button_pressed", 220, 64));
    for (const char* icon : {"restart", "menu", "next", "sound_on", "sound_off"})
        specs.push_back(centred(std::string("icon_") + icon, 48, 48));
    specs.push_back(centred("star_full", 40, 40));
    specs.push_back(centred("star_empty", 40, 40));
    specs.push_back(centred("title_logo", 512, 128));
    return specs;
}

/// A decoded sheet picture, bytes R, G, B, A.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) +
                      static_cast<size_t>(x)) *
                     4];
    }
};

Picture readPicture(const std::string& bundlePath) {
    img::ImageReader reader(new io::BundleInputStream(bundlePath), io::FileFormat::PNG);
    Picture p;
    p.width = reader.surfaceWidth();
    p.height = reader.surfaceHeight();
    p.rgba.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    reader.readSurface(p.rgba.data(), p.width * 4, p.width, p.height,
                       gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8), nullptr,
                       gr::SurfaceFormat());
    return p;
}

/// The sum of alpha over a sprite's rectangle, and how many of its pixels are opaque,
/// partly covered, or covered at all.
struct Coverage {
    int64_t alpha = 0;
    int opaque = 0;
    int translucent = 0;
    int covered = 0;
};

Coverage coverage(const Picture& p, const game::Sprite& s) {
    Coverage c;
    for (int y = 0; y < s.getHeight(); ++y)
        for (int x = 0; x < s.getWidth(); ++x) {
            const int a = p.at(s.getPositionInSheetX() + x, s.getPositionInSheetY() + y)[3];
            c.alpha += a;
            c.opaque += a == 255;
            c.translucent += a > 24 && a < 230;
            c.covered += a > 24;
        }
    return c;
}

/// How much two columns of a sprite differ: the channel differences summed over its rows.
int64_t columnDistance(const Picture& p, const game::Sprite& s, int a, int b) {
    int64_t sum = 0;
    for (int y = 0; y < s.getHeight(); ++y) {
        const uint8_t* pa = p.at(s.getPositionInSheetX() + a, s.getPositionInSheetY() + y);
        const uint8_t* pb = p.at(s.getPositionInSheetX() + b, s.getPositionInSheetY() + y);
        for (int k = 0; k < 4; ++k)
            sum += std::abs(pa[k] - pb[k]);
    }
    return sum;
}

/// Whether the sheet repeats the sprite's edge pixels one pixel out around it, so that a
/// stretched or repeated draw samples no transparent padding at its sides.
bool extruded(const Picture& p, const game::Sprite& s) {
    const int x0 = s.getPositionInSheetX(), y0 = s.getPositionInSheetY();
    const int x1 = x0 + s.getWidth() - 1, y1 = y0 + s.getHeight() - 1;
    const auto same = [&](int xa, int ya, int xb, int yb) {
        return std::equal(p.at(xa, ya), p.at(xa, ya) + 4, p.at(xb, yb));
    };
    for (int x = x0; x <= x1; ++x)
        if (!same(x, y0 - 1, x, y0) || !same(x, y1 + 1, x, y1))
            return false;
    for (int y = y0 - 1; y <= y1 + 1; ++y)
        if (!same(x0 - 1, y, x0, std::clamp(y, y0, y1)) ||
            !same(x1 + 1, y, x1, std::clamp(y, y0, y1)))
            return false;
    return true;
}

/// How many pixels of two sprites of the same size differ.
int differingPixels(const Picture& p, const game::Sprite& a, const game::Sprite& b) {
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += !std::equal(p.at(a.getPositionInSheetX() + x, a.getPositionInSheetY() + y),
                             p.at(a.getPositionInSheetX() + x, a.getPositionInSheetY() + y) + 4,
                             p.at(b.getPositionInSheetX() + x, b.getPositionInSheetY() + y));
    return n;
}

class SampleAssetsTest : public testing::Test {
protected:
    testsupport::RecordingContext m_ctx{1024, 768};

    void SetUp() override { io::detail::setBundlePath(SAMPLE_BUNDLE_DIR); }
    void TearDown() override { io::detail::setBundlePath("."); }

    /// The picture, checked to fit the texture size every device takes and to be
    /// premultiplied: no colour channel exceeds its alpha.
    static Picture checkedPicture(const std::string& path) {
        const Picture picture = readPicture(path);
        EXPECT_LE(picture.width, 2048) << path;
        EXPECT_LE(picture.height, 2048) << path;
        int brighterThanAlpha = 0;
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            brighterThanAlpha += std::max({picture.rgba[i], picture.rgba[i + 1],
                                           picture.rgba[i + 2]}) > picture.rgba[i + 3];
        EXPECT_EQ(brighterThanAlpha, 0) << path << " is not premultiplied";
        return picture;
    }

    /// Loads the sheet, checks its sprites against the list and returns its picture.
    Picture checkSheet(const std::string& file, const std::vector<SpriteSpec>& specs,
                       lang::Ptr<game::SpriteSheet>& sheet) {
        const std::string path = "data_iphone/images/" + file;
        sheet = new game::SpriteSheet(&m_ctx, path);
        std::set<std::string> expected;
        for (const SpriteSpec& spec : specs) {
            expected.insert(spec.name);
            const game::Sprite* s = sheet->getSprite(spec.name);
            if (!s) {
                ADD_FAILURE() << file << " lacks " << spec.name;
                continue;
            }
            EXPECT_EQ(s->getWidth(), spec.width) << spec.name;
            EXPECT_EQ(s->getHeight(), spec.height) << spec.name;
            EXPECT_EQ(s->getPivotX(), spec.pivotX) << spec.name;
            EXPECT_EQ(s->getPivotY(), spec.pivotY) << spec.name;
        }
        for (const auto& [name, sprite] : sheet->getSprites())
            EXPECT_TRUE(expected.count(name)) << file << " holds " << name << ", not in the list";
        const std::vector<testsupport::RecordingContext::Call> loads =
            m_ctx.callsNamed("createImage");
        EXPECT_FALSE(loads.empty());
        const Picture picture = checkedPicture(loads.empty() ? path : loads.back().text);
        // Sprites lie inside the picture, apart, and each draws something.
        std::vector<const game::Sprite*> placed;
        for (const auto& [name, sprite] : sheet->getSprites()) {
            const game::Sprite& s = *sprite;
            EXPECT_GE(s.getPositionInSheetX(), 0) << name;
            EXPECT_GE(s.getPositionInSheetY(), 0) << name;
            EXPECT_LE(s.getPositionInSheetX() + s.getWidth(), picture.width) << name;
            EXPECT_LE(s.getPositionInSheetY() + s.getHeight(), picture.height) << name;
            for (const game::Sprite* o : placed) {
                const bool apart =
                    s.getPositionInSheetX() >= o->getPositionInSheetX() + o->getWidth() ||
                    o->getPositionInSheetX() >= s.getPositionInSheetX() + s.getWidth() ||
                    s.getPositionInSheetY() >= o->getPositionInSheetY() + o->getHeight() ||
                    o->getPositionInSheetY() >= s.getPositionInSheetY() + s.getHeight();
                EXPECT_TRUE(apart) << name << " overlaps " << o->getName();
            }
            placed.push_back(&s);
            EXPECT_GT(coverage(picture, s).alpha, 0) << name << " is empty";
        }
        return picture;
    }
};

TEST_F(SampleAssetsTest, BlocksSheetHoldsTheListedSprites) {
    lang::Ptr<game::SpriteSheet> sheet;
    const Picture p = checkSheet("tw_blocks.dat", blocksSheet(), sheet);
    if (HasFailure())
        return;
    for (const char* material : {"wood", "stone", "glass"}) {
        for (const char* shape : {"square", "plank", "beam"}) {
            const std::string base = std::string(material) + "_" + shape + "_";
            const game::Sprite& intact = *sheet->getSprite(base + "0");
            const game::Sprite& cracked = *sheet->getSprite(base + "1");
            const game::Sprite& broken = *sheet->getSprite(base + "2");
            const Coverage whole = coverage(p, intact);
            const int area = intact.getWidth() * intact.getHeight();
            // Intact blocks fill their rectangle but for the rounded corners; glass lets
            // the ground through, wood and stone do not.
            EXPECT_GT(whole.alpha, int64_t(area) * (std::string(material) == "glass" ? 100 : 240))
                << base;
            if (std::string(material) == "glass")
                EXPECT_GT(whole.translucent, area / 2) << base << " is not see-through";
            else
                EXPECT_GT(whole.opaque, area * 9 / 10) << base;
            // Each damage state shows more damage: cracks change pixels, the broken
            // state has pieces missing.
            EXPECT_GT(differingPixels(p, intact, cracked), area / 50) << base;
            EXPECT_GT(differingPixels(p, cracked, broken), area / 20) << base;
            const int side = std::min(intact.getWidth(), intact.getHeight());
            EXPECT_GT(whole.covered - coverage(p, broken).covered, side * side / 8) << base;
        }
    }
    // The glimmers' moods differ from one another.
    for (const char* colour : {"amber", "teal"}) {
        const std::string base = std::string("glimmer_") + colour + "_";
        const game::Sprite& idle = *sheet->getSprite(base + "idle");
        EXPECT_GT(differingPixels(p, idle, *sheet->getSprite(base + "blink")), 40) << base;
        EXPECT_GT(differingPixels(p, idle, *sheet->getSprite(base + "hurt")), 40) << base;
    }
}

TEST_F(SampleAssetsTest, ThemeSheetHoldsTheListedSpritesAndItsLayersRepeat) {
    lang::Ptr<game::SpriteSheet> sheet;
    const Picture p = checkSheet("tw_theme.dat", themeSheet(), sheet);
    if (HasFailure())
        return;
    // The hills and the ground are laid side by side across the screen: their edges
    // join, the hills stand on a solid bottom row under open sky, the ground is solid
    // below its grass.
    for (const char* name : {"sky_far_hills", "near_hills", "ground_tile"}) {
        const game::Sprite& s = *sheet->getSprite(name);
        EXPECT_TRUE(extruded(p, s)) << name;
        // Across the join (last column, then first) and at the edges beside it the
        // picture changes no more than from column to column in its middle.
        const int w = s.getWidth();
        std::vector<int64_t> steps;
        for (int x = 1; x < w - 2; ++x)
            steps.push_back(columnDistance(p, s, x, x + 1));
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        const int64_t usual = 2 * steps[steps.size() / 2] + 255;
        EXPECT_LE(columnDistance(p, s, w - 1, 0), usual) << name;
        EXPECT_LE(columnDistance(p, s, 0, 1), usual) << name;
        EXPECT_LE(columnDistance(p, s, w - 2, w - 1), usual) << name;
        const int bottom = s.getPositionInSheetY() + s.getHeight() - 1;
        for (int x = 0; x < s.getWidth(); ++x)
            ASSERT_EQ(p.at(s.getPositionInSheetX() + x, bottom)[3], 255) << name << " column " << x;
    }
    // Open sky on the hills' top row, and something of them on the row below: no clear
    // rows are drawn above them.
    for (const char* name : {"sky_far_hills", "near_hills"}) {
        const game::Sprite& s = *sheet->getSprite(name);
        int below = 0;
        for (int x = 0; x < s.getWidth(); ++x) {
            ASSERT_EQ(p.at(s.getPositionInSheetX() + x, s.getPositionInSheetY())[3], 0)
                << name << " column " << x;
            below += p.at(s.getPositionInSheetX() + x, s.getPositionInSheetY() + 1)[3] > 0;
        }
        EXPECT_GT(below, 0) << name;
    }
    // Both hills stand with their pivot on the same line; where the far hills' band ends
    // above it, the near hills are solid in every column, so no sky shows between them.
    const game::Sprite& far = *sheet->getSprite("sky_far_hills");
    const game::Sprite& near = *sheet->getSprite("near_hills");
    const int farEnd = near.getPivotY() - (far.getPivotY() - far.getHeight());
    ASSERT_GE(farEnd, 0);
    for (int x = 0; x < near.getWidth(); ++x)
        for (int y = farEnd; y < near.getHeight(); ++y)
            ASSERT_EQ(p.at(near.getPositionInSheetX() + x, near.getPositionInSheetY() + y)[3], 255)
                << "near hills column " << x << " row " << y;
    const game::Sprite& ground = *sheet->getSprite("ground_tile");
    for (int y = 24; y < ground.getHeight(); ++y)
        ASSERT_EQ(p.at(ground.getPositionInSheetX() + ground.getWidth() / 2,
                       ground.getPositionInSheetY() + y)[3],
                  255)
            << "ground row " << y;
    // The windmill's sails turn from frame to frame.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_GT(differingPixels(p, *sheet->getSprite("windmill_" + std::to_string(frame)),
                                  *sheet->getSprite("windmill_" + std::to_string((frame + 1) % 4))),
                  200)
            << frame;
}

TEST_F(SampleAssetsTest, UiSheetHoldsTheListedSprites) {
    lang::Ptr<game::SpriteSheet> sheet;
    const Picture p = checkSheet("tw_ui.dat", uiSheet(), sheet);
    if (HasFailure())
        return;
    // The panel's edges and centre are stretched along their length: each is the same
    // all along it.
    const auto uniform = [&](const std::string& name, bool alongRows) {
        const game::Sprite& s = *sheet->getSprite("box_" + name);
        for (int i = 0; i < 16; ++i)
            for (int j = 1; j < 16; ++j) {
                const int x = alongRows ? j : i;
                const int y = alongRows ? i : j;
                const uint8_t* first = p.at(s.getPositionInSheetX() + (alongRows ? 0 : x),
                                            s.getPositionInSheetY() + (alongRows ? y : 0));
                const uint8_t* here =
                    p.at(s.getPositionInSheetX() + x, s.getPositionInSheetY() + y);
                ASSERT_TRUE(std::equal(first, first + 4, here)) << name << " at " << x << "," << y;
            }
    };
    for (const char* piece : {"topLeft", "top", "topRight", "left", "centre", "right", "bottomLeft",
                              "bottom", "bottomRight"})
        EXPECT_TRUE(extruded(p, *sheet->getSprite(std::string("box_") + piece))) << piece;
    uniform("top", true);
    uniform("bottom", true);
    uniform("left", false);
    uniform("right", false);
    uniform("centre", true);
    uniform("centre", false);
    EXPECT_EQ(coverage(p, *sheet->getSprite("box_centre")).covered, 256);
    EXPECT_GT(differingPixels(p, *sheet->getSprite("button"), *sheet->getSprite("button_pressed")),
              220 * 64 / 4);
    EXPECT_GT(differingPixels(p, *sheet->getSprite("star_full"), *sheet->getSprite("star_empty")),
              400);
    EXPECT_GT(
        differingPixels(p, *sheet->getSprite("icon_sound_on"), *sheet->getSprite("icon_sound_off")),
        60);
}

TEST_F(SampleAssetsTest, FontsHoldTheLatin1Letters) {
    struct FontSpec {
        const char* file;
        int size;
    };
    int titleWidth[2] = {};
    int i = 0;
    for (const FontSpec& spec : {FontSpec{"tw_font.dat", 32}, FontSpec{"tw_small.dat", 20}}) {
        m_ctx.clearCalls();
        const game::BitmapFont font(&m_ctx, std::string("data_iphone/fonts/") + spec.file);
        for (uint16_t code = 32; code < 256; ++code) {
            if (code >= 127 && code < 160)
                continue;
            const game::Sprite* glyph = font.getGlyph(code);
            ASSERT_NE(glyph, nullptr) << spec.file << " lacks " << code;
            EXPECT_GT(glyph->getWidth(), 0) << spec.file << " " << code;
        }
        EXPECT_EQ(font.getGlyph(0x20AC), nullptr) << "only Latin-1";
        // Letters with marks above stand taller than the plain letter; the tallest of
        // them reach above the size's ascent but not far.
        EXPECT_GT(font.getGlyph(0xC4)->getPivotY(), font.getGlyph('A')->getPivotY()) << spec.file;
        EXPECT_GT(font.getGlyph(0xDF)->getPivotY(), font.getGlyph('a')->getPivotY()) << spec.file;
        EXPECT_GE(font.getMaxAscending(), spec.size * 7 / 10) << spec.file;
        EXPECT_LE(font.getMaxAscending(), spec.size * 13 / 10) << spec.file;
        titleWidth[i++] = font.getStringWidth("Tumbleworks", 0, 11);
        const std::vector<testsupport::RecordingContext::Call> loads =
            m_ctx.callsNamed("createImage");
        ASSERT_FALSE(loads.empty());
        const Picture glyphs = checkedPicture(loads.back().text);
        const game::Sprite& m = *font.getGlyph('M');
        EXPECT_GT(coverage(glyphs, m).covered, m.getWidth() * m.getHeight() / 4) << spec.file;
    }
    // The bold title font is the larger.
    EXPECT_GT(titleWidth[0], titleWidth[1] * 32 / 20 * 9 / 10);
}

/// A sound's samples as the engine's reader decodes them, and its layout.
struct Sound {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<int16_t> samples;

    double seconds() const {
        return channels ? static_cast<double>(samples.size()) / channels / rate : 0;
    }
    /// The largest magnitude and the root mean square over [from, to) seconds, as a
    /// share of full scale.
    double peak(double from, double to) const {
        int top = 0;
        for (size_t i = index(from); i < index(to); ++i)
            top = std::max(top, std::abs(static_cast<int>(samples[i])));
        return top / 32768.0;
    }
    double rms(double from, double to) const {
        double sum = 0;
        const size_t a = index(from), b = index(to);
        for (size_t i = a; i < b; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return b > a ? std::sqrt(sum / static_cast<double>(b - a)) / 32768.0 : 0;
    }
    size_t index(double t) const {
        const double frames = std::max(0.0, std::min(t, seconds())) * rate;
        return static_cast<size_t>(frames) * static_cast<size_t>(channels);
    }
};

Sound readSound(const std::string& name) {
    const std::string path = "data_iphone/audio/" + name + ".wav";
    audio::AudioReader reader(new io::BundleInputStream(path), io::FileFormat::WAV);
    Sound s;
    s.rate = reader.sampleRate();
    s.channels = reader.channels();
    s.bits = reader.bitsPerSample();
    std::vector<uint8_t> pcm(static_cast<size_t>(std::max(0, reader.dataSize())));
    for (int done = 0; done < reader.dataSize();) {
        const int n = reader.readData(pcm.data() + done, done, reader.dataSize() - done);
        if (n <= 0)
            break;
        done += n;
    }
    s.samples.resize(pcm.size() / 2);
    for (size_t i = 0; i < s.samples.size(); ++i)
        s.samples[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    return s;
}

// Mono at the output's rate: the mixer spreads a mono sound over both channels and does not
// resample.
TEST_F(SampleAssetsTest, SoundsDecodeMonoAtTheOutputsRateAndTheirLength) {
    struct SoundSpec {
        const char* name;
        double shortest;
        double longest;
        bool hit;
    };
    const SoundSpec specs[] = {
        {"launch", 0.2, 1.0, false},     {"stretch", 0.2, 1.0, false},
        {"wood_hit", 0.05, 0.5, true},   {"wood_break", 0.2, 1.2, false},
        {"stone_hit", 0.05, 0.5, true},  {"stone_break", 0.2, 1.2, false},
        {"glass_hit", 0.05, 0.6, true},  {"glass_break", 0.2, 1.2, false},
        {"glimmer_hit", 0.1, 0.6, true}, {"glimmer_pop", 0.1, 0.8, false},
        {"win", 0.8, 3.0, false},        {"lose", 0.8, 3.0, false},
        {"click", 0.01, 0.15, true},     {"score_tick", 0.01, 0.15, true},
        {"music_meadow", 28, 34, false},
    };
    for (const SoundSpec& spec : specs) {
        const Sound s = readSound(spec.name);
        EXPECT_EQ(s.rate, 44100) << spec.name;
        EXPECT_EQ(s.channels, 1) << spec.name;
        EXPECT_EQ(s.bits, 16) << spec.name;
        EXPECT_GE(s.seconds(), spec.shortest) << spec.name;
        EXPECT_LE(s.seconds(), spec.longest) << spec.name;
        // Heard, but clear of full scale.
        const double peak = s.peak(0, s.seconds());
        EXPECT_GT(peak, 0.25) << spec.name;
        EXPECT_LT(peak, 0.99) << spec.name;
        EXPECT_GT(s.rms(0, s.seconds()), 0.02) << spec.name;
        // A hit is loudest as it starts and dies away.
        if (spec.hit) {
            const double t = s.seconds();
            EXPECT_GT(s.rms(0, t / 4), 2 * s.rms(t * 3 / 4, t)) << spec.name;
        }
    }
}

TEST_F(SampleAssetsTest, MusicLoopsWithoutAClickAndPlaysThroughout) {
    const Sound music = readSound("music_meadow");
    const double t = music.seconds();
    ASSERT_GT(t, 28);
    // Its ends are quiet, so the end runs into the start without a step.
    EXPECT_LT(music.peak(0, 0.001), 0.05);
    EXPECT_LT(music.peak(t - 0.01, t), 0.02);
    for (double from = 0; from + 2 <= t - 0.5; from += 2)
        EXPECT_GT(music.rms(from, from + 2), 0.03) << "quiet from " << from << " s";
}

// The resources are made again into a folder of the test's own: every file comes out
// byte for byte as the build left it in the bundle (fixed seeds, no time stamps).
TEST_F(SampleAssetsTest, MakingTheResourcesAgainWritesTheSameBytes) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "resources-again";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command = "/usr/bin/python3 '" SAMPLE_RESOURCE_SCRIPT "' '" +
                                (dir / "out").string() + "' '" + (dir / "work").string() +
                                "' '" RESBUILDER "' '" DEJAVU_SANS "' > '" +
                                (dir / "log").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int compared = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir / "out")) {
        if (!e.is_regular_file())
            continue;
        const fs::path relative = fs::relative(e.path(), dir / "out");
        const fs::path built = fs::path(SAMPLE_BUNDLE_DIR) / "data_iphone" / relative;
        EXPECT_TRUE(iotest::readFile(e.path()) == iotest::readFile(built))
            << relative << " differs from the build's";
        ++compared;
    }
    EXPECT_GE(compared, 30);
    fs::remove_all(dir);
}

} // namespace
