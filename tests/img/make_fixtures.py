#!/usr/bin/env python3
"""Writes the image files the img tests read and the fuzz harness starts from.

Usage: make_fixtures.py OUTPUT_DIR CONVERT

Pillow writes most files, ImageMagick's convert (the program given) the layouts
Pillow cannot (4-bit and core-header BMP, RLE BMP, 16-bit RGB and interlaced PNG).
PVR files have no independent writer here; the few in the fuzz corpus are laid out
byte by byte from the container description.

The pixels are the tables below; the C++ tests hold the same values."""

import os
import struct
import subprocess
import sys

from PIL import Image

# 3 x 2 image, top row first.
RGB_3X2 = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255)],
    [(255, 255, 255), (10, 20, 30), (0, 0, 0)],
]
ALPHA_3X2 = [[255, 128, 0], [64, 255, 1]]
GREY_3X2 = [[0, 100, 200], [255, 50, 7]]

# Six palette colours; indices of the 3 x 2 image.
PALETTE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (10, 20, 30), (0, 0, 0)]
INDICES_3X2 = [[0, 1, 2], [3, 4, 5]]
PALETTE_ALPHA = [0, 100, 200]

# 9 x 2 image of five colours, for 4-bit BMP rows of 8 bytes.
FIVE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 0, 0)]
FIVE_9X2 = [[FIVE[x % 5] for x in range(9)], [FIVE[(x + 2) % 5] for x in range(9)]]

# 20 x 2 image of 40 colours, for 8-bit BMP through ImageMagick.
MANY_20X2 = [[(x * 10, 255 - x * 10, x * 4) for x in range(20)],
             [(x * 12, 100, 250 - x * 12) for x in range(20)]]

# 16 x 16 JPEG source: quadrants red, green (top), blue, white (bottom).
QUADRANTS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)]


def rgb_image(rows):
    im = Image.new("RGB", (len(rows[0]), len(rows)))
    for y, row in enumerate(rows):
        for x, c in enumerate(row):
            im.putpixel((x, y), c)
    return im


def rgba_3x2():
    im = Image.new("RGBA", (3, 2))
    for y in range(2):
        for x in range(3):
            im.putpixel((x, y), RGB_3X2[y][x] + (ALPHA_3X2[y][x],))
    return im


def grey_3x2():
    im = Image.new("L", (3, 2))
    for y in range(2):
        for x in range(3):
            im.putpixel((x, y), GREY_3X2[y][x])
    return im


def paletted_3x2():
    im = Image.new("P", (3, 2))
    im.putpalette([v for c in PALETTE for v in c])
    for y in range(2):
        for x in range(3):
            im.putpixel((x, y), INDICES_3X2[y][x])
    return im


def quadrants_16x16():
    im = Image.new("RGB", (16, 16))
    for y in range(16):
        for x in range(16):
            im.putpixel((x, y), QUADRANTS[(y // 8) * 2 + x // 8])
    return im


def pvr3(fmt_low, fmt_high, width, height, mips, faces=1, metadata=b"", depth=1, surfaces=1,
         level_bytes=None):
    header = struct.pack("<13I", 0x03525650, 0, fmt_low, fmt_high, 0, 0, height, width, depth,
                         surfaces, faces, mips, len(metadata))
    data = b""
    for m in range(mips):
        data += bytes((m * 37 + i * 11) & 0xFF for i in range(level_bytes(m))) * faces
    return header + metadata + data


def pvr_legacy(header_size, flags, width, height, mip_count, bpp, surfaces, level_bytes):
    fields = [header_size, height, width, mip_count, flags, 0, bpp, 0, 0, 0, 0, 0x21525650,
              surfaces]
    header = struct.pack("<13I", *fields)[:header_size]
    count = surfaces if header_size >= 52 else 1
    data = b""
    for s in range(count):
        for m in range(mip_count + 1):
            data += bytes((s * 53 + m * 7 + i * 3) & 0xFF for i in range(level_bytes(m)))
    return header + data


def main():
    out, convert = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    def path(name):
        return os.path.join(out, name)

    def magick(source, target, *options):
        subprocess.run([convert, path(source)] + list(options) + [target], check=True)

    # Sources for ImageMagick; they also serve the fuzz corpus as plain PNGs.
    rgb_image(FIVE_9X2).save(path("src_five.png"))
    rgb_image(MANY_20X2).save(path("src_many.png"))
    rgb_image(RGB_3X2).save(path("src_rgb.png"))
    rgba_3x2().save(path("src_rgba.png"))

    # BMP
    rgb_image(RGB_3X2).save(path("bmp24.bmp"))
    rgba_3x2().save(path("bmp32.bmp"))
    paletted_3x2().save(path("bmp8.bmp"))
    Image.new("1", (3, 2), 1).save(path("bmp1.bmp"))
    magick("src_five.png", "BMP3:" + path("bmp4.bmp"), "-type", "Palette", "-compress", "None")
    magick("src_many.png", "BMP2:" + path("bmp8core.bmp"), "-type", "Palette")
    magick("src_rgb.png", "BMP2:" + path("bmp24core.bmp"), "-type", "TrueColor")
    magick("src_many.png", "BMP3:" + path("bmp8rle.bmp"), "-type", "Palette", "-compress", "RLE")

    # TGA
    rgba_3x2().save(path("tga32.tga"))
    rgba_3x2().save(path("tga32top.tga"), orientation=1)
    rgba_3x2().save(path("tga32rle.tga"), compression="tga_rle")
    rgb_image(RGB_3X2).save(path("tga24.tga"))
    paletted_3x2().save(path("tga8p.tga"))
    paletted_3x2().save(path("tga8prle.tga"), compression="tga_rle")
    grey_3x2().save(path("tga8l.tga"))

    # PNG
    rgb_image(RGB_3X2).save(path("png_rgb.png"))
    rgba_3x2().save(path("png_rgba.png"))
    grey_3x2().save(path("png_l.png"))
    Image.merge("LA", (grey_3x2(), rgba_3x2().getchannel("A"))).save(path("png_la.png"))
    paletted_3x2().save(path("png_p8.png"), bits=8)
    paletted_3x2().save(path("png_p8trns.png"), bits=8, transparency=bytes(PALETTE_ALPHA))
    paletted_3x2().save(path("png_p4.png"), bits=4)
    paletted_3x2().save(path("png_p4trns.png"), bits=4, transparency=bytes(PALETTE_ALPHA))
    one = Image.new("1", (3, 2), 0)
    one.putpixel((0, 0), 1)
    one.putpixel((2, 1), 1)
    one.save(path("png_l1.png"))
    rgb_image(RGB_3X2).save(path("png_rgbtrns.png"), transparency=(10, 20, 30))
    grey_3x2().convert("I").point(lambda v: v * 257).convert("I;16").save(path("png_l16.png"))
    magick("src_rgb.png", "PNG48:" + path("png_rgb48.png"))
    magick("src_rgba.png", "PNG32:" + path("png_interlaced.png"), "-interlace", "PNG")

    # JPEG
    quadrants_16x16().save(path("jpg_rgb.jpg"), quality=100, subsampling=0)
    quadrants_16x16().save(path("jpg_progressive.jpg"), quality=100, subsampling=0,
                           progressive=True)
    quadrants_16x16().convert("L").save(path("jpg_grey.jpg"), quality=90)
    quadrants_16x16().convert("CMYK").save(path("jpg_cmyk.jpg"), quality=90)

    # PVR, for the fuzz corpus only.
    def rgba_level(w, h):
        return lambda m: max(1, w >> m) * max(1, h >> m) * 4

    def pvrtc4_level(w, h):
        return lambda m: max(8, w >> m) * max(8, h >> m) // 2

    with open(path("pvr3_rgba.pvr"), "wb") as f:
        f.write(pvr3(0x61626772, 0x08080808, 4, 2, 3, level_bytes=rgba_level(4, 2)))
    with open(path("pvr3_pvrtc4.pvr"), "wb") as f:
        f.write(pvr3(3, 0, 16, 8, 2, level_bytes=pvrtc4_level(16, 8)))
    with open(path("pvr3_dxt1.pvr"), "wb") as f:
        f.write(pvr3(7, 0, 8, 4, 1, level_bytes=lambda m: 2 * 8))
    with open(path("pvr3_cube.pvr"), "wb") as f:
        f.write(pvr3(0x6C, 0x08, 2, 2, 2, faces=6, metadata=b"PVR\x03" + bytes(12),
                     level_bytes=lambda m: max(1, 2 >> m) ** 2))
    with open(path("pvr2_rgba.pvr"), "wb") as f:
        f.write(pvr_legacy(52, 0x12, 4, 4, 2, 32, 1, rgba_level(4, 4)))
    with open(path("pvr2_pvrtc2.pvr"), "wb") as f:
        f.write(pvr_legacy(52, 0x8018, 16, 8, 0, 2, 1, lambda m: 16 * 8 // 4))
    with open(path("pvr2_44.pvr"), "wb") as f:
        f.write(pvr_legacy(44, 0x16, 3, 2, 0, 8, 1, lambda m: 6))


if __name__ == "__main__":
    main()
