# res/groundilesheet.png: 128 x 128, 8 x 8 tiles of 16 x 16 (tile t at column
# t % 8, row t / 8), alpha 0 or 255 only. Layout (res/TILESHEET.md):
#   0-15  solid rock, index = mask of faces open to air (1 up, 2 right, 4 down, 8 left)
#   16-23 cave wall far behind, eight variants that tile in any order
#   24-31 decorations (stalactites, stalagmite, moss, roots, crystals, mushrooms)
#   32-35 solid rock inside a mass, variants of 0
# All rock shares one 16-pixel-periodic texture, so any two rock tiles meet
# without a seam; the same holds for the wall tiles.
import numpy as np

from . import palette as P
from .pixels import save_png

T = 16


def periodic_noise(rng, cells):
    """Smooth noise on a 16 x 16 torus: a random lattice of cells x cells, cosine-blended."""
    lattice = rng.random((cells, cells))
    step = T / cells
    out = np.zeros((T, T))
    for y in range(T):
        for x in range(T):
            fx, fy = x / step, y / step
            x0, y0 = int(fx) % cells, int(fy) % cells
            x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
            tx = (1 - np.cos((fx - int(fx)) * np.pi)) / 2
            ty = (1 - np.cos((fy - int(fy)) * np.pi)) / 2
            a = lattice[y0, x0] * (1 - tx) + lattice[y0, x1] * tx
            b = lattice[y1, x0] * (1 - tx) + lattice[y1, x1] * tx
            out[y, x] = a * (1 - ty) + b * ty
    return out


def ramp(values, colours, cuts):
    """Quantises values in [0, 1] onto a few colours: flat pixel-art shading, no gradients."""
    idx = np.digitize(values, cuts)
    img = np.zeros((T, T, 4), np.uint8)
    for i, c in enumerate(colours):
        img[idx == i] = (*c, 255)
    return img


def put(img, x, y, c):
    if 0 <= x < T and 0 <= y < T:
        img[y, x] = (*c, 255)


def rock_base(rng):
    v = 0.5 * periodic_noise(rng, 2) + 0.35 * periodic_noise(rng, 4) + 0.15 * periodic_noise(rng, 8)
    v = (v - v.min()) / (v.max() - v.min())
    img = ramp(v, P.ROCK, [0.25, 0.55, 0.8])
    # Small stones in the rock, lit from above: a light top and a shadow under.
    for x, y in [(3, 5), (11, 3), (7, 10), (13, 12), (1, 9)]:
        put(img, x, y, P.ROCK[3]); put(img, x + 1, y, P.ROCK[3])
        put(img, x, y + 1, P.ROCK[1]); put(img, x + 1, y + 1, P.ROCK[0])
    return img


def rock_tile(base, mask, rng):
    img = base.copy()
    up, right, down, left = mask & 1, mask & 2, mask & 4, mask & 8
    if left:
        img[:, 0] = (*P.ROCK_EDGE, 255)
        img[:, 1] = (*P.ROCK[3], 255)
    if right:
        img[:, 15] = (*P.ROCK_EDGE, 255)
        img[:, 14] = (*P.ROCK[0], 255)
    if down:
        img[15, :] = (*P.ROCK_EDGE, 255)
        img[14, :] = (*P.ROCK_WET, 255)
        img[13, :][img[13, :, 0] > P.ROCK[1][0]] = (*P.ROCK[0], 255)
        for x in (3, 8, 12):           # drips that run down the underside
            put(img, x, 13, P.ROCK_WET)
            put(img, x, 12, P.ROCK_WET)
            put(img, x + 1, 13, P.ROCK_WET)
    if up:
        img[0, :] = (*P.ROCK_TOP, 255)
        img[1, :] = (*P.ROCK_RIM, 255)
        img[2, :] = (*P.ROCK[3], 255)
        for x in range(T):              # a ragged lower edge for the lit band
            if (x * 5 + 3) % 7 < 3:
                put(img, x, 3, P.ROCK[3])
        for x in (2, 3, 10, 11, 12):    # moss on the crest
            put(img, x, 0, P.ROCK_MOSS[1])
            put(img, x, 1, P.ROCK_MOSS[0])
    # Corners: where two faces meet air, round the corner off.
    cut = (0, 0, 0, 0)
    for (a, b, cx, cy, dx, dy) in [(up, left, 0, 0, 1, 1), (up, right, 15, 0, -1, 1),
                                   (down, left, 0, 15, 1, -1), (down, right, 15, 15, -1, -1)]:
        if a and b:
            img[cy, cx] = cut
            img[cy, cx + dx] = (*P.ROCK_EDGE, 255) if not (cy == 0) else (*P.ROCK_RIM, 255)
            img[cy + dy, cx] = (*P.ROCK_EDGE, 255)
            img[cy + dy, cx + dx] = (*P.ROCK_EDGE, 255) if cy != 0 else (*P.ROCK_RIM, 255)
    # Left and right faces frame the lit top: put the outline over it too.
    if up and left:
        img[1:3, 0] = (*P.ROCK_EDGE, 255)
    if up and right:
        img[1:3, 15] = (*P.ROCK_EDGE, 255)
    return img


def rock_variant(base, v):
    img = base.copy()
    if v == 0:    # a crack
        for x, y in [(4, 3), (5, 4), (5, 5), (6, 6), (7, 6), (8, 7), (8, 8), (9, 9), (10, 9), (11, 10)]:
            put(img, x, y, P.ROCK_EDGE)
            put(img, x + 1, y - 1, P.ROCK[3])
    elif v == 1:  # pebbles
        for x, y in [(3, 4), (10, 6), (6, 11), (12, 12)]:
            put(img, x, y, P.ROCK[3]); put(img, x + 1, y, P.ROCK[3])
            put(img, x, y + 1, P.ROCK[0]); put(img, x + 1, y + 1, P.ROCK[0])
    elif v == 2:  # a fossil-like spiral
        for x, y in [(6, 6), (7, 6), (8, 6), (9, 7), (9, 8), (8, 9), (7, 9), (6, 8), (7, 7)]:
            put(img, x, y, P.ROCK[3])
        put(img, 7, 8, P.ROCK[0])
    else:         # a buried dark stone
        for y in range(5, 10):
            for x in range(5, 11):
                if (x - 7.5) ** 2 / 9 + (y - 7) ** 2 / 5 <= 1:
                    put(img, x, y, P.ROCK[0])
        put(img, 6, 5, P.ROCK[2]); put(img, 7, 5, P.ROCK[2])
    return img


def wall_base(rng):
    v = 0.55 * periodic_noise(rng, 2) + 0.45 * periodic_noise(rng, 8)
    v = (v - v.min()) / (v.max() - v.min())
    return ramp(v, P.WALL, [0.2, 0.55, 0.85])


def wall_variant(base, v, rng):
    img = base.copy()
    # Features stay two pixels inside, so every variant keeps the base's edges.
    if v in (1, 5):
        x, y = 3 + v, 3
        while y < 13:
            put(img, x, y, P.WALL[0])
            y += 1
            x += 1 if (y * 7 + v) % 3 == 0 else 0
    if v in (2, 6):
        for _ in range(4):
            x, y = rng.integers(2, 13, 2)
            put(img, x, y, P.WALL_SPECK)
    if v in (3, 7):
        for y in range(6, 10):
            for x in range(5, 11):
                if (x - 7.5) ** 2 / 7 + (y - 7.5) ** 2 / 3 <= 1:
                    put(img, x, y, P.WALL[0])
        for x in range(6, 10):
            put(img, x, 5, P.WALL[3])
    if v == 4:
        for x, y in [(4, 10), (5, 10), (9, 4), (10, 4), (11, 5)]:
            put(img, x, y, P.WALL[3])
    return img


def stalactite(width, length, drop=True):
    img = np.zeros((T, T, 4), np.uint8)
    c = T / 2
    for y in range(length):
        half = width / 2 * (1 - y / length) ** 0.8
        for x in range(T):
            d = x + 0.5 - c
            if abs(d) <= half:
                shade = 3 if d < -half / 3 else (2 if d < half / 3 else 1)
                if y == 0:
                    shade = 0
                put(img, x, y, P.DECOR_STONE[shade])
    if drop:
        put(img, int(c) - 1 if width > 6 else int(c), length, (120, 160, 210))   # a water drop
    return img


def stalagmite():
    return stalactite(10, 12, drop=False)[::-1].copy()


def moss():
    img = np.zeros((T, T, 4), np.uint8)
    heights = [1, 2, 3, 2, 4, 5, 3, 2, 4, 6, 4, 3, 2, 3, 1, 1]
    for x, h in enumerate(heights):
        for k in range(h):
            put(img, x, 15 - k, P.MOSS[0] if k == 0 else (P.MOSS[2] if k == h - 1 else P.MOSS[1]))
    for x in (5, 9):
        put(img, x, 15 - heights[x], (220, 230, 120))   # tiny flowers
    return img


def roots():
    img = np.zeros((T, T, 4), np.uint8)
    for x0, n, drift in [(3, 13, 1), (7, 9, -1), (11, 15, 1), (13, 6, 0)]:
        x = x0
        for y in range(n):
            if y and y % 4 == 0:
                x += drift
            put(img, x, y, P.ROOT[1] if y < n // 2 else P.VINE[0])
            if y < 4:
                put(img, x + 1, y, P.ROOT[0])
        put(img, x, n - 1, P.VINE[1])
        put(img, x - 1, n - 2, P.VINE[1])
    for x in range(T):
        put(img, x, 0, P.ROOT[2] if x % 3 else P.ROOT[1])
    return img


def crystals(colours):
    img = np.zeros((T, T, 4), np.uint8)
    dark, mid, light, shine = colours
    for cx, h, w, lean in [(5, 10, 3, -1), (9, 13, 4, 0), (12, 7, 3, 1), (3, 5, 2, -1)]:
        for k in range(h):
            y = 15 - k
            shift = lean * k // 5
            half = w // 2 if k < h - 2 else 0
            for x in range(cx - half + shift, cx + half + 1 + shift - (1 if w % 2 == 0 and half else 0)):
                put(img, x, y, mid)
            put(img, cx - half + shift, y, light)
            put(img, cx + half + shift, y, dark)
        put(img, cx + lean * (h - 1) // 5, 15 - h + 1, shine)
    for x in range(2, 15):
        put(img, x, 15, dark)
    return img


def mushrooms():
    img = np.zeros((T, T, 4), np.uint8)
    for cx, h, r in [(4, 6, 3), (10, 9, 4), (13, 4, 2)]:
        for y in range(15 - h, 16):
            put(img, cx, y, P.MUSHROOM_STEM[1])
            put(img, cx + 1, y, P.MUSHROOM_STEM[0]) if r > 2 else None
        top = 15 - h - 1
        for dy in range(-1, 2):
            for dx in range(-r, r + 2):
                if dy == -1 and abs(dx - 0.5) > r - 1:
                    continue
                put(img, cx + dx, top + dy, P.MUSHROOM_CAP[1] if dy < 1 else P.MUSHROOM_CAP[0])
        put(img, cx - 1, top - 1, P.MUSHROOM_CAP[2])
        put(img, cx + r - 1, top, P.MUSHROOM_CAP[2])
    return img


def recede(tile):
    """A decoration drawn into the far wall: darker and greyer than the rock in
    front, so it never reads as something that can be touched."""
    tile = tile.copy()
    rgb = tile[:, :, :3].astype(np.float32)
    grey = rgb.mean(axis=2, keepdims=True)
    rgb = (0.6 * rgb + 0.4 * grey) * 0.35
    tile[:, :, :3] = np.clip(rgb, 0, 255).astype(np.uint8)
    return tile


def make_tiles(res):
    rng = np.random.default_rng(20240611)
    sheet = np.zeros((128, 128, 4), np.uint8)

    def place(t, tile):
        tile = tile.copy()
        tile[:, :, 3] = np.where(tile[:, :, 3] >= 128, 255, 0)
        tile[tile[:, :, 3] == 0] = 0
        sheet[(t // 8) * T:(t // 8 + 1) * T, (t % 8) * T:(t % 8 + 1) * T] = tile

    base = rock_base(rng)
    for mask in range(16):
        place(mask, rock_tile(base, mask, rng))
    wall = wall_base(rng)
    for v in range(8):
        place(16 + v, wall_variant(wall, v, rng))
    place(24, recede(stalactite(6, 8)))
    place(25, recede(stalactite(12, 15)))
    place(26, recede(stalagmite()))
    place(27, recede(moss()))
    place(28, recede(roots()))
    place(29, recede(crystals(P.CRYSTAL_BLUE)))
    place(30, recede(crystals(P.CRYSTAL_VIOLET)))
    place(31, recede(mushrooms()))
    for v in range(4):
        place(32 + v, rock_variant(base, v))
    save_png(sheet, res / "groundilesheet.png")
