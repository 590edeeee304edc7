// Loading a 2048 x 2048 sprite sheet with 1,000 sprites from its chunk file and PNG image
// into an OpenGL ES 2.0 image on headless Mesa, against the floor of decoding the same
// PNG file with libpng alone, in the same run. The chunk file is written by the resource
// builder, the PNG by libpng.
#include "Program.h"
#include "RatioReporter.h"
#include "game/SpriteSheet.h"
#include "gr/Context.h"
#include "gr/gl/GL_State.h"
#include "gr/gl/GL_createContext.h"
#include "io/detail/Roots.h"
#include "lang/Assert.h"
#include "lang/Ptr.h"
#include "platform/EAGL/EAGLContext.h"
#include "platform/EAGL/HeadlessDrawable.h"
#include "platform/EAGL/ViewFramebuffer.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSheet = 2048;
constexpr int kCell = 64;
// The sheet holds 2048 / 64 = 32 cells a row and 32 rows, 1024 cells in all, so 1000 sprites fit;
// with more than 1024 the last ones would lie below the image.
constexpr int kSprites = 1000;

/// The bundle folder with the sheet's chunk file and image, kept for the run.
class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "sheet_bench_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable string and holds
        // the folder's real name afterwards.
        LANG_ASSERT(mkdtemp(pattern.data()));
        m_dir = pattern;
        writeImage();
        writeSheet();
    }
    ~Fixture() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string folder() const { return m_dir.string(); }
    std::string image() const { return (m_dir / "sheet.png").string(); }

private:
    fs::path m_dir;

    // Cells of shaded colour with transparent borders, as sprite art is laid out.
    void writeImage() const {
        std::vector<uint8_t> rgba(size_t(kSheet) * kSheet * 4);
        for (int y = 0; y < kSheet; ++y) {
            for (int x = 0; x < kSheet; ++x) {
                uint8_t* p = &rgba[(size_t(y) * kSheet + size_t(x)) * 4];
                // The border is the first two columns and rows of each cell; writeSheet() starts
                // its sprites just past it.
                const bool border = x % kCell < 2 || y % kCell < 2;
                p[0] = uint8_t(x * 7 + y);
                p[1] = uint8_t(y * 3);
                p[2] = uint8_t((x ^ y) * 5);
                // Inside a cell alpha runs from 128 to 255, so no pixel there is fully
                // transparent.
                p[3] = border ? 0 : uint8_t(128 + (x + y) % 128);
            }
        }
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = kSheet;
        png.height = kSheet;
        png.format = PNG_FORMAT_RGBA;
        // The zero stride tells libpng that the rows are tightly packed.
        LANG_ASSERT(png_image_write_to_file(&png, image().c_str(), 0, rgba.data(), 0, nullptr));
    }

    void writeSheet() const {
        std::string json = "{\"chunks\": [{\"type\": \"sheet\", \"image\": \"sheet.png\", "
                           "\"sprites\": [\n";
        const int perRow = kSheet / kCell;
        for (int i = 0; i < kSprites; ++i) {
            // Sprites fill the grid row by row, each taking the 62 x 62 pixels its cell has beside
            // the border. Sprite 33 is in column 1 of row 1, so it starts at (66, 66) and ends at
            // pixel 127 both ways.
            json += (i ? ",\n" : "") + std::string("{\"name\": \"sprite_") + std::to_string(i) +
                    "\", \"x\": " + std::to_string(i % perRow * kCell + 2) +
                    ", \"y\": " + std::to_string(i / perRow * kCell + 2) +
                    ", \"width\": 62, \"height\": 62, \"anchor\": \"BOTTOM HCENTER\"}";
        }
        json += "]}]}\n";
        // The temporary stream closes at the end of this statement, so the JSON is on disk before
        // the builder starts.
        std::ofstream(m_dir / "sheet.json") << json;
        LANG_ASSERT(program::run({RESBUILDER_PROGRAM, "build", (m_dir / "sheet.json").string(),
                                  (m_dir / "sheet.dat").string()}) == 0);
    }
};

// Built on the first call and shared by both benchmarks, which ask for it before their timed loops
// so that writing the files isn't measured.
Fixture& fixture() {
    static Fixture f;
    return f;
}

/// A current headless GLES2 context with a small screen bound.
class Screen {
public:
    Screen()
        : m_context(eagl::EAGLContext::create(eagl::RENDERING_API_OPENGLES2)), m_drawable(64, 64) {
        LANG_ASSERT(m_context);
        eagl::EAGLContext::setCurrentContext(m_context.ptr());
        m_view = std::make_unique<eagl::ViewFramebuffer>(m_context.ptr(), &m_drawable, true);
        LANG_ASSERT(m_view->create());
    }
    ~Screen() {
        // The view goes while its context is still current, since GL calls need a current one.
        m_view.reset();
        eagl::EAGLContext::setCurrentContext(nullptr);
    }

private:
    lang::Ptr<eagl::EAGLContext> m_context;
    eagl::HeadlessDrawable m_drawable;
    std::unique_ptr<eagl::ViewFramebuffer> m_view;
};

void BM_LoadSheet(benchmark::State& state) {
    const Fixture& f = fixture();
    Screen screen;
    gr::gles2::GL_State::reset();
    lang::Ptr<gr::Context> context =
        gr::gles2::GL_createContext(64, 64, gr::Context::ORIENTATION_PORTRAIT, nullptr);
    io::detail::setBundlePath(f.folder());
    const auto finish = reinterpret_cast<void(GL_APIENTRY*)()>(eglGetProcAddress("glFinish"));
    for (auto _ : state) {
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(context.ptr(), "sheet.dat");
        // GL may queue work and return early; waiting here charges the upload to the iteration
        // that asked for it.
        finish();
        LANG_ASSERT(sheet->getSprites().size() == size_t(kSprites));
    }
    io::detail::setBundlePath(".");
}
BENCHMARK(BM_LoadSheet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LibpngDecodeFloor(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        // A new pixel buffer per image, as any loader needs; not cleared first.
        std::unique_ptr<uint8_t[]> rgba(new uint8_t[size_t(kSheet) * kSheet * 4]);
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        LANG_ASSERT(png_image_begin_read_from_file(&png, f.image().c_str()));
        // The begin call filled in the file's own format; setting it again before the finish call
        // makes libpng convert to four bytes a pixel, which is what the buffer is sized for.
        png.format = PNG_FORMAT_RGBA;
        LANG_ASSERT(png_image_finish_read(&png, nullptr, rgba.get(), 0, nullptr));
        benchmark::DoNotOptimize(rgba.get());
    }
}
BENCHMARK(BM_LibpngDecodeFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, [](const bench::RatioReporter& r) {
        const double ours = r.timeOf("BM_LoadSheet");
        const double floor = r.timeOf("BM_LibpngDecodeFloor");
        // A benchmark that was filtered out has time 0, so no ratio is printed and nothing is
        // divided by zero. Times of 60 and 50 ms would print 1.20.
        if (ours > 0 && floor > 0)
            std::printf("ratio sheet load / libpng decode = %.2f (target <= 1.2)\n", ours / floor);
    });
}
