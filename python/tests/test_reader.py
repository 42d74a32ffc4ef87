"""read_image: the letterbox program's photo reader from Python. PNG pixels
are checked against Pillow's decoding (lossless, so exact); the program's own
use of the same pixels is checked by test_letterbox. Skipped without numpy or
Pillow (failed under CI)."""
import os
import pathlib
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np, PIL_Image = require("numpy", "PIL.Image")
import pixelprep as pp  # noqa: E402

PHOTOS = os.path.join(HERE, "..", "..", "examples", "data")


def pillow_bgr(path):
    return np.asarray(PIL_Image.open(path).convert("RGB"))[:, :, ::-1]


class Photos(unittest.TestCase):
    def test_png_pixels_are_the_decoded_ones_blue_first(self):
        for name in ("chelsea.png", "coffee.png"):
            with self.subTest(name=name):
                path = os.path.join(PHOTOS, name)
                image = pp.read_image(path)
                self.assertEqual((image.dtype, image.flags.c_contiguous), (np.uint8, True))
                np.testing.assert_array_equal(image, pillow_bgr(path))

    def test_jpeg_has_its_size_and_three_channels(self):
        image = pp.read_image(pathlib.Path(PHOTOS) / "rocket.jpg")
        self.assertEqual(image.shape, (427, 640, 3))
        self.assertGreater(len(np.unique(image)), 200)  # a photo, not a blank

    def test_path_forms_agree(self):
        path = os.path.join(PHOTOS, "chelsea.png")
        first = pp.read_image(path)
        for form in (pathlib.Path(path), os.fsencode(path)):
            np.testing.assert_array_equal(pp.read_image(form), first)

    def test_gray_and_palette_become_three_equal_channels(self):
        rng = np.random.default_rng(3)
        gray = rng.integers(0, 256, (5, 7), np.uint8)
        with tempfile.TemporaryDirectory() as folder:
            for mode in ("L", "P"):
                path = os.path.join(folder, f"{mode}.png")
                PIL_Image.fromarray(gray).convert(mode).save(path)
                expected = pillow_bgr(path)
                with self.subTest(mode=mode):
                    np.testing.assert_array_equal(pp.read_image(path), expected)
                    image = pp.read_image(path)
                    self.assertTrue((image[..., 0] == image[..., 2]).all())


class Refusals(unittest.TestCase):
    def test_unreadable_files_raise_with_the_readers_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            text = os.path.join(folder, "notes.png")
            with open(text, "w") as f:
                f.write("not a photo\n")
            cut = os.path.join(folder, "cut.png")
            with open(os.path.join(PHOTOS, "chelsea.png"), "rb") as f:
                head = f.read(2000)
            with open(cut, "wb") as f:
                f.write(head)
            cases = [
                (os.path.join(folder, "missing.png"), "No such file"),
                (text, "PNG"),  # the reasons' wording is the reader's own
                (cut, "PNG"),
                (folder, ""),
            ]
            for path, reason in cases:
                with self.subTest(path=os.path.basename(path)):
                    with self.assertRaises(pp.ImageReadError) as caught:
                        pp.read_image(path)
                    self.assertIsInstance(caught.exception, OSError)
                    self.assertIn(path, str(caught.exception))
                    self.assertIn(reason, str(caught.exception))

    def test_a_nul_in_the_path_is_a_value_error(self):
        with self.assertRaisesRegex(ValueError, "NUL"):
            pp.read_image("chelsea\0.png")


if __name__ == "__main__":
    unittest.main()
