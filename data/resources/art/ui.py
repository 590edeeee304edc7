"""The interface sheet: a nine-piece panel, buttons, round icons, stars and the title."""
import math

from PIL import ImageFont

from draw import Canvas, SheetBuilder, blur, cut, shrink, union

PANEL_FILL = (34, 46, 78, 230)
PANEL_EDGE = (246, 226, 172, 255)
INK = (52, 36, 24, 255)


def panel_pieces():
    """A 48 x 48 panel cut in nine: corners, edges that stretch along their length and a
    centre that stretches both ways (flat, so stretching shows no banding)."""
    c = Canvas(48, 48)
    outer = c.rect(0, 0, 48, 48, 10)
    c.paint(outer, (30, 22, 16, 255))
    rim = shrink(outer, 1, c.s)
    c.paint(rim, PANEL_EDGE)
    inner = shrink(outer, 4, c.s)
    c.paint(inner, (30, 22, 16, 255))
    c.paint(shrink(outer, 5, c.s), PANEL_FILL)
    picture = c.finish()
    names = (("topLeft", "top", "topRight"), ("left", "centre", "right"),
             ("bottomLeft", "bottom", "bottomRight"))
    return [("box_" + names[row][col], picture.crop((col * 16, row * 16, col * 16 + 16, row * 16 + 16)))
            for row in range(3) for col in range(3)]


def button(pressed):
    c = Canvas(220, 64)
    drop = 0 if pressed else 5
    top = 5 if pressed else 0
    # The button's thickness shows below it until it is pressed down.
    if drop:
        side = c.rect(0, 4, 220, 64, 20)
        c.paint(side, (70, 36, 12, 255))
        c.paint(shrink(side, 1.5, c.s), (176, 88, 24, 255))
    face = c.rect(0, top, 220, 64 - drop, 20)
    c.paint(face, (70, 36, 12, 255))
    colours = ((246, 178, 80, 255), (222, 120, 36, 255)) if not pressed else \
        ((226, 150, 60, 255), (200, 100, 28, 255))
    c.paint(shrink(face, 1.5, c.s), c.vgradient(*colours, top, 64 - drop))
    gloss = c.rect(10, top + 4, 210, top + 24, 12)
    c.paint(gloss, (255, 255, 255, 70 if not pressed else 40))
    return c.finish()


def badge():
    c = Canvas(48, 48)
    disc = c.ellipse(24, 24, 23.5)
    c.paint(disc, INK)
    c.paint(shrink(disc, 1.8, c.s), c.vgradient((255, 246, 214, 255), (236, 204, 140, 255), 2, 46))
    c.paint(c.ellipse(24, 14, 15, 7), (255, 255, 255, 80), clip=shrink(disc, 2, c.s))
    return c


def icon(kind):
    c = badge()
    if kind == "restart":
        points = [(24 + 11 * math.cos(a), 25 + 11 * math.sin(a))
                  for a in (math.radians(d) for d in range(-60, 235, 8))]
        c.paint(c.line(points, 4.2), INK)
        tip = points[0]
        c.paint(c.polygon([(tip[0] - 6, tip[1] - 3), (tip[0] + 5, tip[1] - 6), (tip[0] + 2, tip[1] + 6)]),
                INK)
    elif kind == "menu":
        for y in (15, 24, 33):
            c.paint(c.rect(13, y - 2.5, 35, y + 2.5, 2.5), INK)
    elif kind == "next":
        c.paint(c.polygon([(17, 12), (35, 24), (17, 36)]), INK)
        c.paint(c.rect(33, 12, 38, 36, 1.5), INK)
    else:
        speaker = c.polygon([(11, 19), (17, 19), (25, 12), (25, 36), (17, 29), (11, 29)])
        c.paint(speaker, INK)
        if kind == "sound_on":
            for r in (6, 11):
                arc = [(25 + r * math.cos(a), 24 + r * math.sin(a))
                       for a in (math.radians(d) for d in range(-45, 50, 9))]
                c.paint(c.line(arc, 2.8), INK)
        else:
            c.paint(c.line([(29, 18), (39, 30)], 3.2), (190, 40, 30, 255))
            c.paint(c.line([(39, 18), (29, 30)], 3.2), (190, 40, 30, 255))
    return c.finish()


def star(full):
    c = Canvas(40, 40)
    points = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 19 if i % 2 == 0 else 8.2
        points.append((20 + r * math.cos(a), 21 + r * math.sin(a)))
    shape = c.polygon(points)
    c.paint(shape, INK if full else (40, 40, 56, 200))
    face = shrink(shape, 1.8, c.s)
    if full:
        c.paint(face, c.vgradient((255, 240, 120, 255), (240, 160, 30, 255), 4, 36))
        c.paint(c.polygon([(20, 4), (24, 15), (20, 21), (16, 15)]), (255, 255, 220, 150), clip=face)
    else:
        c.paint(face, (90, 96, 120, 150))
    return c.finish()


def title_logo(bold_ttf):
    """"Tumbleworks", its letters tipped this way and that as if tumbling."""
    c = Canvas(512, 128, 2)
    font = ImageFont.truetype(bold_ttf, 68 * c.s)
    text = "Tumbleworks"
    widths = [font.getlength(ch) for ch in text]
    x = (512 * c.s - sum(widths)) / 2
    fill = c.vgradient((255, 236, 130, 255), (244, 140, 40, 255), 34, 96)
    shadow, outline, letters = c.mask(), c.mask(), c.mask()
    for i, ch in enumerate(text):
        angle = (-7, 5, -4, 8, -6, 4, -8, 6, -3, 7, -5)[i % 11]
        lift = (0, -4, 2, -3, 3, -2, 1, -4, 2, -1, 3)[i % 11]
        for mask, grow, dx, dy in ((shadow, 6, 3, 5), (outline, 6, 0, 0), (letters, 0, 0, 0)):
            glyph = c.mask()
            d = c.draw(glyph)
            d.text((x + dx * c.s, (20 + lift + dy) * c.s), ch, font=font, fill=255,
                   stroke_width=grow * c.s, stroke_fill=255)
            box = glyph.getbbox() or (0, 0, 1, 1)
            centre = ((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
            glyph = glyph.rotate(angle, resample=3, center=centre)
            mask.paste(union(mask, glyph))
        x += widths[i]
    c.paint(blur(shadow, 1.5, c.s), (30, 20, 40, 120))
    c.paint(outline, INK)
    c.paint(letters, fill)
    c.paint(cut(letters, c.rect(0, 64, 512, 128)), (255, 255, 255, 60))
    return c.finish()


def make(work, build, bold_ttf):
    sheet = SheetBuilder(work, "tw_ui")
    for name, picture in panel_pieces():
        sheet.add(name, picture, extrude=True)
    sheet.add("button", button(False))
    sheet.add("button_pressed", button(True))
    for kind in ("restart", "menu", "next", "sound_on", "sound_off"):
        sheet.add("icon_" + kind, icon(kind))
    sheet.add("star_full", star(True))
    sheet.add("star_empty", star(False))
    sheet.add("title_logo", title_logo(bold_ttf))
    build("tw_ui", sheet.description(1024), "images/tw_ui.dat")
    return sheet
