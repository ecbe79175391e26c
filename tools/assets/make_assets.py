#!/usr/bin/python3
# Regenerates every picture, font and sound under res/ from this folder's code.
# Deterministic: the same code gives byte-identical files (fixed random seeds,
# no time stamps or metadata). Usage: /usr/bin/python3 tools/assets/make_assets.py [--only NAME...]
import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

from assets import font, music, sounds, sprites, tiles  # noqa: E402

STEPS = {
    "font": font.make_font,
    "tiles": tiles.make_tiles,
    "sprites": sprites.make_sprites,
    "sounds": sounds.make_sounds,
    "music": music.make_music,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--only", nargs="*", choices=sorted(STEPS), help="make only these groups")
    args = parser.parse_args()
    res = pathlib.Path(__file__).resolve().parents[2] / "res"
    for name, step in STEPS.items():
        if args.only and name not in args.only:
            continue
        step(res)
        print("made", name)


if __name__ == "__main__":
    main()
