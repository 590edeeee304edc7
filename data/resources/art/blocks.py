"""The blocks sheet: wood, stone and glass blocks in three damage states, the glimmers,
the ball, the spring launcher, the aiming dots and the particles."""
import math

from draw import Canvas, SheetBuilder, blur, cut, intersect, seeded, shade, shrink, union

SHAPES = {"square": (48, 48), "plank": (96, 24), "beam": (192, 24)}
MATERIALS = ("wood", "stone", "glass")
# The launcher's cup centre, where the ball sits, in its 48 x 128 pictures.
LAUNCHER_CUP = (24, 26)

WOOD = {"top": (206, 146, 84, 255), "bottom": (160, 102, 54, 255), "line": (84, 50, 24, 255),
        "grain": (128, 80, 40, 150), "crack": (62, 34, 14, 255)}
STONE = {"top": (176, 178, 186, 255), "bottom": (128, 130, 142, 255), "line": (66, 68, 80, 255),
         "crack": (52, 52, 60, 255)}
GLASS = {"top": (190, 236, 250, 120), "bottom": (130, 200, 236, 140), "line": (70, 140, 186, 235),
         "crack": (255, 255, 255, 235)}


def cracks(rng, w, h, count, length):
    """Jagged lines that start on the edge and run inward, some with a branch."""
    lines = []
    for _ in range(count):
        side = rng.randrange(4)
        if side == 0:
            x, y, a = rng.uniform(0.15, 0.85) * w, 0, math.pi / 2
        elif side == 1:
            x, y, a = rng.uniform(0.15, 0.85) * w, h, -math.pi / 2
        elif side == 2:
            x, y, a = 0, rng.uniform(0.2, 0.8) * h, 0
        else:
            x, y, a = w, rng.uniform(0.2, 0.8) * h, math.pi
        a += rng.uniform(-0.6, 0.6)
        points = [(x, y)]
        reach = length * min(w, h) * rng.uniform(0.7, 1.2) + (0.25 * w if w > h else 0)
        step = max(3.0, min(w, h) / 6)
        travelled = 0
        while travelled < reach:
            a += rng.uniform(-0.7, 0.7)
            x, y = x + step * math.cos(a), y + step * math.sin(a) * (h / max(h, w * 0.4))
            points.append((x, y))
            travelled += step
        lines.append(points)
        if rng.random() < 0.6 and len(points) > 2:
            bx, by = points[len(points) // 2]
            b = a + rng.choice((-1, 1)) * rng.uniform(0.6, 1.2)
            lines.append([(bx, by), (bx + step * 1.5 * math.cos(b), by + step * 1.5 * math.sin(b))])
    return lines


def notches(rng, w, h):
    """Pieces broken off the corners for the last damage state."""
    shapes = []
    corners = [(0, 0, 1, 1), (w, 0, -1, 1), (0, h, 1, -1), (w, h, -1, -1)]
    rng.shuffle(corners)
    for cx, cy, dx, dy in corners[:2]:
        # Along a long block the piece broken off is longer.
        a = min(w, h) * rng.uniform(0.28, 0.42) * (1.8 if w > h else 1)
        b = min(w, h) * rng.uniform(0.2, 0.34)
        shapes.append([(cx - dx, cy - dy), (cx + dx * a * 1.4, cy - dy),
                       (cx + dx * a * 0.6, cy + dy * b * 0.5), (cx + dx * a * 0.3, cy + dy * b),
                       (cx - dx, cy + dy * b * 1.3)])
    return shapes


def block(material, shape, state):
    w, h = SHAPES[shape]
    c = Canvas(w, h)
    rng = seeded(material + shape)
    radius = {"wood": 2.5, "stone": 4, "glass": 3}[material]
    body = c.rect(0, 0, w, h, radius)
    crack_lines = []
    if state >= 1:
        crack_lines = cracks(rng, w, h, 2, 0.45)
    if state >= 2:
        crack_lines += cracks(rng, w, h, 4, 0.75)
        for n in notches(rng, w, h):
            body = cut(body, c.polygon(n))
    inner = shrink(body, 1.5 if material != "glass" else 1.2, c.s)
    colours = {"wood": WOOD, "stone": STONE, "glass": GLASS}[material]
    c.paint(cut(body, inner), colours["line"])
    c.paint(inner, c.vgradient(colours["top"], colours["bottom"]))
    if material == "wood":
        wood_face(c, rng, w, h, shape, inner)
    elif material == "stone":
        stone_face(c, rng, w, h, shape, inner)
    else:
        glass_face(c, w, h, inner)
    # Bevel: a light rim along the top and left, a dark one along the bottom and right.
    rim = cut(inner, shrink(inner, 1.5, c.s))
    light = c.polygon([(0, 0), (w, 0), (w - h / 2, h / 2), (h / 2, h / 2), (0, h)])
    if material == "glass":
        c.paint(rim, (240, 252, 255, 200))
    else:
        c.paint(intersect(rim, light), (255, 240, 210, 110))
        c.paint(cut(rim, light), (40, 24, 10, 90))
    for points in crack_lines:
        if material == "glass":
            c.paint(c.line(points, 1.6), (90, 150, 190, 150), clip=inner)
            c.paint(c.line(points, 0.8), colours["crack"], clip=inner)
        else:
            c.paint(c.line([(x + 0.6, y + 0.6) for x, y in points], 1.0),
                    (255, 235, 200, 70), clip=inner)
            c.paint(c.line(points, 1.3), colours["crack"], clip=inner)
    return c.finish()


def wood_face(c, rng, w, h, shape, inner):
    if shape == "square":
        # A crate: boards across, a frame and a diagonal brace.
        for y in range(12, h, 12):
            c.paint(c.line([(2, y), (w - 2, y)], 1.0), (110, 66, 30, 170), clip=inner)
        for y in range(3, h, 4):
            points = [(x, y + 0.8 * math.sin(x / 7 + rng.uniform(0, 6))) for x in range(0, w + 4, 4)]
            c.paint(c.line(points, 0.6), WOOD["grain"], clip=inner)
        frame = cut(c.rect(3, 3, w - 3, h - 3, 1.5), c.rect(9, 9, w - 9, h - 9, 1))
        board = c.vgradient((214, 158, 96, 255), (176, 116, 62, 255))
        brace = c.polygon([(6, h - 11), (w - 11, 6), (w - 6, 11), (11, h - 6)])
        for part in (frame, brace):
            c.paint(part, (120, 74, 34, 255), clip=inner)
            c.paint(shrink(part, 0.8, c.s), board, clip=inner)
        for x, y in ((6, 6), (w - 6, 6), (6, h - 6), (w - 6, h - 6)):
            c.paint(c.ellipse(x, y, 1.4), (90, 90, 100, 255), clip=inner)
        return
    rows = max(3, h // 5)
    for i in range(rows):
        y0 = (i + 0.5) * h / rows
        phase, amp, freq = rng.uniform(0, 6.3), rng.uniform(0.4, 1.4), rng.uniform(0.05, 0.12)
        points = [(x, y0 + amp * math.sin(x * freq + phase)) for x in range(-2, w + 4, 3)]
        c.paint(c.line(points, 0.7), WOOD["grain"], clip=inner)
    for _ in range(1 if shape == "plank" else 2):
        kx, ky = rng.uniform(0.2, 0.8) * w, rng.uniform(0.35, 0.65) * h
        c.paint(c.ellipse(kx, ky, 4.5, 2.4), (120, 74, 36, 200), clip=inner)
        c.paint(c.ellipse(kx, ky, 2.2, 1.1), (92, 54, 24, 230), clip=inner)
    for x in (5, w - 5):
        for y in (h * 0.3, h * 0.7):
            c.paint(c.ellipse(x, y, 1.3), (92, 92, 104, 255), clip=inner)
            c.paint(c.ellipse(x - 0.4, y - 0.4, 0.5), (220, 220, 230, 255), clip=inner)


def stone_face(c, rng, w, h, shape, inner):
    # Blocks of dressed stone: seams every square, speckles, a lighter worn patch.
    if shape != "square":
        for x in range(48, w, 48):
            c.paint(c.line([(x, 1), (x + rng.uniform(-2, 2), h - 1)], 1.2), STONE["line"],
                    clip=inner)
            c.paint(c.line([(x + 1.2, 2), (x + 1.2, h - 2)], 0.7), (220, 220, 228, 120),
                    clip=inner)
    for _ in range(2):
        px, py = rng.uniform(0.2, 0.8) * w, rng.uniform(0.2, 0.8) * h
        patch = blur(c.ellipse(px, py, min(w, h) * 0.35, min(w, h) * 0.22), 3, c.s)
        c.paint(patch, (200, 202, 210, 90), clip=inner)
    tones = {(96, 98, 110, 200): [], (210, 212, 220, 180): [], (110, 104, 100, 160): []}
    for _ in range(w * h // 40):
        x, y, r = rng.uniform(1, w - 1), rng.uniform(1, h - 1), rng.uniform(0.4, 1.0)
        tones[rng.choice(list(tones))].append((x, y, r, r))
    for tone, specks in tones.items():
        c.paint(c.ellipses(specks), tone, clip=inner)


def glass_face(c, w, h, inner):
    # Two slanted gleams and a bright glint in the top-left corner.
    for x0, width in ((0.18, 0.16), (0.44, 0.06)):
        a, b = x0 * w, (x0 + width) * w
        slant = h * 0.6
        c.paint(c.polygon([(a + slant, 0), (b + slant, 0), (b - slant, h), (a - slant, h)]),
                (255, 255, 255, 70), clip=inner)
    c.paint(c.ellipse(5, 4.5, 2.5, 1.3), (255, 255, 255, 220), clip=inner)


GLIMMERS = {
    "amber": {"light": (255, 236, 160, 255), "body": (240, 160, 44, 255), "edge": (150, 84, 12, 255),
              "iris": (120, 60, 10, 255), "glow": (255, 200, 90)},
    "teal": {"light": (190, 255, 244, 255), "body": (48, 186, 180, 255), "edge": (16, 96, 104, 255),
             "iris": (12, 80, 96, 255), "glow": (110, 240, 220)},
}


def glimmer(colour, mood):
    p = GLIMMERS[colour]
    c = Canvas(44, 44)
    cx, cy, r = 22, 19, 14.5
    glow = 70 if mood != "hurt" else 35
    c.paint(blur(c.ellipse(cx, cy, r + 3), 2.5, c.s), p["glow"] + (glow,))
    # The lamp's screw base under the bulb.
    base = c.rect(15, 31, 29, 41, 2)
    c.paint(base, (80, 66, 44, 255))
    c.paint(shrink(base, 1, c.s), c.vgradient((222, 200, 140, 255), (150, 124, 76, 255), 31, 41))
    for y in (34, 37):
        c.paint(c.line([(16, y), (28, y + 1)], 0.9), (110, 90, 56, 255), clip=shrink(base, 1, c.s))
    c.paint(c.rect(19, 40, 25, 43, 1.5), (70, 58, 40, 255))
    # The bulb: its outline, a glowing fill brightest above the centre, a glint.
    bulb = c.ellipse(cx, cy, r)
    face = shrink(bulb, 1.4, c.s)
    c.paint(bulb, p["edge"])
    body = p["body"] if mood != "hurt" else shade(p["body"], 0.82)
    c.paint(face, c.radial(cx - 3, cy - 4, r + 4, p["light"], body))
    c.paint(cut(face, c.ellipse(cx + 1.5, cy - 1.5, r - 1)), shade(body, 0.8, 160))
    c.paint(c.ellipse(cx - 7, cy - 8, 3.2, 2), (255, 255, 255, 200))
    # The one big eye.
    ex, ey, er = cx + 0.5, cy + 1, 7.5
    eye = c.ellipse(ex, ey, er, er * 0.95)
    c.paint(c.ellipse(ex, ey + 0.6, er + 1, er * 0.95 + 1), shade(p["edge"], 1.0, 200))
    if mood == "blink":
        c.paint(eye, c.vgradient(p["light"], body, ey - er, ey + er))
        lid = [(ex - er + 0.5, ey - 0.5), (ex - 4, ey + 2.2), (ex, ey + 2.8), (ex + 4, ey + 2.2),
               (ex + er - 0.5, ey - 0.5)]
        c.paint(c.line(lid, 1.6), p["edge"])
        for x0, y0, x1, y1 in ((ex - er + 1, ey - 0.2, ex - er - 0.8, ey + 1.6),
                               (ex + er - 1, ey - 0.2, ex + er + 0.8, ey + 1.6)):
            c.paint(c.line([(x0, y0), (x1, y1)], 1.0), p["edge"])
    else:
        c.paint(eye, c.vgradient((255, 255, 255, 255), (214, 222, 230, 255), ey - er, ey + er))
        look = (1.2, 0.8) if mood == "idle" else (0, 1.5)
        iris_r = 4.2 if mood == "idle" else 3.0
        c.paint(c.ellipse(ex + look[0], ey + look[1], iris_r), p["iris"], clip=eye)
        c.paint(c.ellipse(ex + look[0], ey + look[1], iris_r * 0.5), (16, 12, 14, 255), clip=eye)
        c.paint(c.ellipse(ex + look[0] - 1.5, ey + look[1] - 1.6, 1.2), (255, 255, 255, 255),
                clip=eye)
        if mood == "hurt":
            # A lid pressed down over the eye, a frown and a crack on the glass.
            lid = c.polygon([(ex - er - 1, ey - er - 1), (ex + er + 1, ey - er - 1),
                             (ex + er + 1, ey - 1.5), (ex - er - 1, ey - 3.5)])
            c.paint(lid, shade(body, 0.85), clip=eye)
            c.paint(c.line([(ex - er, ey - 3.5), (ex + er, ey - 1.5)], 1.3), p["edge"], clip=eye)
            c.paint(c.line([(cx + 6, cy - 13), (cx + 8, cy - 9), (cx + 6, cy - 7), (cx + 9, cy - 4)],
                           1.0), (255, 255, 255, 220), clip=face)
    return c.finish()


def ball():
    c = Canvas(32, 32)
    cx = cy = 16
    r = 15
    disc = c.ellipse(cx, cy, r)
    face = shrink(disc, 1.2, c.s)
    c.paint(disc, (70, 14, 24, 255))
    c.paint(face, c.radial(cx - 4, cy - 5, r + 5, (236, 84, 72, 255), (150, 26, 36, 255)))
    # Two cream stripes that curve round the ball.
    for inner_r, outer_r in ((30, 33.5), (40.5, 44)):
        band = cut(c.ellipse(cx - 26, cy + 28, outer_r), c.ellipse(cx - 26, cy + 28, inner_r))
        c.paint(band, c.radial(cx - 4, cy - 5, r + 5, (252, 240, 206, 255), (196, 170, 120, 255)),
                clip=face)
    # Roundness: darker towards the edge, a soft highlight up to the left.
    c.paint(cut(face, blur(c.ellipse(cx - 1.5, cy - 1.5, r - 3), 2, c.s)), (60, 0, 10, 90))
    c.paint(blur(c.ellipse(cx - 5, cy - 6, 4, 2.6), 1, c.s), (255, 255, 255, 170))
    return c.finish()


def launcher(part):
    c = Canvas(48, 128)
    ux, uy = LAUNCHER_CUP
    metal = ((214, 218, 228, 255), (120, 126, 140, 255))
    if part == "back":
        # Base plate and post.
        plate = c.polygon([(6, 127), (42, 127), (36, 117), (12, 117)])
        c.paint(plate, (50, 52, 62, 255))
        c.paint(shrink(plate, 1, c.s), c.vgradient((130, 134, 148, 255), (84, 88, 100, 255), 117, 127))
        post = c.rect(18, 64, 30, 119, 2)
        c.paint(post, WOOD["line"])
        c.paint(shrink(post, 1.2, c.s), c.vgradient(WOOD["top"], WOOD["bottom"], 64, 119))
        for x in (21.5, 26.5):
            c.paint(c.line([(x, 66), (x + 0.5, 90), (x - 0.3, 117)], 0.6), WOOD["grain"],
                    clip=shrink(post, 1.2, c.s))
        collar = c.rect(15, 60, 33, 67, 2)
        c.paint(collar, (50, 52, 62, 255))
        c.paint(shrink(collar, 1, c.s), c.vgradient(*metal, 60, 67))
        # The coil spring from the collar up to the cup.
        coil = []
        turns = 5
        for i in range(turns * 2 + 1):
            y = 60 - i * (60 - (uy + 10)) / (turns * 2)
            coil.append((ux + (9 if i % 2 else -9), y))
        c.paint(c.line(coil, 3.2, None), (40, 42, 52, 255))
        c.paint(c.line(coil, 1.8, None), (196, 202, 214, 255))
        c.paint(c.line([(x - 0.5, y - 0.5) for x, y in coil], 0.6, None), (250, 250, 255, 200))
        # The cup's back wall and its dark inside.
        bowl = c.ellipse(ux, uy + 2, 21, 14)
        c.paint(cut(bowl, c.rect(0, 0, 48, uy - 6)), (40, 42, 52, 255))
        c.paint(shrink(cut(bowl, c.rect(0, 0, 48, uy - 6)), 1.2, c.s), (74, 78, 92, 255))
        back_rim = c.ellipse(ux, uy - 4, 20, 4)
        c.paint(back_rim, (40, 42, 52, 255))
        c.paint(shrink(back_rim, 1, c.s), (92, 96, 110, 255))
    else:
        # The cup's front lip, drawn over the ball's lower part.
        lip = cut(c.ellipse(ux, uy + 2, 21, 14), c.ellipse(ux, uy - 4, 20, 10))
        lip = cut(lip, c.rect(0, 0, 48, uy - 4))
        c.paint(lip, (40, 42, 52, 255))
        c.paint(shrink(lip, 1.2, c.s), c.vgradient(*metal, uy, uy + 16))
        c.paint(c.line([(ux - 14, uy + 6), (ux, uy + 11), (ux + 14, uy + 6)], 0.8),
                (255, 255, 255, 160))
        for x in (ux - 12, ux + 12):
            c.paint(c.ellipse(x, uy + 4, 1.3), (60, 62, 74, 255))
    return c.finish()


def dot(size, fill, edge):
    c = Canvas(size, size)
    r = size / 2 - 0.5
    c.paint(c.ellipse(size / 2, size / 2, r), edge)
    c.paint(c.ellipse(size / 2, size / 2, r - 1.2),
            c.radial(size / 2 - 1, size / 2 - 1, r, (255, 255, 255, 255), fill))
    return c.finish()


def soft_blob(size, colour, rng, lumps):
    c = Canvas(size, size)
    m = c.mask()
    for _ in range(lumps):
        x, y = rng.uniform(0.35, 0.65) * size, rng.uniform(0.35, 0.65) * size
        m = union(m, c.ellipse(x, y, rng.uniform(0.18, 0.26) * size))
    c.paint(blur(m, size / 12, c.s), colour)
    return c.finish()


def splinter():
    c = Canvas(16, 8)
    shape = c.polygon([(0.5, 5), (4, 1.5), (15.5, 2.5), (12, 5.5), (3, 7.2)])
    c.paint(shape, WOOD["line"])
    c.paint(shrink(shape, 0.9, c.s), c.vgradient(WOOD["top"], WOOD["bottom"], 2, 7))
    c.paint(c.line([(3, 4.5), (13, 3.6)], 0.5), WOOD["grain"])
    return c.finish()


def chip(rng):
    c = Canvas(12, 12)
    points = [(6 + math.cos(a) * rng.uniform(3.6, 5.4), 6 + math.sin(a) * rng.uniform(3.6, 5.4))
              for a in (i * math.tau / 6 for i in range(6))]
    shape = c.polygon(points)
    c.paint(shape, STONE["line"])
    c.paint(shrink(shape, 1, c.s), c.vgradient(STONE["top"], STONE["bottom"], 1, 11))
    c.paint(c.ellipse(4.5, 5, 0.6), (96, 98, 110, 220))
    return c.finish()


def shard():
    c = Canvas(14, 14)
    shape = c.polygon([(1, 12.5), (6, 0.8), (13, 9), (8, 13)])
    c.paint(shape, GLASS["line"])
    c.paint(shrink(shape, 0.9, c.s), c.vgradient(GLASS["top"], GLASS["bottom"]))
    c.paint(c.line([(3.5, 10.5), (6.2, 3.5)], 0.8), (255, 255, 255, 220))
    return c.finish()


def sparkle():
    c = Canvas(16, 16)
    c.paint(blur(c.ellipse(8, 8, 4), 1.5, c.s), (255, 240, 170, 160))
    star = []
    for i in range(8):
        a = i * math.tau / 8 - math.pi / 2
        rr = 7.6 if i % 2 == 0 else 1.9
        star.append((8 + rr * math.cos(a), 8 + rr * math.sin(a)))
    c.paint(c.polygon(star), (255, 250, 220, 255))
    c.paint(c.ellipse(8, 8, 1.6), (255, 255, 255, 255))
    return c.finish()


def make(work, build):
    sheet = SheetBuilder(work, "tw_blocks")
    for material in MATERIALS:
        for shape in SHAPES:
            for state in range(3):
                sheet.add("%s_%s_%d" % (material, shape, state), block(material, shape, state))
    for colour in GLIMMERS:
        for mood in ("idle", "blink", "hurt"):
            sheet.add("glimmer_%s_%s" % (colour, mood), glimmer(colour, mood))
    sheet.add("ball", ball())
    sheet.add("launcher_back", launcher("back"), LAUNCHER_CUP)
    sheet.add("launcher_front", launcher("front"), LAUNCHER_CUP)
    sheet.add("trail_dot", dot(12, (236, 236, 244, 230), (90, 90, 110, 200)))
    sheet.add("aim_dot", dot(16, (255, 226, 120, 255), (120, 70, 20, 230)))
    rng = seeded("particles")
    sheet.add("dust", soft_blob(24, (176, 156, 126, 170), rng, 4))
    sheet.add("splinter", splinter())
    sheet.add("chip", chip(rng))
    sheet.add("shard", shard())
    sheet.add("sparkle", sparkle())
    sheet.add("puff", soft_blob(32, (250, 250, 255, 210), rng, 5))
    build("tw_blocks", sheet.description(1024), "images/tw_blocks.dat")
    return sheet
