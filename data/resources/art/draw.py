"""Drawing helpers shared by the art modules: pictures are drawn supersampled on RGBA
canvases through masks, then shrunk and stored with premultiplied alpha, the way the game
blends them."""
import math
import os
import random
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageOps


class Canvas:
    """A transparent picture of w x h pixels drawn at `scale` times that size; shapes
    take coordinates in picture pixels."""

    def __init__(self, w, h, scale=4):
        self.w, self.h, self.s = w, h, scale
        self.image = Image.new("RGBA", (w * scale, h * scale), (0, 0, 0, 0))

    @property
    def size(self):
        return self.image.size

    def mask(self):
        return Image.new("L", self.size, 0)

    def draw(self, mask):
        return ImageDraw.Draw(mask)

    def xy(self, points):
        return [(x * self.s, y * self.s) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.s, y0 * self.s, x1 * self.s - 1, y1 * self.s - 1]

    # Masks of single shapes.
    def rect(self, x0, y0, x1, y1, radius=0):
        m = self.mask()
        self.draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), radius * self.s, fill=255)
        return m

    def ellipse(self, cx, cy, rx, ry=None):
        ry = rx if ry is None else ry
        m = self.mask()
        self.draw(m).ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        return m

    def polygon(self, points):
        m = self.mask()
        self.draw(m).polygon(self.xy(points), fill=255)
        return m

    def polygons(self, shapes):
        m = self.mask()
        d = self.draw(m)
        for points in shapes:
            d.polygon(self.xy(points), fill=255)
        return m

    def ellipses(self, shapes):
        """One mask of many (cx, cy, rx, ry) ellipses."""
        m = self.mask()
        d = self.draw(m)
        for cx, cy, rx, ry in shapes:
            d.ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=255)
        return m

    def line(self, points, width, joint="curve"):
        m = self.mask()
        self.draw(m).line(self.xy(points), fill=255, width=max(1, round(width * self.s)),
                          joint=joint)
        return m

    def ring(self, cx, cy, r, width):
        return cut(self.ellipse(cx, cy, r), self.ellipse(cx, cy, r - width))

    # Fills.
    def vgradient(self, top, bottom, y0=0, y1=None):
        """Top colour at picture row y0, bottom colour at row y1 and below."""
        y1 = self.h if y1 is None else y1
        ramp = Image.new("L", (1, self.size[1]))
        for y in range(self.size[1]):
            t = (y / self.s - y0) / max(1e-6, y1 - y0)
            ramp.putpixel((0, y), int(255 * min(1, max(0, t)) + 0.5))
        ramp = ramp.resize(self.size)
        return Image.composite(Image.new("RGBA", self.size, bottom),
                               Image.new("RGBA", self.size, top), ramp)

    def radial(self, cx, cy, r, inner, outer):
        """Inner colour at the centre, outer colour at radius r and beyond."""
        d = int(2 * r * self.s) or 1
        g = Image.radial_gradient("L").resize((d, d), Image.BILINEAR).point(
            lambda v: min(255, v * 2))
        ramp = Image.new("L", self.size, 255)
        ramp.paste(g, (int((cx - r) * self.s), int((cy - r) * self.s)))
        return Image.composite(Image.new("RGBA", self.size, outer),
                               Image.new("RGBA", self.size, inner), ramp)

    def paint(self, mask, fill, clip=None):
        """Lays fill (a colour or a canvas-sized RGBA picture) over the canvas where the
        mask (optionally clipped by a second mask) covers it."""
        layer = Image.new("RGBA", self.size, fill) if isinstance(fill, tuple) else fill.copy()
        if clip is not None:
            mask = ImageChops.multiply(mask, clip)
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        self.image.alpha_composite(layer)

    def erase(self, mask):
        """Clears what the mask covers."""
        alpha = ImageChops.multiply(self.image.getchannel("A"), ImageChops.invert(mask))
        self.image.putalpha(alpha)

    def finish(self, margin=0):
        """The picture at its own size, premultiplied, without `margin` columns on either
        side (drawn there so that a repeating picture's edges are shaded as its middle)."""
        image = self.image
        if margin:
            image = image.crop((margin * self.s, 0, (self.w - margin) * self.s, self.size[1]))
        small = image.convert("RGBa").resize((self.w - 2 * margin, self.h), Image.BOX)
        return Image.frombytes("RGBA", small.size, small.tobytes())


def premultiply_file(path):
    """Multiplies a PNG's colours by its alpha in place (the resource builder renders glyphs
    white in their transparent pixels too)."""
    picture = Image.open(path).convert("RGBA").convert("RGBa")
    Image.frombytes("RGBA", picture.size, picture.tobytes()).save(path)


def cut(mask, hole):
    return ImageChops.subtract(mask, hole)


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def intersect(a, b):
    return ImageChops.multiply(a, b)


def shrink(mask, pixels, scale):
    """The mask eroded by `pixels` picture pixels."""
    border = round(pixels * scale)
    if border <= 0:
        return mask
    # Outside the picture counts as uncovered, so shapes touching its edge shrink too. The
    # square minimum is taken along rows, then along columns.
    padded = ImageOps.expand(mask, border + 1, fill=0)
    for dx, dy in ((1, 0), (0, 1)):
        source = padded
        for d in range(1, border + 1):
            padded = ImageChops.darker(padded, ImageChops.offset(source, d * dx, d * dy))
            padded = ImageChops.darker(padded, ImageChops.offset(source, -d * dx, -d * dy))
    return padded.crop((border + 1, border + 1, border + 1 + mask.width, border + 1 + mask.height))


def blur(mask, pixels, scale):
    return mask.filter(ImageFilter.GaussianBlur(pixels * scale))


def seeded(name):
    """A random generator of its own for each picture, so every build draws the same."""
    return random.Random(zlib.crc32(name.encode("utf-8")))


def shade(colour, factor, alpha=None):
    r, g, b = (max(0, min(255, int(c * factor))) for c in colour[:3])
    a = colour[3] if alpha is None and len(colour) > 3 else (255 if alpha is None else alpha)
    return (r, g, b, a)


def rotate(points, cx, cy, angle):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c)
            for x, y in points]


class SheetBuilder:
    """Collects the pictures of one sheet, saves them into the work folder and writes the
    sheet description: pictures in rows, the tallest first, each sprite with its pivot."""

    def __init__(self, work, name):
        self.name = name
        self.folder = os.path.join(work, name)
        os.makedirs(self.folder, exist_ok=True)
        self.sprites = []

    def add(self, name, picture, pivot=None, extrude=False):
        """extrude: the picture is drawn stretched or side by side, so its edge pixels are
        repeated into the sheet's padding (which then is 2 pixels)."""
        path = os.path.join(self.folder, name + ".png")
        picture.save(path, optimize=False)
        w, h = picture.size
        px, py = pivot if pivot is not None else (w // 2, h // 2)
        self.sprites.append({"name": name, "file": os.path.join(self.name, name + ".png"),
                             "pivotX": px, "pivotY": py, "w": w, "h": h,
                             "extrude": 1 if extrude else 0})

    def description(self, image_width):
        ordered = sorted(self.sprites, key=lambda s: (-s["h"], -s["w"], s["name"]))
        padding = 2 if any(s["extrude"] for s in ordered) else 1
        keys = ("name", "file", "pivotX", "pivotY", "extrude")
        return {"chunks": [{"type": "sheet", "image": self.name + ".png",
                            "imageWidth": image_width, "padding": padding,
                            "sprites": [{k: s[k] for k in keys if s[k] or k != "extrude"}
                                        for s in ordered]}]}

    def contact_sheet(self, path, columns=8, cell=200):
        """Every sprite on a checkered ground with its name, for looking at by eye."""
        rows = (len(self.sprites) + columns - 1) // columns
        sheet = Image.new("RGB", (columns * cell, rows * (cell + 14)), (255, 255, 255))
        d = ImageDraw.Draw(sheet)
        for i, s in enumerate(self.sprites):
            x, y = (i % columns) * cell, (i // columns) * (cell + 14)
            picture = Image.open(os.path.join(self.folder, s["name"] + ".png"))
            f = (cell - 8) / max(picture.size)
            if f < 1:
                picture = picture.resize((max(1, int(picture.width * f)),
                                          max(1, int(picture.height * f))), Image.BOX)
            elif f >= 2:
                k = min(4, int(f))
                picture = picture.resize((picture.width * k, picture.height * k), Image.NEAREST)
            ground = Image.new("RGB", (cell - 4, cell - 4), (200, 200, 200))
            gd = ImageDraw.Draw(ground)
            for cy in range(0, cell, 10):
                for cx in range(0, cell, 10):
                    if (cx // 10 + cy // 10) % 2:
                        gd.rectangle([cx, cy, cx + 9, cy + 9], fill=(160, 160, 170))
            # The pictures are premultiplied: colour plus the ground times 1 - alpha.
            px, py = (cell - 4 - picture.width) // 2, (cell - 4 - picture.height) // 2
            spread = Image.new("RGBA", ground.size, (0, 0, 0, 0))
            spread.paste(picture, (px, py))
            keep = ImageChops.invert(spread.getchannel("A")).convert("RGB")
            ground = ImageChops.add(ImageChops.multiply(ground, keep), spread.convert("RGB"))
            sheet.paste(ground, (x + 2, y + 2))
            d.text((x + 4, y + cell - 2), s["name"], fill=(0, 0, 0))
        sheet.save(path)
