"""resize and the filters of letterbox, held to the installed peers byte for
byte: every pil-* filter against Pillow's Image.resize and every cv-* filter
against cv2.resize (one thread), on a table of shapes and contents; Pillow's
alpha modes; more than four channels; the filter in letterbox and the
program. Skipped without numpy, Pillow or OpenCV (failed under CI)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np, PIL_Image, cv2 = require("numpy", "PIL.Image", "cv2")
import pixelprep as pp  # noqa: E402

cv2.setNumThreads(1)
PIL_FILTERS = {"pil-nearest": PIL_Image.NEAREST, "pil-box": PIL_Image.BOX,
               "pil-bilinear": PIL_Image.BILINEAR, "pil-hamming": PIL_Image.HAMMING,
               "pil-bicubic": PIL_Image.BICUBIC, "pil-lanczos": PIL_Image.LANCZOS}
CV_FILTERS = {"cv-nearest": cv2.INTER_NEAREST, "cv-linear": cv2.INTER_LINEAR,
              "cv-linear-exact": cv2.INTER_LINEAR_EXACT, "cv-area": cv2.INTER_AREA,
              "cv-cubic": cv2.INTER_CUBIC}
# Pillow's mode of each channel count: LA and RGBA resize premultiplied.
MODES = {1: "L", 2: "LA", 3: "RGB", 4: "RGBA"}

# (source width, height) -> (width, height)
SHAPES = [
    ((1, 1), (1, 1)), ((1, 1), (5, 7)), ((7, 5), (1, 1)),
    ((1, 40), (13, 1)), ((40, 1), (1, 13)), ((1, 30), (1, 61)), ((30, 1), (61, 1)),
    ((4000, 3), (3, 5)), ((3, 5), (4000, 7)), ((5, 4000), (2, 3)),
    ((97, 89), (31, 37)), ((53, 71), (200, 13)), ((101, 7), (7, 101)),
    ((100, 60), (50, 30)), ((99, 60), (33, 20)), ((64, 64), (32, 64)),
    ((20, 30), (40, 60)), ((20, 30), (60, 90)), ((37, 29), (37, 50)),
    ((640, 480), (17, 400)), ((1920, 1080), (224, 224)),
]


def content(kind, height, width, channels, seed):
    """random bytes, a smooth ramp, or (alpha) random colour over alpha 0,
    partial and 255 in bands."""
    rng = np.random.default_rng(seed)
    if kind == "smooth":
        yy, xx = np.mgrid[0:height, 0:width]
        image = np.stack([(xx * 3 + yy * 5 + 40 * k) % 256 for k in range(channels)], -1)
    else:
        image = rng.integers(0, 256, (height, width, channels))
        if kind == "alpha":
            bands = np.array([0, 255, 1, 128, 254])[(np.arange(width) // 3) % 5]
            image[:, :, -1] = np.where(rng.random((height, width)) < 0.3,
                                       image[:, :, -1], bands)
    image = image.astype(np.uint8)
    return np.ascontiguousarray(image[:, :, 0] if channels == 1 else image)


def each_channel(image, size, filter):
    """The peer's resize of each channel alone, as one image."""
    return np.stack([peer(np.ascontiguousarray(image[:, :, k]), size, filter)
                     for k in range(image.shape[2])], -1)


def peer(image, size, filter, alpha=True):
    channels = 1 if image.ndim == 2 else image.shape[2]
    if filter in CV_FILTERS:
        try:
            return cv2.resize(image, size, interpolation=CV_FILTERS[filter])
        except cv2.error:
            # OpenCV refuses fractional area cells beyond four channels,
            # which resize takes a channel at a time.
            if channels <= 4:
                raise
            return each_channel(image, size, filter)
    # Pillow resizes bands alone outside LA and RGBA, as one L image each.
    if channels > 4 or (not alpha and channels in (2, 4)):
        return each_channel(image, size, filter)
    return np.asarray(PIL_Image.fromarray(image, MODES[channels]).resize(size,
                                                                         PIL_FILTERS[filter]))


class SameBytesAsThePeers(unittest.TestCase):
    def assert_same(self, image, size, filter, **keywords):
        expected = peer(image, size, filter, **keywords)
        got = pp.resize(image, size, filter, **keywords)
        self.assertEqual(got.shape, expected.shape)
        differ = np.argwhere(got != expected)
        self.assertEqual(differ.size, 0, f"first differing samples {differ[:3].tolist()}")

    def check_filters(self, filters, kinds, channel_counts, **keywords):
        for filter in filters:
            for seed, ((sw, sh), size) in enumerate(SHAPES):
                for channels in channel_counts:
                    for kind in kinds:
                        with self.subTest(filter=filter, source=(sw, sh), size=size,
                                          channels=channels, kind=kind):
                            self.assert_same(content(kind, sh, sw, channels, seed), size,
                                             filter, **keywords)

    def test_pillow_filters(self):
        self.check_filters(PIL_FILTERS, ("random", "smooth"), (1, 3))

    def test_pillow_alpha_modes_premultiply(self):
        self.check_filters(PIL_FILTERS, ("alpha", "smooth"), (2, 4))

    def test_pillow_filters_without_alpha_resize_each_channel(self):
        self.check_filters(PIL_FILTERS, ("alpha",), (2, 4), alpha=False)

    def test_opencv_filters(self):
        self.check_filters(CV_FILTERS, ("random", "smooth"), (1, 2, 3, 4))

    def test_more_than_four_channels(self):
        # OpenCV's own call where it takes them (its halving then rounds
        # through a float, and its cubic rows break at the 8 samples of the
        # whole row), else each channel alone; Pillow's filters as L.
        self.check_filters([*PIL_FILTERS, *CV_FILTERS], ("random", "smooth"), (5, 8))

    def test_opencv_cubic_rows_of_every_width_mod_8(self):
        # The vertical pass changes its sum at the last whole 8 samples.
        for width in range(1, 34):
            with self.subTest(width=width):
                self.assert_same(content("random", 40, width, 1, width), (width, 333),
                                 "cv-cubic")

    def test_the_pixelprep_filter_is_the_core_resize(self):
        image = content("random", 30, 50, 3, 4)
        self.assertEqual(pp.resize(image, (17, 9)).tobytes(),
                         pp.resize_bilinear(image, 17, 9).tobytes())


class Arguments(unittest.TestCase):
    IMAGE = content("random", 6, 8, 3, 1)

    def test_unknown_filters_are_refused_with_every_name(self):
        for filter in ("bilinear", "PIL-BICUBIC", "", None, 3):
            with self.subTest(filter=filter), self.assertRaises(ValueError) as caught:
                pp.resize(self.IMAGE, (3, 3), filter)
            self.assertIn("pil-lanczos", str(caught.exception))
            self.assertIn("cv-linear-exact", str(caught.exception))

    def test_sizes_and_images_are_checked(self):
        for size, error in (((0, 3), ValueError), ((3,), ValueError), ((3, "4"), TypeError)):
            with self.subTest(size=size), self.assertRaises(error):
                pp.resize(self.IMAGE, size, "cv-area")
        with self.assertRaises(TypeError):
            pp.resize(self.IMAGE.astype(np.int16), (3, 3), "cv-area")
        with self.assertRaises(TypeError):
            pp.resize(self.IMAGE, (3, 3), "pil-box", alpha=1)


class LetterboxFilter(unittest.TestCase):
    def test_letterbox_resizes_with_the_filter(self):
        image = content("random", 120, 200, 3, 5)
        for filter in ("pil-bicubic", "cv-area", "cv-linear"):
            with self.subTest(filter=filter):
                tensor, placement = pp.letterbox(image, 64, filter=filter, layout="nhwc",
                                                 mean=0.0, std=1 / 255)
                width, height = placement.resized
                x, y = placement.offset
                expected = peer(image, (width, height), filter)[:, :, ::-1]
                self.assertEqual(tensor[0, y:y + height, x:x + width].astype(np.uint8).tobytes(),
                                 expected.tobytes())

    @unittest.skipUnless(os.environ.get("LETTERBOX"), "LETTERBOX names no program")
    def test_the_programs_filter_gives_letterboxs_bits_and_is_named(self):
        image = content("smooth", 90, 160, 3, 7)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "in.png")
            PIL_Image.fromarray(image[:, :, ::-1]).save(path)
            for filter in ("pixelprep", "cv-area", "pil-lanczos"):
                with self.subTest(filter=filter):
                    out = os.path.join(folder, "out")
                    subprocess.run([os.environ["LETTERBOX"], "--size", "48", "--filter", filter,
                                    "-o", out, path], check=True, capture_output=True)
                    with open(out + ".json") as f:
                        manifest = json.load(f)
                    tensor, _ = pp.letterbox(image, 48, filter=filter)
                    self.assertEqual(np.load(out + ".npy").tobytes(), tensor.tobytes())
                    self.assertEqual(manifest.get("filter"),
                                     None if filter == "pixelprep" else filter)
            refused = subprocess.run([os.environ["LETTERBOX"], "--filter", "area", path],
                                     capture_output=True, text=True)
            self.assertEqual(refused.returncode, 2)
            self.assertIn("--filter must be pixelprep, pil-nearest, pil-box", refused.stderr)

    def test_letterbox_refuses_an_unknown_filter(self):
        with self.assertRaises(ValueError):
            pp.letterbox(content("random", 10, 10, 3, 6), 8, filter="cubic")


if __name__ == "__main__":
    unittest.main()
