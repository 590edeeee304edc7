#pragma once

#include "gr/SurfaceFormat.h"
#include "io/FileFormat.h"
#include "io/OutputStream.h"

namespace img {

/// Writes a tightly packed block of pixels (top row first, rows of getMemoryUsage(width, 1)
/// bytes) to a stream as a PNG file, a JPEG file or the raw bytes. Encoding failures
/// are io::IOException naming the stream; the stream's own exceptions pass unchanged.
class ImageWriter {
public:
    /// JPG (quality 100), PNG or RAW; any other format is io::IOException. The second
    /// surface format is not used.
    static void write(io::OutputStream& out, io::FileFormat fileFormat, const void* pixels,
                      int width, int height, const gr::SurfaceFormat& pixelFormat,
                      const gr::SurfaceFormat& unused = gr::SurfaceFormat());

    /// 8-bit RGBA (colour type 6) when the format has alpha, else RGB (colour type 2).
    static void writePNG(io::OutputStream& out, const void* pixels, int width, int height,
                         const gr::SurfaceFormat& pixelFormat);

    /// Baseline JPEG of the given quality, 0 to 100.
    static void writeJPG(io::OutputStream& out, const void* pixels, int width, int height,
                         const gr::SurfaceFormat& pixelFormat, int quality);
};

} // namespace img
