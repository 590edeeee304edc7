#pragma once

namespace gr {

/// Decodes a w x h ETC1 surface into w x h pixels of 4 bytes, rows of w pixels, in
/// the byte order red, green, blue, alpha (alpha 255). Sizes need not be multiples
/// of 4: the blocks at the right and bottom edges are clipped. Returns the bytes
/// of ETC1 data read.
int decompressETC(const void* src, const unsigned& w, const unsigned& h, void* out);

/// Decodes the 8-byte blocks of 4 x 4 pixels in raster order into 32-bit values
/// 0xFFRRGGBB, w x h of them, clipping edge blocks. Returns the bytes read.
int ETCTextureDecompress(const void* src, const int& w, const int& h, const void* out);

} // namespace gr
