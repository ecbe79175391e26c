"""Writes the fuzzers' seed inputs from the shipped data files.

Sections are cut down to their first few columns (a whole section is 40-80 kB,
which makes every mutation slow) but keep their real keys, properties, object
layers and tile sheets. Run from anywhere: /usr/bin/python3 tests/fuzz/make_seeds.py
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RES = os.path.join(ROOT, "res")
CORPUS = os.path.join(HERE, "corpus")


def write(kind, name, data):
    path = os.path.join(CORPUS, kind, name)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def cut_section(section, columns):
    for layer in section.get("layers", []):
        if "data" in layer:
            width = layer["width"]
            rows = [layer["data"][r * width:(r + 1) * width][:columns] for r in range(layer["height"])]
            layer["data"] = [n for row in rows for n in row]
            layer["width"] = columns
    return section


for n in (0, 3, 7):
    with open(os.path.join(RES, "section%d.json" % n)) as f:
        section = json.load(f)
    write("section", "shipped-section%d.json" % n, json.dumps(cut_section(section, 3), indent=1))
write("section", "object-layer.json", json.dumps({"layers": [
    {"data": [0, 1, 2, 3], "height": 2, "width": 2, "x": 0, "y": 0,
     "properties": [{"name": "impassable", "type": "bool", "value": True}]},
    {"objects": [{"x": 1.5, "y": -2}, {"x": 3, "y": 4e3}], "name": "spawns"},
    7, "text", None], "tilesets": [{"image": "groundilesheet.png", "firstgid": 1}]}))
write("section", "no-tilesets.json", '{"layers":[{"data":[],"height":50,"width":1,"x":0,"y":0}]} trailing')

write("settings", "defaults.txt", "sfx 1.000000\nmusic 0.500000\nrecord 0.000000\n")
write("settings", "crlf.txt", "sfx 0.2\r\nmusic 0.3\r\n")
write("settings", "odd.txt", "  music\t0.25 extra\nRecord 5\nrecord abc\nrecord 7\nrecord 9\n \t\nsfx\n")
write("settings", "numbers.txt", "record 1e39\nsfx -0x1p3\nmusic nan\n")

with open(os.path.join(RES, "nova.fnt"), "rb") as f:
    write("font", "nova.fnt", f.read())
write("font", "edges.fnt", 'info face="Two Words" size=16\ncommon lineHeight=70000 base=-1 scaleW=128 scaleH=128\n'
      'page id=0 file="page.png"\nchar id=300 x=5\nchar x=1 id=65 x=10 y=20 width=8 height=9 xoffset=1 yoffset=2 '
      'xadvance=9\nkerning first=65 second=66 amount=-1\npage id=1 file="../up.png"\n')

# GIF inputs: a header the fuzzer reads (width, height, frame count), then per
# frame a small command block and pixel bytes; see fuzz_gif.cpp.
write("gif", "one-black-pixel", struct.pack("<BBB", 1, 1, 1) + struct.pack("<BBBB", 15, 4, 0, 0) + b"\0\0\0\0")
write("gif", "repeat", struct.pack("<BBB", 8, 5, 3) + struct.pack("<BBBB", 15, 4, 3, 1) + bytes(range(160))
      + struct.pack("<BBBB", 15, 4, 0, 2) + struct.pack("<BBBB", 9, 1, 7, 1) + bytes(range(100, 255)))
write("gif", "noise", struct.pack("<BBB", 70, 60, 2) + struct.pack("<BBBB", 16, 2, 0, 3) + struct.pack("<BBBB", 4, 2, 1, 3))

# Replays: the golden ones (cut to their first frames would break the
# checksum, and the fuzz target also repairs it, so whole files are best),
# for the reader and for the board's submission path.
for name in ["ground", "walkers", "speeds"]:
    with open(os.path.join(ROOT, "tests", "replays", name + ".replay"), "rb") as f:
        data = f.read()
    write("playback", name + ".replay", data)
    write("submission", name + ".replay", data)
