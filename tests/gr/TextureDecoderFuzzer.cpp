// Feeds arbitrary block data of arbitrary sizes to the compressed-texture decoders.
// Each decoder gets a source of exactly the size its format needs and an output of
// exactly w x h pixels, so any read or write past them is caught.
#include "gr/ETC.h"
#include "gr/GraphicsException.h"
#include "gr/PVRTC.h"
#include "gr/SurfaceFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> source(const uint8_t* data, size_t size, size_t needed) {
    std::vector<uint8_t> src(needed);
    std::memcpy(src.data(), data, std::min(size, needed));
    return src;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const int w = 1 + data[0] % 64;
    const int h = 1 + data[1] % 64;
    const int kind = data[2] % 8;
    data += 3;
    size -= 3;

    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    using SF = gr::SurfaceFormat;
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        const SF fmt(kind == 0   ? SF::SURFACE_DXT1
                     : kind == 1 ? SF::SURFACE_DXT3
                                 : SF::SURFACE_DXT5);
        const int pitch = fmt.getMemoryUsage(w, 1);
        auto src = source(data, size, static_cast<size_t>(fmt.getMemoryUsage(w, h)));
        SF(SF::SURFACE_A8R8G8B8)
            .copyPixels(out.data(), w * 4, SF(), nullptr, fmt, src.data(), pitch, SF(), nullptr, w,
                        h);
        break;
    }
    case 3: {
        const SF fmt(SF::SURFACE_ETC1_RGB_4BPP);
        auto src = source(data, size, static_cast<size_t>(fmt.getMemoryUsage(w, h)));
        const unsigned uw = static_cast<unsigned>(w);
        const unsigned uh = static_cast<unsigned>(h);
        gr::decompressETC(src.data(), uw, uh, out.data());
        break;
    }
    case 4: {
        // Through the conversion into a narrower format with a different pitch.
        const SF fmt(SF::SURFACE_ETC1_RGB_4BPP);
        auto src = source(data, size, static_cast<size_t>(fmt.getMemoryUsage(w, h)));
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        SF(SF::SURFACE_R8G8B8)
            .copyPixels(rgb.data(), w * 3, SF(), nullptr, fmt, src.data(), 0, SF(), nullptr, w, h);
        break;
    }
    default: {
        const bool twoBit = kind == 5 || kind == 6;
        const SF fmt(twoBit ? SF::SURFACE_RGBA_PVRTC_GL_2BPP : SF::SURFACE_RGBA_PVRTC_GL_4BPP);
        auto src = source(data, size, static_cast<size_t>(fmt.getMemoryUsage(w, h)));
        try {
            if (kind == 6)
                SF(SF::SURFACE_A8B8G8R8)
                    .copyPixels(out.data(), w * 4, SF(), nullptr, fmt, src.data(), 0, SF(), nullptr,
                                w, h);
            else
                gr::decompressPVRTC(src.data(), twoBit ? 1 : 0, w, h, out.data());
        } catch (const gr::GraphicsException&) {
            // Sizes off the power-of-two grid are refused.
        }
        break;
    }
    }
    return 0;
}
