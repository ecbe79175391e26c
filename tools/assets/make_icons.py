#!/usr/bin/python3
# Makes the application icons under packaging/icons/ from the game's own art in
# res/: the falling figure beside a ghost on the cavern wall, composed once at
# 32 x 32 and enlarged by whole factors with nearest-neighbour sampling, so
# every size stays pixel-sharp. Deterministic: same art, same bytes.
# Usage: /usr/bin/python3 tools/assets/make_icons.py
import pathlib
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

from assets import palette as P  # noqa: E402
from assets.pixels import save_png, scale_nearest  # noqa: E402

BASE = 32
SIZES = [32, 64, 128, 256]


def over(dst, src, x0, y0):
    """Blends src (RGBA, straight alpha) over dst at (x0, y0)."""
    h, w = src.shape[:2]
    region = dst[y0:y0 + h, x0:x0 + w].astype(np.float64)
    s = src.astype(np.float64)
    a = s[:, :, 3:4] / 255.0
    region[:, :, :3] = s[:, :, :3] * a + region[:, :, :3] * (1 - a)
    region[:, :, 3:4] = 255 * a + region[:, :, 3:4] * (1 - a)
    dst[y0:y0 + h, x0:x0 + w] = np.round(region).astype(np.uint8)


def base_icon(res):
    icon = np.zeros((BASE, BASE, 4), np.uint8)
    icon[:, :] = (*P.WALL[1], 255)
    icon[BASE - 3:, :] = (*P.ROCK[1], 255)       # the ground that ends a run
    icon[BASE - 3, :] = (*P.ROCK_RIM, 255)
    for x, y in [(0, 0), (1, 0), (0, 1)]:         # rounded corners
        for cx, cy in [(x, y), (BASE - 1 - x, y), (x, BASE - 1 - y), (BASE - 1 - x, BASE - 1 - y)]:
            icon[cy, cx] = 0
    player = np.array(Image.open(res / "player-placeholder.png").convert("RGBA"))
    ghost = np.array(Image.open(res / "ghost.png").convert("RGBA"))
    over(icon, ghost, 1, 3)
    over(icon, scale_nearest(player, 2), 15, 0)
    return icon


def main():
    root = pathlib.Path(__file__).resolve().parents[2]
    out = root / "packaging" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    icon = base_icon(root / "res")
    for size in SIZES:
        path = out / ("ostrel-%d.png" % size)
        save_png(scale_nearest(icon, size // BASE), path)
        print("made", path.relative_to(root))


if __name__ == "__main__":
    main()
