"""The meadow theme sheet: two layers of hills that repeat across the screen, clouds, a
windmill in four frames and the ground tile."""
import math

from draw import Canvas, SheetBuilder, blur, cut, rotate, seeded, shrink, union

WIDTH = 1024
# Columns drawn past each side of a repeating picture and cut off.
MARGIN = 8
# The hills are drawn this high, both standing on the ground's top line.
FAR_HEIGHT, NEAR_HEIGHT = 256, 192
# Rows of the far hills kept below the line where the near hills turn solid.
HIDDEN_KEPT = 3


def ridge(width, base, waves):
    """Heights of a hill line that repeats every `width` pixels: whole waves only."""
    return lambda x: base + sum(a * math.sin(2 * math.pi * k * x / width + p) for k, a, p in waves)


def hills(width, height, top, waves, colours, rng, trees, scale=2):
    m = MARGIN
    c = Canvas(width + 2 * m, height, scale)
    y = ridge(width, top, waves)
    outline = [(x + m, y(x)) for x in range(-m, width + m + 1, 4)]
    land = c.polygon(outline + [(width + 2 * m, height), (0, height)])
    trunk_colour, crown_colour, crown_light = colours["trees"]
    # Trees behind the ridge line, repeated a screen width to each side so the
    # layer joins up with itself.
    crowns, highlights, trunks = [], [], []
    for _ in range(trees):
        tx = rng.uniform(0, width)
        size = rng.uniform(*colours["tree_size"])
        ground = y(tx) + size * 0.5
        for x in (tx - width + m, tx + m, tx + width + m):
            trunks.append([(x - size * 0.12, ground - size * 1.1), (x + size * 0.12, ground - size * 1.1),
                           (x + size * 0.12, ground + 2), (x - size * 0.12, ground + 2)])
            crowns.append((x, ground - size * 1.3, size * 0.55, size * 0.7))
            highlights.append((x - size * 0.15, ground - size * 1.5, size * 0.3, size * 0.35))
    trunks, crowns, highlights = c.polygons(trunks), c.ellipses(crowns), c.ellipses(highlights)
    c.paint(trunks, trunk_colour)
    c.paint(crowns, crown_colour)
    c.paint(highlights, crown_light, clip=crowns)
    c.paint(land, c.vgradient(colours["top"], colours["bottom"], top - 20, height))
    # A lit edge along the ridge and a few darker folds lower down.
    c.paint(c.line(outline, 2.5), colours["edge"], clip=land)
    for fold in colours.get("folds", ()):
        fy = ridge(width, fold[0], fold[1])
        points = [(x + m, fy(x)) for x in range(-m, width + m + 1, 4)]
        c.paint(blur(c.line(points, 3), 2, c.s), colours["fold"], clip=land)
    for _ in range(colours.get("flowers", 0)):
        fx = rng.uniform(4, width - 4)
        fy = rng.uniform(y(fx) + 10, height - 6)
        c.paint(c.ellipse(fx + m, fy, 1.4), rng.choice(((255, 250, 230, 255), (250, 220, 90, 255),
                                                    (240, 150, 170, 255))), clip=land)
    return c.finish(m)


def first_row(picture):
    """The first row that holds anything."""
    return picture.getchannel("A").getbbox()[1]


def solid_from(picture):
    """The first row from which every column is opaque down to the bottom."""
    alpha = picture.getchannel("A").load()
    w, h = picture.size
    row = 0
    for x in range(w):
        y = h
        while y > 0 and alpha[x, y - 1] == 255:
            y -= 1
        row = max(row, y)
    return row


def band(picture, height, bottom):
    """The rows of a hills picture that show, from one clear row above its highest pixel to
    `bottom`, and the pivot that keeps the picture's foot (its bottom-left corner at
    `height`) where it was. Sky rows and rows behind nearer layers cost as much to draw as
    the rest, so they are left out."""
    top = max(0, first_row(picture) - 1)
    return picture.crop((0, top, picture.width, bottom)), (0, height - top)


def cloud(w, h, rng):
    c = Canvas(w, h)
    m = c.mask()
    lumps = 5
    for i in range(lumps):
        t = (i + 0.5) / lumps
        r = h * rng.uniform(0.28, 0.36) * (1.25 if 1 <= i <= 3 else 0.9)
        m = union(m, c.ellipse(w * (0.12 + 0.76 * t), h * 0.62 - r * 0.35, r, r))
    m = union(m, c.rect(w * 0.1, h * 0.5, w * 0.9, h * 0.88, h * 0.19))
    m = shrink(m, 1, c.s)
    c.paint(blur(m, 1.2, c.s), (190, 206, 226, 230))
    c.paint(shrink(m, 1.3, c.s), c.vgradient((255, 255, 255, 255), (220, 232, 246, 255), h * 0.2,
                                             h * 0.9))
    return c.finish()


def windmill(frame):
    c = Canvas(96, 128)
    hx, hy = 48, 46
    # Tower, a door and a window, and the cap.
    tower = c.polygon([(33, 127), (63, 127), (57, 50), (39, 50)])
    c.paint(tower, (96, 82, 70, 255))
    c.paint(shrink(tower, 1.2, c.s), c.vgradient((246, 236, 214, 255), (206, 192, 168, 255), 50, 127))
    c.paint(c.polygon([(48, 50), (57, 50), (63, 127), (52, 127)]), (150, 130, 110, 60),
            clip=shrink(tower, 1.2, c.s))
    door = c.rect(43, 108, 53, 128, 4)
    c.paint(door, (96, 62, 40, 255))
    c.paint(shrink(door, 1, c.s), (150, 100, 60, 255))
    window = c.rect(45, 78, 51, 86, 3)
    c.paint(window, (96, 62, 40, 255))
    c.paint(shrink(window, 1, c.s), (120, 170, 210, 255))
    cap = c.polygon([(35, 54), (61, 54), (56, 40), (48, 35), (40, 40)])
    c.paint(cap, (90, 40, 32, 255))
    c.paint(shrink(cap, 1.2, c.s), c.vgradient((214, 96, 70, 255), (160, 62, 44, 255), 35, 54))
    # Four sails; a quarter turn brings them back, so four frames of 22.5 degrees loop.
    angle = math.radians(22.5 * frame)
    sails = c.mask()
    spars = c.mask()
    for i in range(4):
        a = angle + i * math.pi / 2
        spars = union(spars, c.line(rotate([(hx, hy), (hx, hy - 43)], hx, hy, a), 1.8))
        sails = union(sails, c.polygon(rotate([(hx + 1.5, hy - 12), (hx + 11, hy - 14),
                                               (hx + 11, hy - 42), (hx + 1.5, hy - 42)], hx, hy, a)))
    c.paint(sails, (96, 82, 70, 255))
    cloth = shrink(sails, 1, c.s)
    c.paint(cloth, (250, 244, 228, 255))
    for i in range(4):
        a = angle + i * math.pi / 2
        for d in (20, 28, 36):
            c.paint(c.line(rotate([(hx + 1.5, hy - d), (hx + 11, hy - d)], hx, hy, a), 0.7),
                    (150, 130, 110, 255), clip=cloth)
    c.paint(spars, (110, 74, 48, 255))
    c.paint(c.ellipse(hx, hy, 3.5), (70, 50, 40, 255))
    c.paint(c.ellipse(hx, hy, 2), (190, 170, 130, 255))
    return c.finish()


def ground_tile(rng):
    w, h, m = 256, 96, MARGIN
    c = Canvas(w + 2 * m, h)
    soil = c.rect(0, 8, w + 2 * m, h)
    c.paint(soil, c.vgradient((120, 84, 52, 255), (80, 54, 34, 255), 10, h))
    # Stones and darker layers, wrapped at the tile's sides so tiles join.
    for layer_y in (42, 70):
        phase = rng.uniform(0, 6.3)
        points = [(x + m, layer_y + 3 * math.sin(2 * math.pi * 2 * x / w + phase))
                  for x in range(-m, w + m + 1, 4)]
        c.paint(blur(c.line(points, 4), 2, c.s), (60, 40, 24, 110), clip=soil)
    stones, lights = [], []
    for _ in range(26):
        sx, sy = rng.uniform(0, w), rng.uniform(26, h - 6)
        rx, ry = rng.uniform(2.5, 6), rng.uniform(1.8, 3.6)
        for x in (sx - w + m, sx + m, sx + w + m):
            stones.append((x, sy, rx, ry))
            lights.append((x - 0.4, sy - 0.5, rx - 1, ry - 1))
    c.paint(c.ellipses(stones), (82, 66, 54, 255), clip=soil)
    c.paint(c.ellipses(lights), (160, 142, 120, 255), clip=soil)
    # The grass: a band along the top with blades standing up out of it, wrapped too.
    turf = c.polygon([(x + m, 17 + 2 * math.sin(2 * math.pi * 4 * x / w))
                      for x in range(-m, w + m + 1, 4)] + [(w + 2 * m, 6), (0, 6)])
    blades = []
    for _ in range(160):
        bx = rng.uniform(0, w)
        tall = rng.uniform(4, 9)
        lean = rng.uniform(-2.5, 2.5)
        for x in (bx - w + m, bx + m, bx + w + m):
            blades.append([(x - 1.6, 10), (x + 1.6, 10), (x + lean, 10 - tall)])
    grass = union(turf, c.polygons(blades))
    c.paint(grass, (58, 110, 36, 255))
    c.paint(shrink(grass, 1, c.s), c.vgradient((150, 210, 90, 255), (86, 156, 52, 255), 0, 20))
    c.paint(cut(shrink(turf, 1, c.s), c.rect(0, 0, w + 2 * m, 14)), (70, 130, 40, 140))
    return c.finish(m)


def make(work, build):
    sheet = SheetBuilder(work, "tw_theme")
    rng = seeded("meadow")
    far = {"top": (150, 190, 196, 255), "bottom": (126, 170, 170, 255), "edge": (184, 214, 214, 200),
           "trees": ((104, 134, 128, 255), (110, 150, 144, 255), (134, 174, 166, 255)),
           "tree_size": (10, 16), "fold": (110, 150, 150, 120),
           "folds": ((200, ((2, 8, 0.3), (5, 4, 1.0))),)}
    far_hills = hills(WIDTH, FAR_HEIGHT, 150, ((1, 26, 0.4), (2, 18, 2.1), (5, 8, 0.7)), far, rng,
                      14)
    near = {"top": (134, 196, 88, 255), "bottom": (90, 150, 60, 255), "edge": (186, 226, 130, 220),
            "trees": ((92, 66, 44, 255), (64, 128, 56, 255), (102, 170, 80, 255)),
            "tree_size": (16, 26), "fold": (70, 124, 48, 110),
            "folds": ((130, ((3, 10, 1.2), (7, 4, 0.2))),), "flowers": 70}
    near_hills = hills(WIDTH, NEAR_HEIGHT, 96, ((1, 22, 2.6), (3, 16, 0.9), (4, 6, 1.7)), near,
                       rng, 8)
    # The near hills hide the far ones below the line where they turn solid.
    hidden = solid_from(near_hills) + FAR_HEIGHT - NEAR_HEIGHT + HIDDEN_KEPT
    sheet.add("sky_far_hills", *band(far_hills, FAR_HEIGHT, min(hidden, FAR_HEIGHT)), extrude=True)
    sheet.add("near_hills", *band(near_hills, NEAR_HEIGHT, NEAR_HEIGHT), extrude=True)
    for name, w, h in (("cloud_a", 160, 64), ("cloud_b", 128, 56), ("cloud_c", 96, 40)):
        sheet.add(name, cloud(w, h, rng))
    for frame in range(4):
        sheet.add("windmill_%d" % frame, windmill(frame))
    sheet.add("ground_tile", ground_tile(rng), (0, 0), extrude=True)
    build("tw_theme", sheet.description(2048), "images/tw_theme.dat")
    return sheet
