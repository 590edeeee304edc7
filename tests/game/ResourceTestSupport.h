#pragma once

// Shared by the resource tests: chunk file bytes built by hand, a bundle folder for
// them, and images that record what is drawn with them.

#include "gr/Image.h"
#include "gr/RenderState2D.h"
#include "io/detail/Roots.h"
#include "lang/Exception.h"
#include "math/float2.h"
#include "math/float3.h"
#include "tests/support/RecordingContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace restest {

/// Big-endian chunk file bytes.
struct Bytes {
    std::vector<uint8_t> data;

    Bytes& s8(int v) {
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& s16(int v) {
        data.push_back(static_cast<uint8_t>(v >> 8));
        data.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& s32(int64_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    Bytes& str(const std::string& s) {
        s16(static_cast<int>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& tag(const char* four) {
        data.insert(data.end(), four, four + 4);
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
    /// A chunk: tag, the body's size, the body.
    Bytes& chunk(const char* four, const Bytes& body) {
        return tag(four).s32(static_cast<int64_t>(body.data.size())).append(body);
    }
    /// The whole data behind the header, with its length.
    static Bytes file(const Bytes& chunks) {
        Bytes b;
        b.tag("VX3D").s32(static_cast<int64_t>(chunks.data.size()));
        return b.append(chunks);
    }
};

/// One sprite record.
inline Bytes spriteRecord(const std::string& name, int x, int y, int w, int h, int px, int py) {
    Bytes b;
    b.str(name).s16(x).s16(y).s16(w).s16(h).s16(px).s16(py);
    return b;
}

/// A sprite sheet file of the sprite records, whose sprites lie in the image.
inline Bytes sheetFile(const std::string& image, const std::vector<Bytes>& sprites) {
    Bytes body;
    body.s16(1).str(image).s16(static_cast<int>(sprites.size()));
    for (const Bytes& s : sprites)
        body.append(s);
    return Bytes::file(Bytes().chunk("SPRT", body));
}

/// One glyph record.
inline Bytes glyphRecord(int code, int x, int y, int w, int h, int ascent) {
    Bytes b;
    b.s16(code).s16(x).s16(y).s16(w).s16(h).s16(ascent);
    return b;
}

/// A temporary bundle folder, the bundle root while the object lives.
class Bundle {
public:
    Bundle() {
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("bundle-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        io::detail::setBundlePath(m_dir.string());
    }
    ~Bundle() {
        io::detail::setBundlePath(".");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    /// Writes a file below the root, making its folders.
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path p = m_dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& name, const Bytes& bytes) const { write(name, bytes.data); }

private:
    std::filesystem::path m_dir;
};

/// One draw of a StubImage: the image's name, the positions of its corners
/// (top-left, top-right, bottom-left, bottom-right), the texture coordinates and the
/// 2D state's pivot at the time.
struct Draw {
    std::string image;
    math::float3 corners[4];
    math::float2 uv[4];
    math::float2 pivot;
    bool hasColours = false;
    /// The context's 2D state at the draw.
    gr::RenderState2D state;
};

/// An image that draws nothing and appends each draw to a shared list.
class StubImage : public gr::Image {
public:
    StubImage(std::string name, int w, int h, std::shared_ptr<std::vector<Draw>> draws)
        : m_name(std::move(name)), m_width(w), m_height(h), m_draws(std::move(draws)) {}

    void draw(gr::Context*, float, float, int, int, int, int, float, float) override {}
    void draw(gr::Context* context, float x, float y, float w, float h,
              const math::float2* uv) override {
        const math::float3 c[4] = {
            {x, y, 0.f}, {x + w, y, 0.f}, {x, y + h, 0.f}, {x + w, y + h, 0.f}};
        record(context, c, uv, nullptr);
    }
    void draw(gr::Context* context, const math::float3* positions, const math::float2* uv,
              gr::Shader*) override {
        record(context, positions, uv, nullptr);
    }
    void draw(gr::Context* context, const math::float3* positions, const math::float2* uv,
              const math::float4* colors, gr::Shader*) override {
        record(context, positions, uv, colors);
    }
    void blt(int, int, const void*, int, int, int, int, const gr::SurfaceFormat&) override {}
    void clear() override {}
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    gr::SurfaceFormat format() const override { return gr::SurfaceFormat(); }
    void getData(void** data, int* size) const override {
        *data = nullptr;
        *size = 0;
    }

private:
    std::string m_name;
    int m_width;
    int m_height;
    std::shared_ptr<std::vector<Draw>> m_draws;

    void record(gr::Context* context, const math::float3* corners, const math::float2* uv,
                const math::float4* colours) {
        Draw d;
        d.image = m_name;
        for (int i = 0; i < 4; ++i) {
            d.corners[i] = corners[i];
            d.uv[i] = uv[i];
        }
        d.pivot = context->getRenderState2D().pivot;
        d.state = context->getRenderState2D();
        d.hasColours = colours != nullptr;
        m_draws->push_back(d);
    }
};

/// A recording context whose images loaded from files are stub images named by
/// their file, all drawing into draws.
class StubContext : public testsupport::RecordingContext {
public:
    explicit StubContext(int width = 480, int height = 320) : RecordingContext(width, height) {}

    std::shared_ptr<std::vector<Draw>> draws = std::make_shared<std::vector<Draw>>();

    using RecordingContext::createImage;
    gr::Image* createImage(io::InputStream& in, const std::string& name) override {
        RecordingContext::createImage(in, name);
        return new StubImage(name, 64, 64, draws);
    }
};

/// The message of what fn throws, or "" when it throws nothing.
inline std::string thrownBy(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lang::Exception& e) {
        return e.getMessage().format();
    }
    return "";
}

} // namespace restest
