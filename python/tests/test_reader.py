"""read_image: the letterbox program's photo reader from Python. PNG pixels
are checked against Pillow's decoding (lossless, so exact); photos made here
(turned by their EXIF tag, with alpha, cut short, too large) give, with the
program's options as keywords, the pixels the program ($LETTERBOX, when
set) letterboxes and the facts its manifest records. Skipped without numpy
or Pillow (failed under CI)."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np, PIL_Image = require("numpy", "PIL.Image")
import pixelprep as pp  # noqa: E402

PHOTOS = os.path.join(HERE, "..", "..", "testdata", "photos")
CRAFTED = os.path.join(HERE, "..", "..", "testdata", "crafted")
PROGRAM = os.environ.get("LETTERBOX")
ORIENTATION_TAG = 0x0112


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
                (os.path.join(CRAFTED, "scans.jpg"), "more than 100 scans"),
            ]
            for path, reason in cases:
                with self.subTest(path=os.path.basename(path)):
                    with self.assertRaises(pp.ImageReadError) as caught:
                        pp.read_image(path)
                    self.assertIsInstance(caught.exception, OSError)
                    self.assertIn(path, str(caught.exception))
                    self.assertIn(reason, str(caught.exception))

    def test_a_fifo_is_refused_without_waiting_for_a_writer(self):
        with tempfile.TemporaryDirectory() as folder:
            fifo = os.path.join(folder, "fifo.png")
            os.mkfifo(fifo)

            def writer_lets_a_waiting_reader_go():
                try:
                    os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
                except OSError:  # no reader waits
                    pass
            timer = threading.Timer(1, writer_lets_a_waiting_reader_go)
            timer.start()
            try:
                for path in [fifo, "/dev/zero"]:
                    with self.subTest(path=path), self.assertRaises(pp.ImageReadError) as caught:
                        pp.read_image(path)
                    self.assertEqual(str(caught.exception), path + ": not a regular file")
            finally:
                timer.cancel()
                timer.join()

    def test_a_reason_keeps_the_whole_path_however_long_or_not_utf8(self):
        cases = [  # (path, reason)
            ("/" + "/".join(["d" * 250] * 20) + "/a.png", "File name too long"),
            ("/nonexistent/" + "n" * 5000 + ".png", "File name too long"),
            (os.fsdecode(b"/nonexistent/caf\xe9.png"), "No such file or directory"),
        ]
        for path, reason in cases:
            with self.subTest(length=len(path)), self.assertRaises(pp.ImageReadError) as caught:
                pp.read_image(path)
            self.assertEqual(str(caught.exception), path + ": " + reason)

    def test_a_nul_in_the_path_is_a_value_error(self):
        with self.assertRaisesRegex(ValueError, "NUL"):
            pp.read_image("chelsea\0.png")


def save_jpeg_with_orientation(path, rgb, orientation):
    exif = PIL_Image.Exif()
    exif[ORIENTATION_TAG] = orientation
    PIL_Image.fromarray(rgb).save(path, "JPEG", quality=95, exif=exif.tobytes())


def program_canvas(path, arguments, size, folder):
    """The program's tensor for path at scale 1 (size = the longer side),
    interleaved, as bytes: the pixels it letterboxed, over 255."""
    output = os.path.join(folder, "program")
    run = subprocess.run([PROGRAM, "--interleaved", "--size", str(size), *arguments,
                          "-o", output, path], capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(run.stderr)
    with open(output + ".json") as f:
        entry = json.load(f)["images"][0]
    return np.load(output + ".npy").tobytes(), entry


class ProgramOptions(unittest.TestCase):
    """The photo kinds and options of the program's reader, made by the test."""

    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        folder = cls.temp.name
        rng = np.random.default_rng(5)
        cls.turned = os.path.join(folder, "turned.jpg")  # stored 24 wide, 16 high
        save_jpeg_with_orientation(cls.turned, rng.integers(0, 256, (16, 24, 3), np.uint8), 6)
        cls.rgba = os.path.join(folder, "rgba.png")
        rgba = np.zeros((3, 4, 4), np.uint8)
        rgba[..., :3] = (200, 100, 50)
        rgba[..., 3] = [[0, 128, 255, 7]] * 3
        PIL_Image.fromarray(rgba, "RGBA").save(cls.rgba)
        cls.cut = os.path.join(folder, "cut.jpg")
        with open(os.path.join(PHOTOS, "rocket.jpg"), "rb") as f:
            head = f.read(20000)
        with open(cls.cut, "wb") as f:
            f.write(head)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_orientation_turns_the_stored_pixels_upright(self):
        stored = pp.read_image(self.turned, ignore_orientation=True)
        upright, info = pp.read_image_with_info(self.turned)
        self.assertEqual(stored.shape, (16, 24, 3))
        # Orientation 6: the stored picture is to be turned a quarter clockwise.
        np.testing.assert_array_equal(upright, np.rot90(stored, -1))
        self.assertEqual(info, pp.ReadInfo((24, 16), 6, False, ""))
        self.assertEqual(pp.read_image_with_info(self.turned, ignore_orientation=True)[1],
                         pp.ReadInfo((24, 16), 1, False, ""))

    def test_alpha_is_dropped_or_composited_onto_the_pad(self):
        dropped = pp.read_image(self.rgba)
        self.assertTrue((dropped == (50, 100, 200)).all())  # blue first
        padded = pp.read_image(self.rgba, alpha="pad", pad=(10, 20, 30))
        np.testing.assert_array_equal(padded[0, 0], (30, 20, 10))  # transparent: the pad
        np.testing.assert_array_equal(padded[0, 2], (50, 100, 200))  # opaque: the colour
        self.assertTrue(((padded[0, 1] > (30, 20, 10)) & (padded[0, 1] < (50, 100, 200))).all())
        np.testing.assert_array_equal(pp.read_image(self.rgba, alpha="pad", pad=10)[0, 0],
                                      (10, 10, 10))

    def test_a_damaged_file_is_refused_unless_allowed(self):
        with self.assertRaises(pp.ImageReadError) as caught:
            pp.read_image(self.cut)
        self.assertIn(self.cut + ": damaged JPEG", str(caught.exception))
        image, info = pp.read_image_with_info(self.cut, allow_damaged=True)
        self.assertEqual(image.shape, (427, 640, 3))
        self.assertTrue(info.damaged)
        self.assertIn(info.damage, str(caught.exception))

    def test_max_pixels_refuses_larger_images_from_their_header(self):
        self.assertEqual(pp.read_image(self.rgba, max_pixels=12).shape, (3, 4, 3))
        with self.assertRaises(pp.ImageReadError) as caught:
            pp.read_image(self.rgba, max_pixels=11)
        self.assertIn(self.rgba, str(caught.exception))
        largest = pp.read_image(self.rgba, max_pixels=(1 << 31) // 3 - 1)
        self.assertEqual(largest.shape, (3, 4, 3))

    def test_options_out_of_range_are_refused_before_reading(self):
        cases = [(dict(max_pixels=0), ValueError), (dict(max_pixels=(1 << 31) // 3), ValueError),
                 (dict(max_pixels=2 ** 63), OverflowError), (dict(max_pixels=1.5), TypeError),
                 (dict(alpha="blend"), ValueError), (dict(ignore_orientation=1), TypeError),
                 (dict(allow_damaged="yes"), TypeError), (dict(pad=256), OverflowError),
                 (dict(pad=(1, 2)), ValueError)]
        for keywords, error in cases:
            with self.subTest(**keywords):
                with self.assertRaises(error):
                    pp.read_image(self.rgba, **keywords)

    def test_the_pixels_and_facts_are_the_programs(self):
        if not PROGRAM:
            self.skipTest("LETTERBOX does not name the pixelprep-letterbox program")
        cases = [(self.turned, [], {}), (self.turned, ["--ignore-orientation"],
                                         dict(ignore_orientation=True)),
                 (self.rgba, ["--alpha", "pad", "--pad", "10,20,30"],
                  dict(alpha="pad", pad=(10, 20, 30))),
                 (self.rgba, [], {}),
                 (self.cut, ["--allow-damaged"], dict(allow_damaged=True))]
        for path, arguments, keywords in cases:
            with self.subTest(path=os.path.basename(path), arguments=arguments):
                image, info = pp.read_image_with_info(path, **keywords)
                size = max(image.shape[:2])
                expected, entry = program_canvas(path, arguments, size, self.temp.name)
                tensor, _ = pp.letterbox(image, size, layout="nhwc",
                                         pad=keywords.get("pad", 114))
                self.assertEqual(tensor.tobytes(), expected)
                self.assertEqual((list(info.stored), info.orientation, info.damaged),
                                 (entry["stored"], entry["orientation"], entry["damaged"]))
                self.assertEqual(info.damage, entry.get("damage", ""))

if __name__ == "__main__":
    unittest.main()
