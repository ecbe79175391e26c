# The character pictures, all lit from above with a dark outline:
#  res/player-placeholder.png  8 x 16, the falling figure (arms up, scarf)
#  res/cursor.png              9 x 9 aiming reticle
#  res/ghost.png               16 x 16, partly see-through (its alpha is blended)
#  res/walker.png              walk cycle, 6 frames of 16 x 32 in one row, facing right
#  res/walker-attack.png       uppercut with a club, 6 frames of 48 x 48, facing right;
#                              the body sits where the walk frame's does (walk pixel
#                              (x, y) = attack pixel (x + 16, y + 8)), feet on the
#                              same floor line, so the pose does not jump.
# The walker is drawn as a jointed puppet from a few parameters per frame, so
# every frame shares the same proportions and palette. It faces right because
# the game draws a frame as it is for a walker heading right and mirrors it
# for one heading left.
import math

import numpy as np

from . import palette as P
from .pixels import blank, outline, rgba, save_png, stamp

PLAYER = [
    "........",
    ".S....S.",
    ".y.HH.y.",
    ".yHHHHy.",
    ".yHSSHy.",
    ".yhSSsy.",
    ".yRRRRy.",
    "..YYYRr.",
    "..YyYY..",
    "..yYYy..",
    "..bbbb..",
    "..BBBB..",
    "..B..B..",
    "..B..B..",
    ".KK..KK.",
    "........",
]
PLAYER_COLOURS = {
    'S': (240, 196, 150), 's': (196, 140, 108), 'h': (150, 80, 48), 'H': (120, 62, 40),
    'Y': (255, 196, 56), 'y': (210, 128, 36), 'R': (235, 60, 56), 'r': (170, 36, 44),
    'b': (60, 44, 40), 'B': (70, 96, 180), 'K': (52, 40, 44),
}

CURSOR = [
    ".........",
    "...www...",
    "..w...w..",
    ".w.....w.",
    ".w..w..w.",
    ".w.....w.",
    "..w...w..",
    "...www...",
    ".........",
]

GHOST = [
    "................",
    "......gggg......",
    "....gghhhhgg....",
    "...ghhhhbbbbg...",
    "..ghhbbbbbbbsg..",
    "..ghbddbbddbsg..",
    ".ghbbdebbedbbsg.",
    ".gbbbddbbddbbsg.",
    ".gbbbbbbbbbbbsg.",
    ".gbbbbbmmbbbbsg.",
    ".gbbbbmmmmbbssg.",
    ".gsbbbbbbbbbssg.",
    ".gsbbsbbbbsbssg.",
    ".gtsst.bbs.tssg.",
    "..t.tt..ts..tt..",
    "...........t....",
]
GHOST_COLOURS = {
    'g': (150, 210, 255, 60), 'h': (245, 252, 255, 225), 'b': (205, 232, 255, 190),
    's': (150, 180, 230, 170), 't': (170, 200, 240, 110), 'd': (24, 18, 48, 255),
    'e': (255, 70, 80, 255), 'm': (30, 20, 56, 235),
}

SKIN = [(56, 82, 52), (84, 118, 62), (124, 158, 82)]
CLOTH = [(80, 48, 34), (120, 78, 48)]
WOOD = [(92, 60, 36), (140, 96, 56)]
STONE = [(86, 84, 100), (132, 128, 146)]
EYE = (255, 224, 90)
TUSK = (238, 232, 204)
SMEAR = (235, 235, 215)


def disc(img, x, y, r, c):
    for j in range(int(y - r) - 1, int(y + r) + 2):
        for i in range(int(x - r) - 1, int(x + r) + 2):
            if (i + 0.5 - x) ** 2 + (j + 0.5 - y) ** 2 <= r * r and 0 <= i < img.shape[1] and 0 <= j < img.shape[0]:
                img[j, i] = rgba(c[:3], c[3] if len(c) > 3 else 255)


def line(img, x0, y0, x1, y1, r, c):
    n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for k in range(n + 1):
        t = k / n
        disc(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, c)


def shade_from_above(img, light, dark, base):
    """Top edges of a part take the light colour, bottom edges the dark one."""
    solid = img[:, :, 3] > 0
    is_base = (img[:, :, :3] == np.array(base)).all(axis=2) & solid
    above = np.zeros_like(solid)
    above[1:] = solid[:-1]
    below = np.zeros_like(solid)
    below[:-1] = solid[1:]
    img[is_base & ~above] = rgba(light)
    img[is_base & ~below] = rgba(dark)


def layer_over(under, over):
    """Composites over onto under where over has any coverage (opaque parts win)."""
    m = over[:, :, 3] == 255
    under[m] = over[m]
    soft = (over[:, :, 3] > 0) & ~m & (under[:, :, 3] == 0)
    under[soft] = over[soft]


def finish(layer, tones):
    shade_from_above(layer, tones[2], tones[0], tones[1])
    outline(layer, P.OUTLINE)
    return layer


def walker_pose(leg_near, leg_far, lift_near, lift_far, bob, lean, arm_near, arm_far, club, club_len=10, smear=None):
    """Draws one pose on a 48 x 48 canvas, facing right; the walk frame is its [8:40, 16:32] window.

    Feet x offsets and lifts in pixels, arm and club angles in degrees (0 = forward,
    90 = up, -90 = down), lean in pixels toward the front. Parts are drawn as
    separate outlined layers, back to front, so limbs stay readable over the body.
    The coordinates below are laid out facing left and the finished pose is turned
    round at the end: the lighting (from above) and the outlines look the same
    either way, and the walk window, centred across, stays where it is."""
    ox, oy = 16, 8          # walk frame origin inside the attack canvas
    hipx, hipy = ox + 9, oy + 21 + bob
    sx, sy = ox + 8 - lean, oy + 13 + bob          # shoulder

    def arm(img, angle, colour, length=7.0):
        a = math.radians(angle)
        ex, ey = sx - math.cos(a) * length * 0.5, sy - math.sin(a) * length * 0.5
        hx, hy = sx - math.cos(a) * length, sy - math.sin(a) * length
        line(img, sx, sy, ex, ey, 1.5, colour)
        line(img, ex, ey, hx, hy, 1.3, colour)
        disc(img, hx, hy, 1.7, colour)
        return hx, hy

    def leg(img, x0, fx, fy, colour):
        line(img, x0, hipy, fx, fy, 1.3, colour)
        line(img, fx - 2, fy + 0.5, fx + 1, fy + 0.5, 1.0, colour)

    img = blank(48, 48)
    far = blank(48, 48)
    arm(far, arm_far, SKIN[1])
    leg(far, hipx, ox + 10 + leg_far, oy + 30 - lift_far, SKIN[1])
    shade_from_above(far, SKIN[1], SKIN[0], SKIN[1])
    far[far[:, :, 3] > 0] = rgba(SKIN[0])
    outline(far, P.OUTLINE)
    layer_over(img, far)

    body = blank(48, 48)
    for k in range(9):
        t = k / 8
        disc(body, hipx - 0.5 - lean * t + 1.2 * math.sin(t * math.pi), hipy - 1 - 9 * t,
             3.3 + 1.0 * math.sin(t * math.pi), SKIN[1])
    hx, hy = ox + 5 - lean, oy + 9 + bob
    disc(body, hx, hy, 2.8, SKIN[1])
    disc(body, hx - 1.2, hy + 1.6, 1.5, SKIN[1])          # jaw
    leg(body, hipx - 1, ox + 7 + leg_near, oy + 30 - lift_near, SKIN[1])
    shade_from_above(body, SKIN[2], SKIN[0], SKIN[1])
    for x in range(hipx - 5, hipx + 4):
        for y in range(hipy - 2, hipy + 1):
            if body[y, x, 3]:
                body[y, x] = rgba(CLOTH[1] if y == hipy - 2 else CLOTH[0])
    body[hipy + 1, hipx - 3] = rgba(CLOTH[0])
    body[int(hy) - 1, int(hx) - 2] = rgba(EYE)
    body[int(hy) + 2, int(hx) - 2] = rgba(TUSK)
    body[int(hy) - 3, int(hx) + 1] = rgba(SKIN[0])      # brow ridge
    outline(body, P.OUTLINE)
    layer_over(img, body)

    if smear:
        a0, a1, radius = smear
        for k in range(96):
            a = math.radians(a0 + (a1 - a0) * k / 95)
            alpha = int(40 + 140 * k / 95)
            for rr in (radius - 1.5, radius, radius + 1.5):
                x, y = int(sx - math.cos(a) * rr), int(sy - math.sin(a) * rr)
                if 0 <= x < 48 and 0 <= y < oy + 31 and img[y, x, 3] == 0:   # never below the floor
                    img[y, x] = rgba(SMEAR, alpha)

    hand = arm(blank(48, 48), arm_near, SKIN[1])
    weapon = blank(48, 48)
    a = math.radians(club)
    tx, ty = hand[0] - math.cos(a) * club_len, hand[1] - math.sin(a) * club_len
    line(weapon, hand[0], hand[1], tx, ty, 0.8, WOOD[1])
    disc(weapon, tx, ty, 2.3, STONE[1])
    shade_from_above(weapon, STONE[1], STONE[0], STONE[1])
    outline(weapon, P.OUTLINE)
    layer_over(img, weapon)

    near = blank(48, 48)
    arm(near, arm_near, SKIN[1])
    layer_over(img, finish(near, SKIN))
    return np.ascontiguousarray(img[:, ::-1])


def make_walker():
    frames = []
    for f in range(6):
        p = 2 * math.pi * f / 6
        s, c = math.sin(p), math.cos(p)
        bob = 0 if abs(s) > 0.6 else -1
        pose = walker_pose(leg_near=round(-3 * s), leg_far=round(3 * s),
                           lift_near=max(0, round(2 * c)), lift_far=max(0, round(-2 * c)),
                           bob=bob, lean=0, arm_near=-95 + 18 * s, arm_far=-85 - 18 * s,
                           club=-100 + 6 * s, club_len=8)
        frames.append(pose)
    for pose in frames:
        assert not pose[:8].any() and not pose[40:].any() and not pose[:, :16].any() and not pose[:, 32:].any(), \
            "walk frame does not fit 16 x 32"
    return np.concatenate([pose[8:40, 16:32] for pose in frames], axis=1), frames


ATTACK = [  # (arm angle, club angle, lean, bob, smear from-to): angles grow as the club swings
    (150, 200, -1, 1, None),         # wind-up, club low behind
    (320, 350, 1, 1, (210, 350)),    # sweeping under and forward
    (390, 405, 2, 0, (350, 405)),    # the hit: forward and up
    (435, 445, 2, -1, (400, 445)),   # follow-through overhead
    (455, 470, 1, -1, (440, 470)),
    (400, 380, 0, 0, None),          # recovering
]


def make_attack():
    frames = []
    for arm, club, lean, bob, smear in ATTACK:
        frames.append(walker_pose(leg_near=-3, leg_far=2, lift_near=0, lift_far=0, bob=bob, lean=lean,
                                  arm_near=arm, arm_far=arm - 40, club=club,
                                  smear=(smear[0], smear[1], 16) if smear else None))
    return np.concatenate(frames, axis=1)


def make_sprites(res):
    img = blank(8, 16)
    stamp(img, 0, 0, PLAYER, PLAYER_COLOURS)
    outline(img, P.OUTLINE)
    save_png(img, res / "player-placeholder.png")

    img = blank(9, 9)
    stamp(img, 0, 0, CURSOR, {'w': (255, 238, 150)})
    outline(img, P.OUTLINE, diagonal=True)
    save_png(img, res / "cursor.png")

    img = blank(16, 16)
    stamp(img, 0, 0, GHOST, GHOST_COLOURS)
    save_png(img, res / "ghost.png")

    walk, _ = make_walker()
    save_png(walk, res / "walker.png")
    save_png(make_attack(), res / "walker-attack.png")
