#!/usr/bin/python3
# Draws every generated picture of res/ onto one sheet, scaled up with nearest
# neighbour, for looking at the art: sprites over rock and wall, the tile sheet,
# a walker walking and striking, and the game's texts drawn the way the game
# draws glyph-grid text. Usage: /usr/bin/python3 tools/assets/contact_sheet.py OUT.png [SCALE]
import pathlib
import sys

import numpy as np
from PIL import Image

RES = pathlib.Path(__file__).resolve().parents[2] / "res"


def load(name):
    return np.asarray(Image.open(RES / name).convert("RGBA")).astype(np.int32)


def blend(dst, src, x, y):
    """The game's sprite blend: c = (c * (255 - a) + s * a) >> 8, clipped."""
    h, w = src.shape[:2]
    H, W = dst.shape[:2]
    x0, y0, x1, y1 = max(0, x), max(0, y), min(W, x + w), min(H, y + h)
    if x1 <= x0 or y1 <= y0:
        return
    s = src[y0 - y:y1 - y, x0 - x:x1 - x]
    a = s[:, :, 3:4]
    d = dst[y0:y1, x0:x1, :3]
    dst[y0:y1, x0:x1, :3] = (d * (255 - a) + s[:, :, :3] * a) >> 8


def blit_masked(dst, src, x, y):
    h, w = src.shape[:2]
    m = src[:, :, 3] >= 128
    dst[y:y + h, x:x + w][m] = src[m]


def draw_text(dst, font, x, y, text, colour=(254, 254, 254)):
    gw, gh = font.shape[1] // 16, font.shape[0] // 8
    tails = {'g': 16, 'y': 16, 'p': 17, 'q': 18, 'j': 19}

    def cell(code, px, py):
        cy, cx = (code // 16) * gh, (code % 16) * gw
        ink = font[cy:cy + gh, cx:cx + gw, 3] != 0
        for j, k in zip(*np.nonzero(ink)):
            if 0 <= px + k < dst.shape[1] and 0 <= py + j < dst.shape[0]:
                dst[py + j, px + k, :3] = colour

    for i, ch in enumerate(text.encode()):
        cell(ch, x + i * gw, y)
        if chr(ch) in tails:
            cell(tails[chr(ch)], x + i * gw, y + gh)


def main():
    out = sys.argv[1]
    scale = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    sheet = load("groundilesheet.png")
    font = load("font-16-white.png")
    W, H = 640, 360
    pic = np.zeros((H, W, 4), np.int32)
    pic[:, :, 3] = 255
    tile = lambda t: sheet[(t // 8) * 16:(t // 8) * 16 + 16, (t % 8) * 16:(t % 8) * 16 + 16]
    # A little cave: wall behind, a floor and a ceiling with decorations.
    for r in range(H // 16):
        for c in range(W // 16):
            blit_masked(pic, tile(16 + (c * 7 + r * 3) % 8), c * 16, r * 16)
    for c in range(2, 38):
        blit_masked(pic, tile(1 | (8 if c == 2 else 0) | (2 if c == 37 else 0)), c * 16, 17 * 16)
        blit_masked(pic, tile(32 + c % 4 if c % 3 == 0 else 0), c * 16, 18 * 16)
        blit_masked(pic, tile(4 | (8 if c == 2 else 0) | (2 if c == 37 else 0)), c * 16, 3 * 16)
        blit_masked(pic, tile(0), c * 16, 2 * 16)
        if c % 3 == 1:
            blit_masked(pic, tile(24 + (c // 3) % 5 if (c // 3) % 5 != 2 else 28), c * 16, 4 * 16)
        if c % 4 == 2:
            blit_masked(pic, tile([26, 27, 29, 30, 31][(c // 4) % 5]), c * 16, 16 * 16)
    for i, m in enumerate([15, 5, 10, 3, 6, 12, 9, 7, 11, 13, 14]):
        blit_masked(pic, tile(m), 40 + i * 40, 10 * 16)
    blend(pic, load("player-placeholder.png"), 200, 200)
    blend(pic, load("cursor.png"), 230, 190)
    blend(pic, load("ghost.png"), 300, 200)
    walk = load("walker.png")
    for f in range(walk.shape[1] // 16):
        blend(pic, walk[:, f * 16:f * 16 + 16], 360 + f * 20, 17 * 16 - 32)
    att = load("walker-attack.png")
    for f in range(att.shape[1] // 48):
        blend(pic, att[:, f * 48:f * 48 + 48], 20 + f * 50, 17 * 16 - 40 - 60)
    draw_text(pic, font, 20, 100, "distance: 1234 meters  60fps  GAME OVER")
    draw_text(pic, font, 20, 120, "You made it 1234 meters toward freedom...")
    draw_text(pic, font, 20, 140, "Your personal best is 98765 meters.", (0, 0, 0))
    draw_text(pic, font, 19, 139, "Your personal best is 98765 meters.")
    draw_text(pic, font, 20, 310, "ENEMIES CAN'T HURT YOU " + "\x14" * 12)
    draw_text(pic, font, 20, 330, "jumpy quogg !?#$%&*+-/:;<=>@[]^_{|}~")
    img = Image.fromarray(pic.clip(0, 255).astype(np.uint8), "RGBA")
    img = img.resize((W * scale, H * scale), Image.NEAREST)
    img.save(out)


if __name__ == "__main__":
    main()
