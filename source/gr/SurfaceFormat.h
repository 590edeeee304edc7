#pragma once

namespace gr {

/// Pixel layout of a texture, image, screen surface or image file, and the
/// conversion of pixels between layouts. Channel masks describe one pixel read as
/// a little-endian integer, so A8R8G8B8 is stored in memory as B, G, R, A and
/// A8B8G8R8 as R, G, B, A.
class SurfaceFormat {
public:
    enum SurfaceFormatType {
        SURFACE_UNKNOWN,
        SURFACE_R8G8B8,
        SURFACE_B8G8R8,
        SURFACE_A8R8G8B8,
        SURFACE_X8R8G8B8,
        SURFACE_X8B8G8R8,
        SURFACE_A8B8G8R8,
        SURFACE_R5G6B5,
        SURFACE_R5G5B5,
        SURFACE_R6G6B6,
        SURFACE_P4,
        SURFACE_P8,
        SURFACE_L8,
        SURFACE_A8L8,
        SURFACE_A1R5G5B5,
        SURFACE_X4R4G4B4,
        SURFACE_A4R4G4B4,
        SURFACE_A4B4G4R4,
        SURFACE_R4G4B4A4,
        SURFACE_A1B5G5R5,
        SURFACE_R5G5B5A1,
        SURFACE_R3G3B2,
        SURFACE_R3G2B3,
        SURFACE_A8,
        SURFACE_A8R3G3B2,
        SURFACE_A8R3G2B3,
        SURFACE_DXT1,
        SURFACE_DXT3,
        SURFACE_DXT5,
        SURFACE_RGB_PVRTC_GL_2BPP,
        SURFACE_RGBA_PVRTC_GL_2BPP,
        SURFACE_RGB_PVRTC_GL_4BPP,
        SURFACE_RGBA_PVRTC_GL_4BPP,
        SURFACE_ETC1_RGB_4BPP,
        SURFACE_R16F,
        SURFACE_G16R16F,
        SURFACE_A16B16G16R16F,
        SURFACE_R32F,
        SURFACE_G32R32F,
        SURFACE_A32B32G32R32F,
        SURFACE_D32,
        SURFACE_D24,
        SURFACE_D16,
        SURFACE_D24S8,
        SURFACE_LAST
    };

    SurfaceFormat() = default;
    /// A type outside the table is a programming error.
    SurfaceFormat(SurfaceFormatType type);

    SurfaceFormatType type() const { return static_cast<SurfaceFormatType>(m_type); }
    int bitsPerPixel() const;
    /// True when the format has an alpha mask, and for the DXT and RGBA PVRTC formats.
    bool hasAlpha() const;
    /// The DXT, PVRTC and ETC1 block formats.
    bool compressed() const;
    /// The format's name, e.g. "A8R8G8B8".
    const char* toString() const;

    /// Most bytes one surface may take, so that sizes and pitches fit an int.
    static constexpr long long MAX_MEMORY_USAGE = 0x7FFFFFFF;

    /// Bytes of a w x h surface, rows in whole bytes. With h = 1: the row pitch of an
    /// uncompressed format, or one row of 4x4 blocks of a DXT format. A negative size
    /// or one over MAX_MEMORY_USAGE bytes is gr::GraphicsException.
    int getMemoryUsage(int w, int h) const;

    /// Converts one row of count pixels of srcFmt into this format. Palettes matter
    /// only on a P4 or P8 side and may otherwise be null with format UNKNOWN.
    void copyPixels(void* dst, const SurfaceFormat& dstPalFmt, const void* dstPal,
                    const SurfaceFormat& srcFmt, const void* src, const SurfaceFormat& srcPalFmt,
                    const void* srcPal, int count) const;

    /// Converts a w x h rectangle; pitches are bytes between rows (for a DXT source,
    /// between rows of blocks). Compressed sources are decoded on the way.
    void copyPixels(void* dst, int dstPitch, const SurfaceFormat& dstPalFmt, const void* dstPal,
                    const SurfaceFormat& srcFmt, const void* src, int srcPitch,
                    const SurfaceFormat& srcPalFmt, const void* srcPal, int w, int h) const;

    bool operator==(const SurfaceFormat& o) const { return m_type == o.m_type; }

private:
    int m_type = SURFACE_UNKNOWN;
};

} // namespace gr
