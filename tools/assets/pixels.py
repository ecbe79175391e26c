# Small pixel-art helpers shared by the picture generators: RGBA numpy canvases,
# character-map stamping, outlines, and a PNG writer that stores no metadata
# (no time, no gamma chunk) so the same pixels always give the same bytes.
import numpy as np
from PIL import Image


def blank(w, h):
    return np.zeros((h, w, 4), np.uint8)


def rgba(c, a=255):
    return np.array([c[0], c[1], c[2], a], np.uint8)


def stamp(img, x0, y0, rows, palette):
    """Paints a character map: each character names a palette entry, '.' is skipped."""
    for j, row in enumerate(rows):
        for i, ch in enumerate(row):
            if ch == '.' or ch == ' ':
                continue
            x, y = x0 + i, y0 + j
            if 0 <= x < img.shape[1] and 0 <= y < img.shape[0]:
                c = palette[ch]
                img[y, x] = rgba(c[:3], c[3] if len(c) > 3 else 255)


def outline(img, colour, diagonal=False):
    """Surrounds every opaque region with a one-pixel ring of colour."""
    solid = img[:, :, 3] > 0
    ring = np.zeros_like(solid)
    steps = [(-1, 0), (1, 0), (0, -1), (0, 1)]
    if diagonal:
        steps += [(-1, -1), (-1, 1), (1, -1), (1, 1)]
    h, w = solid.shape
    for dy, dx in steps:
        shifted = np.zeros_like(solid)
        ys = slice(max(dy, 0), h + min(dy, 0))
        yd = slice(max(-dy, 0), h + min(-dy, 0))
        xs = slice(max(dx, 0), w + min(dx, 0))
        xd = slice(max(-dx, 0), w + min(-dx, 0))
        shifted[yd, xd] = solid[ys, xs]
        ring |= shifted
    ring &= ~solid
    img[ring] = rgba(colour)


def save_png(img, path):
    Image.fromarray(img, 'RGBA').save(path, format='PNG', optimize=False, compress_level=9)


def scale_nearest(img, k):
    return img.repeat(k, axis=0).repeat(k, axis=1)
