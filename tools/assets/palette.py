# One palette for the whole cave, so sprites, tiles and decorations agree.
# Light comes from above: tops are lit, undersides dark.

# Solid rock (what ends a run): warm grey-brown, clearly lighter than the wall.
ROCK_EDGE = (30, 22, 26)        # outline on faces that meet air
ROCK = [(66, 52, 52), (86, 68, 62), (106, 86, 74), (128, 104, 86)]
ROCK_RIM = (170, 140, 100)      # lit floor surface
ROCK_TOP = (212, 182, 122)      # sunlit-looking crest of a floor
ROCK_MOSS = [(70, 104, 50), (104, 146, 62)]
ROCK_WET = (44, 34, 40)         # ceiling drips

# The wall far behind (harmless): dark, cool and low in contrast.
WALL = [(11, 11, 20), (17, 18, 31), (23, 25, 41), (31, 33, 52)]
WALL_SPECK = (44, 46, 70)

# Decorations: cooler and darker than solid rock so they read as scenery.
DECOR_STONE = [(40, 38, 52), (56, 52, 68), (76, 72, 90), (98, 94, 112)]
MOSS = [(34, 70, 38), (58, 110, 46), (96, 160, 64)]
ROOT = [(52, 38, 30), (78, 56, 38), (104, 78, 50)]
VINE = [(40, 86, 44), (70, 130, 60)]
CRYSTAL_BLUE = [(30, 70, 150), (60, 140, 230), (130, 205, 255), (230, 248, 255)]
CRYSTAL_VIOLET = [(76, 36, 120), (140, 72, 200), (196, 130, 255), (244, 220, 255)]
MUSHROOM_STEM = [(120, 110, 96), (190, 180, 150)]
MUSHROOM_CAP = [(20, 110, 100), (50, 200, 170), (170, 255, 230)]

# Characters.
OUTLINE = (16, 12, 20)
