/*
 * Supplies the image tests with input, reads surfaces into plain byte vectors and compares pixels.
 * Input comes from fixture files or byte vectors, and the put functions patch or build such
 * vectors before memoryStream wraps them. readAs sizes its buffer from the reader's current
 * surface, and pixelAt relies on the tight packing that results. expectToolFiles joins these steps
 * into one check for 3 x 2 files.
 */
#include "ImageTestSupport.h"

#include "io/IOException.h"
#include "io/std/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

namespace imgtest {

// The pixel {10, 20, 30} has three different channels, so any exchange of channels shows, which
// white and black cannot reveal.
const Rgba RGB_3X2[2][3] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
    {{255, 255, 255, 255}, {10, 20, 30, 255}, {0, 0, 0, 255}},
};
const int ALPHA_3X2[2][3] = {{255, 128, 0}, {64, 255, 1}};
const int GREY_3X2[2][3] = {{0, 100, 200}, {255, 50, 7}};

// Without IMG_FIXTURE_DIR the directory is relative, so it depends on where the tests are started.
std::string fixturePath(const std::string& name) {
    const char* dir = std::getenv("IMG_FIXTURE_DIR");
    return std::string(dir ? dir : "img_fixtures") + "/" + name;
}

Bytes fixtureBytes(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    // A non-fatal check, since ASSERT cannot be used in a function that returns a value. The
    // caller goes on with an empty vector.
    EXPECT_TRUE(file.good()) << "missing fixture " << fixturePath(name);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

lang::Ptr<io::InputStream> fixtureStream(const std::string& name) {
    return new io::FileInputStream(fixturePath(name));
}

lang::Ptr<io::InputStream> memoryStream(const Bytes& bytes, const std::string& name) {
    return new NamedByteStream(bytes, name);
}

Bytes readAs(img::ImageReader& reader, gr::SurfaceFormat fmt) {
    const int w = reader.surfaceWidth();
    const int h = reader.surfaceHeight();
    Bytes out(static_cast<size_t>(fmt.getMemoryUsage(w, h)), 0);
    // The memory of a single row serves as the pitch: 9 pixels of P4 give 5 bytes.
    reader.readSurface(out.data(), fmt.getMemoryUsage(w, 1), w, h, fmt, nullptr,
                       gr::SurfaceFormat());
    return out;
}

Bytes readNative(img::ImageReader& reader) {
    return readAs(reader, reader.format());
}

void putU16(Bytes& b, size_t offset, uint32_t v) {
    // Grows the vector when the field lies past its end and fills the gap with zeros; an offset
    // equal to the size appends.
    if (b.size() < offset + 2)
        b.resize(offset + 2);
    b[offset] = static_cast<uint8_t>(v);
    b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Low half first: 0x84030201 is stored as 01 02 03 84.
void putU32(Bytes& b, size_t offset, uint32_t v) {
    putU16(b, offset, v & 0xFFFF);
    putU16(b, offset + 2, v >> 16);
}

void appendU32(Bytes& b, uint32_t v) {
    putU32(b, b.size(), v);
}

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba pixelAt(const Bytes& abgr, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {abgr[i], abgr[i + 1], abgr[i + 2], abgr[i + 3]};
}

bool near(const Rgba& a, const Rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

// A read that crosses the limit is cut short, and only the next one throws. With 10 good bytes,
// two reads of 8 return 8 and 2, and the third fails. The limit must not exceed the size of the
// data, since only the limit bounds the copy.
int FailingStream::read(void* data, int count) {
    if (m_position >= m_good)
        lang::throwError(io::IOException(lang::Format("device lost")));
    const size_t n = std::min<size_t>(static_cast<size_t>(count), m_good - m_position);
    std::memcpy(data, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<int>(n);
}

void expectToolFiles(io::FileFormat format, const std::vector<ToolFileCase>& cases) {
    for (const ToolFileCase& c : cases) {
        img::ImageReader r(fixtureStream(c.file), format);
        // A failed ASSERT leaves this function only: the remaining files are skipped, but the
        // calling test carries on.
        ASSERT_EQ(r.format().type(), c.type) << c.file;
        ASSERT_EQ(r.surfaceWidth(), 3) << c.file;
        ASSERT_EQ(r.surfaceHeight(), 2) << c.file;
        EXPECT_EQ(r.mipLevels(), 1) << c.file;
        const Bytes abgr = readAs(r, gr::SurfaceFormat::SURFACE_A8B8G8R8);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(pixelAt(abgr, 3, x, y), c.expected(x, y))
                    << c.file << " at " << x << "," << y;
    }
}

} // namespace imgtest
