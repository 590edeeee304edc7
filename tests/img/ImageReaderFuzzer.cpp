// Feeds arbitrary bytes to the image readers. The format is told by the file's magic
// bytes, so the corpus is plain image files; anything unrecognised goes to the TGA
// reader, which has no magic of its own.
#include "img/ImageReader.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

io::FileFormat formatOf(const uint8_t* data, size_t size) {
    auto starts = [&](const char* magic, size_t n) {
        return size >= n && std::memcmp(data, magic, n) == 0;
    };
    if (starts("BM", 2))
        return io::FileFormat::BMP;
    if (starts("\x89PNG", 4))
        return io::FileFormat::PNG;
    if (starts("\xFF\xD8", 2))
        return io::FileFormat::JPG;
    if (starts("PVR\x03", 4) || starts("\x2C\0\0\0", 4) || starts("\x34\0\0\0", 4))
        return io::FileFormat::PVR;
    return io::FileFormat::TGA;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    try {
        lang::Ptr<io::InputStream> in = new io::ByteArrayInputStream(data, static_cast<int>(size));
        img::ImageReader reader(in, formatOf(data, size));
        // Odd-sized inputs are read in the file's own format, the others converted.
        const gr::SurfaceFormat dstFmt =
            size % 2 ? reader.format() : gr::SurfaceFormat(gr::SurfaceFormat::SURFACE_A8B8G8R8);
        for (int level = 0; level < reader.mipLevels(); ++level) {
            const int w = reader.surfaceWidth();
            const int h = reader.surfaceHeight();
            // Exactly the surface's bytes: the reader's own size limits bound them, and
            // a write past the end shows.
            const int pitch = dstFmt.getMemoryUsage(w, 1);
            std::vector<uint8_t> pixels(static_cast<size_t>(dstFmt.getMemoryUsage(w, h)));
            reader.readSurface(pixels.data(), pitch, w, h, dstFmt, nullptr, gr::SurfaceFormat());
        }
    } catch (const lang::Exception&) {
    }
    return 0;
}
