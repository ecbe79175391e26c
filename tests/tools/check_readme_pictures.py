"""The README's pictures: runs tools/analysis/make_readme_pictures on a replay
into an empty folder and reads what it wrote back with PIL (not our decoder):
three PNGs of the canvas scaled up twice, all different, and an animated GIF
at half the canvas size, under 1 MB, resting on its last frame.

    check_readme_pictures.py TOOL REPLAY FOLDER   (from the build folder: the tool reads res/)
"""
import os
import shutil
import subprocess
import sys
import unittest

from PIL import Image, ImageChops, ImageSequence

TOOL, REPLAY, FOLDER = sys.argv[1:4]
del sys.argv[1:4]
CANVAS = (640, 360)
PNGS = ["intro.png", "play.png", "game-over.png"]
GIF_MAX_BYTES = 1_000_000


class ReadmePictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(FOLDER, ignore_errors=True)
        os.makedirs(FOLDER)
        cls.run_result = subprocess.run([TOOL, REPLAY, FOLDER], capture_output=True, text=True, timeout=240)

    def test_writes_three_pngs_of_the_scaled_canvas_that_differ(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stderr)
        pictures = []
        for name in PNGS:
            with Image.open(os.path.join(FOLDER, name)) as image:
                self.assertEqual(image.format, "PNG", name)
                self.assertEqual(image.size, (CANVAS[0] * 2, CANVAS[1] * 2), name)
                pictures.append(image.convert("RGB"))
        for i in range(len(pictures)):
            for j in range(i + 1, len(pictures)):
                self.assertIsNotNone(ImageChops.difference(pictures[i], pictures[j]).getbbox(),
                                     f"{PNGS[i]} and {PNGS[j]} are the same picture")

    def test_writes_a_half_size_gif_under_1_mb_that_rests_on_its_last_frame(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stderr)
        path = os.path.join(FOLDER, "play.gif")
        self.assertLess(os.path.getsize(path), GIF_MAX_BYTES)
        with Image.open(path) as gif:
            self.assertEqual(gif.format, "GIF")
            self.assertEqual(gif.size, (CANVAS[0] // 2, CANVAS[1] // 2))
            durations = [frame.info["duration"] for frame in ImageSequence.Iterator(gif)]
        self.assertGreater(len(durations), 30, "a few seconds of play")
        self.assertGreater(durations[-1], max(durations[:-1]), "the game-over screen is held")


if __name__ == "__main__":
    unittest.main()
