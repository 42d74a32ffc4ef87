"""letterbox and letterbox_batch: the bits of pixelprep-letterbox's .npy for
the same pixels and options (the program named by $LETTERBOX runs on the
bundled photos and on made ones), its placements, the batch on threads, and
the checks of every option. Skipped without numpy, Pillow or the program
(failed under CI)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from cpu_quota import run_with_one_cpu  # noqa: E402  (this folder)
from requires import require, skip  # noqa: E402

np, PIL_Image = require("numpy", "PIL.Image")
import pixelprep as pp  # noqa: E402

PHOTOS = os.path.join(HERE, "..", "..", "testdata", "photos")
PROGRAM = os.environ.get("LETTERBOX")
if not PROGRAM:
    skip("LETTERBOX does not name the pixelprep-letterbox program")

IMAGENET = {"mean": (0.485, 0.456, 0.406), "std": (0.229, 0.224, 0.225)}


def run_program(paths, arguments, folder):
    output = os.path.join(folder, "out")
    subprocess.run([PROGRAM, *arguments, "-o", output, *paths], check=True,
                   capture_output=True)
    with open(output + ".json") as f:
        return np.load(output + ".npy"), json.load(f)


def photo(name):
    return os.path.join(PHOTOS, name)


def made_photo(folder, name, height, width, seed):
    path = os.path.join(folder, name)
    rgb = np.random.default_rng(seed).integers(0, 256, (height, width, 3), np.uint8)
    PIL_Image.fromarray(rgb).save(path)
    return path


class SameAsTheProgram(unittest.TestCase):
    # (files, program arguments, letterbox keywords)
    CASES = [
        (["chelsea.png"], [], {}),
        (["rocket.jpg"],
         ["--size", "320", "--pad", "1,2,3", "--mean", "0.485,0.456,0.406",
          "--std", "0.229,0.224,0.225"],
         dict(size=320, pad=(1, 2, 3), **IMAGENET)),
        (["coffee.png"], ["--gray", "--size", "97"], dict(size=97, gray=True)),
        # Scale 1: the photo is pasted without resizing.
        (["chelsea.png"], ["--interleaved", "--size", "451", "--pad", "0,0,255"],
         dict(size=451, layout="nhwc", pad=(0, 0, 255))),
        # 255 * 0.0143 rounds differently in single and in double precision.
        (["rocket.jpg"], ["--gray", "--interleaved", "--size", "33", "--std", "0.5,0.25,2",
                          "--mean", "0.0143,0.0143,0.0143"],
         dict(size=33, gray=True, layout="nhwc", std=(0.5, 0.25, 2), mean=0.0143)),
        (["coffee.png"], ["--size", "64", "--mean", "0.0143,0.5,0.25"],
         dict(size=64, mean=(0.0143, 0.5, 0.25))),
    ]

    def assert_placement(self, placement, entry):
        self.assertEqual(placement.scale, (entry["scale"],) * 2)
        self.assertEqual(list(placement.offset), entry["offset"])
        self.assertEqual(list(placement.resized), entry["resized"])
        self.assertEqual(placement.original, (entry["width"], entry["height"]))

    def test_each_option_set_gives_the_programs_bits(self):
        with tempfile.TemporaryDirectory() as folder:
            for files, arguments, keywords in self.CASES:
                with self.subTest(files=files, arguments=arguments):
                    expected, manifest = run_program([photo(f) for f in files], arguments,
                                                     folder)
                    tensor, placement = pp.letterbox(pp.read_image(photo(files[0])), **keywords)
                    self.assertEqual((tensor.shape, tensor.dtype), (expected.shape, expected.dtype))
                    self.assertEqual(tensor.tobytes(), expected.tobytes())
                    self.assert_placement(placement, manifest["images"][0])

    def test_extreme_shapes_give_the_programs_bits(self):
        # A strip whose short side rounds to 0 (kept at 1), one pixel, odd slack.
        with tempfile.TemporaryDirectory() as folder:
            paths = [made_photo(folder, "strip.png", 3, 1000, 1),
                     made_photo(folder, "dot.png", 1, 1, 2),
                     made_photo(folder, "tall.png", 41, 6, 3)]
            expected, manifest = run_program(paths, ["--size", "10", "--jobs", "2"], folder)
            batch, placements = pp.letterbox_batch([pp.read_image(p) for p in paths], 10, jobs=2)
            self.assertEqual(batch.tobytes(), expected.tobytes())
            for placement, entry in zip(placements, manifest["images"]):
                self.assert_placement(placement, entry)
            self.assertEqual(placements[0].resized, (10, 1))

    def test_a_batch_of_photos_is_the_programs_batch(self):
        names = ["chelsea.png", "coffee.png", "rocket.jpg"]
        with tempfile.TemporaryDirectory() as folder:
            expected, manifest = run_program(
                [photo(n) for n in names],
                ["--size", "200", "--mean", "0.485,0.456,0.406", "--std", "0.229,0.224,0.225"],
                folder)
        images = [pp.read_image(photo(n)) for n in names]
        for jobs in (1, 2, 4):
            with self.subTest(jobs=jobs):
                batch, placements = pp.letterbox_batch(images, 200, jobs=jobs, **IMAGENET)
                self.assertEqual(batch.tobytes(), expected.tobytes())
                for placement, entry in zip(placements, manifest["images"]):
                    self.assert_placement(placement, entry)


class Results(unittest.TestCase):
    IMAGE = np.random.default_rng(9).integers(0, 256, (30, 50, 3), np.uint8)

    def test_other_dtypes_convert_the_float32_result(self):
        exact, _ = pp.letterbox(self.IMAGE, 40, **IMAGENET)
        for dtype in (np.float16, np.float64):
            with self.subTest(dtype=dtype):
                tensor, _ = pp.letterbox(self.IMAGE, 40, dtype=dtype, **IMAGENET)
                self.assertEqual(tensor.dtype, dtype)
                self.assertEqual(tensor.tobytes(), exact.astype(dtype).tobytes())

    def test_boxes_map_back_to_the_image(self):
        _, placement = pp.letterbox(self.IMAGE, 40)
        self.assertEqual((placement.offset, placement.resized), ((0, 8), (40, 24)))
        x, y = placement.offset
        w, h = placement.resized
        boxes = np.array([[x, y, x + w, y + h], [x + 20, y + 12, x + 20, y + 12]])
        np.testing.assert_allclose(placement.to_original(boxes),
                                   [[0, 0, 50, 30], [25, 15, 25, 15]])
        for wrong in ([1, 2, 3], [[1, 2, 3]], 5):
            with self.assertRaisesRegex(ValueError, r"boxes must have shape \(\.\.\., 4\)"):
                placement.to_original(wrong)

    def test_stretch_fills_the_canvas_with_the_resized_image(self):
        tensor, placement = pp.letterbox(self.IMAGE, 16, fit="stretch", layout="nhwc")
        self.assertEqual(placement, pp.Placement((16 / 50, 16 / 30), (0, 0), (16, 16), (50, 30),
                                                 canvas=(16, 16)))
        resized = pp.resize_bilinear(self.IMAGE, 16, 16)
        expected = resized[:, :, ::-1].astype(np.float32) / np.float32(255)
        self.assertEqual(tensor[0].tobytes(), expected.tobytes())
        np.testing.assert_allclose(placement.to_original([[0, 0, 16, 16]]), [[0, 0, 50, 30]])

    def test_the_batch_is_the_images_one_by_one(self):
        rng = np.random.default_rng(4)
        images = [rng.integers(0, 256, (h, w, 3), np.uint8)
                  for h, w in [(30, 50), (64, 64), (7, 90), (120, 33), (1, 1)]]
        singles = [pp.letterbox(image, 48, pad=7, gray=True) for image in images]
        batch, placements = pp.letterbox_batch(images, 48, pad=7, gray=True, jobs=3)
        self.assertEqual(batch.shape, (5, 1, 48, 48))
        self.assertEqual(batch.tobytes(), np.concatenate([t for t, _ in singles]).tobytes())
        self.assertEqual(placements, [p for _, p in singles])
        empty, none = pp.letterbox_batch([], 48)
        self.assertEqual((empty.shape, none), ((0, 3, 48, 48), []))


class Options(unittest.TestCase):
    IMAGE = np.zeros((4, 6, 3), np.uint8)

    def test_wrong_options_are_refused(self):
        image = self.IMAGE
        cases = [
            (ValueError, r"canvas must be 1 to 16384 pixels a side, got 0x0", lambda: pp.letterbox(image, 0)),
            (ValueError, r"canvas must be 1 to 16384 pixels a side", lambda: pp.letterbox(image, 16385)),
            (OverflowError, r"size = 4294967296 does not fit int32",
             lambda: pp.letterbox(image, 2**32)),
            (OverflowError, r"pad\[0\] = 256 does not fit uint8",
             lambda: pp.letterbox(image, pad=256)),
            (OverflowError, r"pad\[2\] = -1", lambda: pp.letterbox(image, pad=(0, 0, -1))),
            (ValueError, r"pad needs 3 values", lambda: pp.letterbox(image, pad=(1, 2))),
            (ValueError, r"mean needs 3 values", lambda: pp.letterbox(image, mean=(0.5, 0.5))),
            (ValueError, r"std must be finite", lambda: pp.letterbox(image, std=float("inf"))),
            (ValueError, r"255 times each mean and deviation must be finite",
             lambda: pp.letterbox(image, std=1e38)),
            (ValueError, r"255 times each mean and deviation must be finite",
             lambda: pp.letterbox(image, mean=(0, 1e38, 0))),
            (ValueError, r"samples that are not finite in float32",
             lambda: pp.letterbox(image, std=1e-40)),
            (ValueError, r"samples that are not finite in float16",
             lambda: pp.letterbox_batch([image], std=1e-6, dtype=np.float16)),
            (TypeError, r"std\[0\] must be a real number",
             lambda: pp.letterbox(image, std=("1", 1, 1))),
            (ValueError, r"layout must be 'nchw' or 'nhwc'",
             lambda: pp.letterbox(image, layout="chw")),
            (ValueError, r"fit must be one of", lambda: pp.letterbox(image, fit="cover")),
            (TypeError, r"dtype must be float32, float16, uint8 or another floating-point type",
             lambda: pp.letterbox(image, dtype=np.int16)),
            (ValueError, r"uint8 gives the canvas bytes, without a mean",
             lambda: pp.letterbox(image, dtype=np.uint8, mean=0.5)),
            (ValueError, r"align must be one of", lambda: pp.letterbox(image, align="left")),
            (TypeError, r"no_upscale must be True or False",
             lambda: pp.letterbox(image, no_upscale=None)),
            (ValueError, r"the stride must be 1 to 4096",
             lambda: pp.letterbox(image, minimal=True, stride=0)),
            (ValueError, r"a minimal canvas is for the letterbox fit",
             lambda: pp.letterbox(image, minimal=True, fit="crop")),
            (ValueError, r"size needs 2 values \(width, height\)",
             lambda: pp.letterbox(image, (1, 2, 3))),
            (ValueError, r"minimal gives each image a canvas of its own",
             lambda: pp.letterbox_batch([image], minimal=True)),
            (TypeError, r"gray must be True or False", lambda: pp.letterbox(image, gray=1)),
            (TypeError, r"unexpected keyword argument 'pading'",
             lambda: pp.letterbox(image, pading=0)),
            (TypeError, r"positional argument", lambda: pp.letterbox(image, 640, 114)),
            (ValueError, r"image must have shape \(height, width, 3\)",
             lambda: pp.letterbox(np.zeros((4, 6, 5), np.uint8))),
            (ValueError, r"image has no pixels", lambda: pp.letterbox(np.zeros((0, 6, 3), np.uint8))),
            (TypeError, r"image must be a numpy uint8 array", lambda: pp.letterbox([[1, 2, 3]])),
            (TypeError, r"must have dtype uint8", lambda: pp.letterbox(image.astype(np.int16))),
            (ValueError, r"C-contiguous", lambda: pp.letterbox(image[:, ::-1])),
            (ValueError, r"jobs must be 1 or more", lambda: pp.letterbox_batch([image], jobs=0)),
            (ValueError, r"images\[1\] must have shape",
             lambda: pp.letterbox_batch([image, image[..., :2].copy()], jobs=2)),
            # A flag where a count goes, a layout that is no word, no dtype.
            (TypeError, r"^size must be an integer, got bool$", lambda: pp.letterbox(image, True)),
            (TypeError, r"^size must be an integer, got bool$",
             lambda: pp.letterbox_batch([image], size=True)),
            (TypeError, r"^pad must be an integer, got bool$",
             lambda: pp.letterbox(image, pad=True)),
            (TypeError, r"^pad\[1\] must be an integer, got bool$",
             lambda: pp.letterbox_batch([image], pad=(0, False, 0))),
            (TypeError, r"^jobs must be an integer, got bool$",
             lambda: pp.letterbox_batch([image], jobs=True)),
            (TypeError, r"^layout must be 'nchw' or 'nhwc', got int$",
             lambda: pp.letterbox(image, layout=5)),
        ]
        for error, pattern, call in cases:
            with self.subTest(pattern=pattern):
                with self.assertRaisesRegex(error, pattern):
                    call()

    def test_one_value_stands_for_three_and_layout_ignores_case(self):
        a, _ = pp.letterbox(self.IMAGE, 8, pad=9, mean=0.5, std=0.25, layout="NHWC")
        b, _ = pp.letterbox(self.IMAGE, 8, pad=(9, 9, 9), mean=(0.5,) * 3, std=(0.25,) * 3,
                            layout="nhwc")
        self.assertEqual(a.tobytes(), b.tobytes())


class DefaultDtype(unittest.TestCase):
    def test_none_is_the_programs_float32_not_numpys_float64(self):
        image = np.zeros((4, 6, 3), np.uint8)
        self.assertEqual(pp.letterbox(image, 8, dtype=None)[0].dtype, np.float32)
        self.assertEqual(pp.letterbox_batch([image], 8, dtype=None)[0].dtype, np.float32)


class Threads(unittest.TestCase):
    def test_the_batch_defaults_to_the_cpus_a_cgroup_quota_allows(self):
        # The threads letterbox_batch starts, under a quota of one CPU.
        threads = run_with_one_cpu(
            "import numpy, pixelprep, pixelprep._letterbox as lb\n"
            "started = []\n"
            "tensors = lb._tensors\n"
            "def counted(sources, count, options, target, jobs, what):\n"
            "    started.append(jobs)\n"
            "    return tensors(sources, count, options, target, jobs, what)\n"
            "lb._tensors = counted\n"
            "pixelprep.letterbox_batch([numpy.zeros((4, 4, 3), numpy.uint8)] * 8, 8)\n"
            "print(max(started))\n")
        self.assertEqual(threads, "1\n")


if __name__ == "__main__":
    unittest.main()
