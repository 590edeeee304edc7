#pragma once

// Runs a game logic in a bundle the test writes, with sprite sheets made from pixels
// the test describes, through the game program's runner in this process, and reads the
// captured last frame back: what a player would see after that many frames.

#include "GameRunner.h"
#include "Program.h"
#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/FileFormat.h"
#include "io/detail/Roots.h"
#include "io/std/FileInputStream.h"
#include "lang/Ptr.h"
#include "tests/common/GameFixtures.h"
#include "tests/common/SheetArt.h"
#include "tests/io/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace capturedgame {

using sheetart::solidSprite;
using sheetart::Sprite;

/// A sheet chunk file of the bundle and its sprites, laid out in an image imageWidth
/// texels wide with gutter texels around each (sheetart::layOut). The scripts know the
/// sheet by the file's name without folder and suffix.
struct Sheet {
    std::string file;
    std::vector<Sprite> sprites;
    int imageWidth = 128;
    int gutter = 2;
};

/// The captured frame, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    /// 0xRRGGBBAA.
    std::vector<uint32_t> pixels;

    /// The pixel as 0xRRGGBB; 0xFF000000 outside the frame, which no pixel is.
    uint32_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        return pixels[size_t(y) * size_t(width) + size_t(x)] >> 8;
    }

    /// Whether the pixel shows the 0xRRGGBB colour. The screen may hold fewer bits a
    /// channel (5 or 6 in a 16-bit framebuffer), so each channel may be off by what that
    /// loses, and by tolerance more.
    bool shows(int x, int y, uint32_t rgb, int tolerance = 0) const {
        const uint32_t p = at(x, y);
        if (p > 0xFFFFFF)
            return false;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(p >> shift & 0xFF) - int(rgb >> shift & 0xFF);
            if (d > kScreenLoss + tolerance || d < -kScreenLoss - tolerance)
                return false;
        }
        return true;
    }

    static constexpr int kScreenLoss = 4;
};

/// What one run of the game did.
struct Run {
    int status = -1;
    /// The game's log and the runner's own lines.
    std::string log;
    std::string said;
    Frame frame;
};

/// "0xRRGGBB" for failure messages.
inline std::string hex(uint32_t rgb) {
    std::ostringstream out;
    out << "0x" << std::hex << std::setw(6) << std::setfill('0') << rgb;
    return out.str();
}

/// A pixel a test expects, and what it shows.
struct Expected {
    int x, y;
    uint32_t colour;
    const char* what;
};

/// Expects each pixel, within the tolerance beyond the screen's loss; failures name the
/// context, then what the pixel shows.
inline void expectPixels(const Frame& frame, const std::vector<Expected>& cases, int tolerance = 0,
                         const std::string& context = "") {
    for (const Expected& c : cases)
        EXPECT_TRUE(frame.shows(c.x, c.y, c.colour, tolerance))
            << context << c.what << " at " << c.x << "," << c.y << ": " << hex(frame.at(c.x, c.y))
            << " instead of " << hex(c.colour);
}

/// A bundle below a folder of its own, with the shipped effects, and an app-data folder
/// beside it.
class CapturedGame {
public:
    CapturedGame() { gametest::copyShippedEffects(bundle()); }
    ~CapturedGame() {
        io::detail::setBundlePath(".");
        io::detail::setAppdataPath(".");
    }

    std::string bundle() const { return m_dir / "bundle"; }
    std::string appdata() const { return m_dir / "appdata"; }
    const iotest::TempDir& folder() const { return m_dir; }

    /// Writes the sheet's chunk file and image below the bundle's data folder: the
    /// image is made by ImageMagick from the sprites' pixels, the chunk file by the
    /// resource builder.
    void addSheet(const Sheet& sheet) {
        namespace fs = std::filesystem;
        const fs::path target = fs::path(bundle()) / "data_iphone" / sheet.file;
        const std::string name = target.stem().string();
        const fs::path work = fs::path(m_dir.path()) / "art" / name;
        fs::create_directories(work);
        const std::string convert = program::find({"convert-im6.q16", "convert"});
        ASSERT_FALSE(convert.empty()) << "ImageMagick is not installed";

        const sheetart::Layout layout =
            sheetart::layOut(sheet.sprites, sheet.imageWidth, sheet.gutter);
        std::string rgba;
        for (uint32_t p : layout.argb)
            rgba += {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF), char(p >> 24)};
        std::string sprites;
        for (size_t i = 0; i < sheet.sprites.size(); ++i) {
            const Sprite& s = sheet.sprites[i];
            sprites += std::string(sprites.empty() ? "" : ",\n") + "{\"name\": \"" + s.name +
                       "\", \"x\": " + std::to_string(layout.places[i].x) +
                       ", \"y\": " + std::to_string(layout.places[i].y) +
                       ", \"width\": " + std::to_string(s.width) +
                       ", \"height\": " + std::to_string(s.height) +
                       ", \"pivotX\": " + std::to_string(s.pivotX) +
                       ", \"pivotY\": " + std::to_string(s.pivotY) + "}";
        }
        const std::string raw = (work / "sheet.rgba").string();
        iotest::writeFile(raw, rgba);
        fs::create_directories(target.parent_path());
        const std::string image = (target.parent_path() / (name + ".png")).string();
        ASSERT_EQ(program::run({convert, "-size",
                                std::to_string(layout.width) + "x" + std::to_string(layout.height),
                                "-depth", "8", "rgba:" + raw, "PNG32:" + image}),
                  0)
            << sheet.file;
        addChunkFile(sheet.file, "{\"type\": \"sheet\", \"image\": \"" + name +
                                     ".png\", \"sprites\": [\n" + sprites + "]}");
    }

    /// Writes a chunk file below the bundle's data folder with the resource builder,
    /// from the entries of its description's chunk list (fonts, texts, ...). Images the
    /// chunks name are found beside the file.
    void addChunkFile(const std::string& file, const std::string& chunks) {
        namespace fs = std::filesystem;
        const fs::path target = fs::path(bundle()) / "data_iphone" / file;
        const fs::path work = fs::path(m_dir.path()) / "art" / target.stem();
        fs::create_directories(work);
        fs::create_directories(target.parent_path());
        const std::string description = (work / "chunks.json").string();
        iotest::writeFile(description, "{\"chunks\": [" + chunks + "]}\n");
        ASSERT_EQ(program::run({RESBUILDER_PROGRAM, "build", description, target.string()}), 0)
            << file;
    }

    /// Packs the game logic: the callbacks every game logic needs, each doing nothing,
    /// then the script, which defines the ones the test cares about.
    void setGameLogic(const std::string& script) {
        gametest::packBundleFile(bundle(), gametest::gameLogicFile(),
                                 gametest::quietCallbacks() + script);
    }

    /// Runs the game for the options' frames and reads the last frame back. The
    /// capture is this game's, and so are the bundle and the app data unless the options
    /// name others (the built sample bundle, say).
    Run run(gamerunner::Options options) {
        if (options.bundle.empty())
            options.bundle = bundle();
        if (options.appdata.empty())
            options.appdata = appdata();
        options.capture = m_dir / "frame.png";
        std::filesystem::remove(options.capture);
        Run r;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        r.status = gamerunner::run(options);
        r.said = testing::internal::GetCapturedStderr();
        r.log = testing::internal::GetCapturedStdout();
        if (r.status != 0 || !std::filesystem::exists(options.capture))
            return r;
        lang::Ptr<io::InputStream> in = new io::FileInputStream(options.capture);
        img::ImageReader png(in, io::FileFormat::PNG);
        r.frame.width = png.surfaceWidth();
        r.frame.height = png.surfaceHeight();
        std::vector<uint8_t> rgba(size_t(r.frame.width) * size_t(r.frame.height) * 4);
        png.readSurface(rgba.data(), r.frame.width * 4, r.frame.width, r.frame.height,
                        gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8), nullptr,
                        gr::SurfaceFormat());
        r.frame.pixels.resize(rgba.size() / 4);
        for (size_t i = 0; i < r.frame.pixels.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            r.frame.pixels[i] =
                uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
        return r;
    }

    /// Runs the given frames, each of frameTime seconds, on a screen of width x height.
    Run run(int frames, double frameTime = 1.0 / 60.0, int width = 480, int height = 320) {
        gamerunner::Options options;
        options.frames = frames;
        options.framesGiven = true;
        options.frameTime = frameTime;
        options.width = width;
        options.height = height;
        return run(options);
    }

private:
    iotest::TempDir m_dir;
};

} // namespace capturedgame
