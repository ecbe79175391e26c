# Decodes a GIF with Pillow, an independent decoder, for the encoder's round-trip tests.
# Usage: gif_decode.py IN.gif OUT.rgb
# Writes every frame as shown to a viewer (transparency and disposal applied) as packed
# RGB bytes, one frame after the other, and prints "frames width height loop durations...".
import sys

from PIL import Image


def main():
    source, target = sys.argv[1], sys.argv[2]
    with Image.open(source) as image, open(target, "wb") as out:
        durations = []
        for frame in range(image.n_frames):
            image.seek(frame)
            durations.append(str(image.info.get("duration", -1)))
            out.write(image.convert("RGB").tobytes())
        print(image.n_frames, image.width, image.height, image.info.get("loop", -1), " ".join(durations))


main()
