"""The game's two fonts, rendered from DejaVu Sans by the resource builder: the Latin-1
letters (German umlauts and sharp s among them) in white, tinted when drawn."""
import os

from draw import premultiply_file

LATIN_1 = "".join(chr(c) for c in range(32, 127)) + "".join(chr(c) for c in range(160, 256))
FONTS = (("tw_font", "bold", 32, 4, 1, 512), ("tw_small", "regular", 20, 2, 0, 512))


def make(out, work, build, regular_ttf, bold_ttf):
    for name, face, size, leading, tracking, width in FONTS:
        build(name, {"chunks": [{"type": "font", "image": name + ".png",
                                 "ttf": bold_ttf if face == "bold" else regular_ttf,
                                 "size": size, "leading": leading, "tracking": tracking,
                                 "imageWidth": width, "characters": LATIN_1}]},
              "fonts/%s.dat" % name)
        premultiply_file(os.path.join(out, "fonts", name + ".png"))
