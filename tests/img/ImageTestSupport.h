#pragma once

#include "gr/SurfaceFormat.h"
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "io/InputStream.h"
#include "lang/Ptr.h"
#include "tests/support/NamedByteStream.h"
#include "tests/support/ThrownMessages.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace imgtest {

using Bytes = std::vector<uint8_t>;

/// Path of a file that make_fixtures.py wrote for the tests.
std::string fixturePath(const std::string& name);
/// The file's bytes; an unreadable fixture fails the calling test.
Bytes fixtureBytes(const std::string& name);
/// The fixture as a file stream, named by its path.
lang::Ptr<io::InputStream> fixtureStream(const std::string& name);

using testsupport::NamedByteStream;

lang::Ptr<io::InputStream> memoryStream(const Bytes& bytes, const std::string& name = "mem.img");

/// A stream named name that hands out the first good bytes of data, then fails every
/// read with an io::IOException.
class FailingStream : public io::InputStream {
public:
    FailingStream(Bytes data, size_t good, std::string name)
        : io::InputStream(nullptr), m_data(std::move(data)), m_good(good), m_name(std::move(name)) {
    }
    int read(void* data, int count) override;
    int available() const override { return -1; }
    std::string toString() const override { return m_name; }

private:
    Bytes m_data;
    size_t m_good;
    std::string m_name;
    size_t m_position = 0;
};

/// The next surface read into fmt, rows tightly packed.
Bytes readAs(img::ImageReader& reader, gr::SurfaceFormat fmt);
/// The next surface in the reader's own format.
Bytes readNative(img::ImageReader& reader);

using testsupport::ioMessageOf;
using testsupport::messageOf;

/// Little-endian field writers for building and patching files.
void putU16(Bytes& b, size_t offset, uint32_t v);
void putU32(Bytes& b, size_t offset, uint32_t v);
void appendU32(Bytes& b, uint32_t v);

/// RGBA pixel (red, green, blue, alpha) as a readable value for comparisons.
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgba& c);
/// Pixel x, y of a tightly packed A8B8G8R8 surface of the given width.
Rgba pixelAt(const Bytes& abgr, int width, int x, int y);
/// Whether each channel of a is within tolerance of b.
bool near(const Rgba& a, const Rgba& b, int tolerance);

/// The 3 x 2 picture make_fixtures.py draws, top row first: colours (opaque), the
/// alphas of its RGBA files, and the grey levels of its grey files.
extern const Rgba RGB_3X2[2][3];
extern const int ALPHA_3X2[2][3];
extern const int GREY_3X2[2][3];

/// A 3 x 2 file made by an independent tool, the surface format it reads as, and the
/// colour expected at each pixel.
struct ToolFileCase {
    const char* file;
    gr::SurfaceFormat::SurfaceFormatType type;
    std::function<Rgba(int, int)> expected;
};
/// Reads each file with the reader for format and checks its surface format, size, single
/// level and every pixel, top row first.
void expectToolFiles(io::FileFormat format, const std::vector<ToolFileCase>& cases);

} // namespace imgtest
