"""letterbox with each of the program's canvas, fit and sample options gives
the bytes of pixelprep-letterbox's .npy (the program named by $LETTERBOX)
and the placement of its manifest. Skipped without numpy or the program
(failed under CI)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import letterbox_program, require  # noqa: E402  (this folder)

np = require("numpy")
PROGRAM = letterbox_program()
import pixelprep as pp  # noqa: E402

PHOTOS = os.path.join(HERE, "..", "..", "testdata", "photos")


def run_program(path, arguments, folder):
    output = os.path.join(folder, "out")
    subprocess.run([PROGRAM, *arguments, "-q", "-o", output, path], check=True)
    with open(output + ".json") as f:
        return np.load(output + ".npy"), json.load(f)


class EveryOptionAsTheProgram(unittest.TestCase):
    # (photo, program arguments, letterbox keywords); rocket.jpg is 640 x
    # 427, chelsea.png 451 x 300 (wide), coffee.png 600 x 400.
    CASES = [
        ("rocket.jpg", ["--size", "96x160"], dict(size=(96, 160))),
        ("rocket.jpg", ["--size", "160x40"], dict(size=[160, 40])),
        ("rocket.jpg", ["--size", "100x60", "--fit", "crop"], dict(size=(100, 60), fit="crop")),
        ("chelsea.png", ["--size", "64", "--fit", "crop", "--align", "top-left"],
         dict(size=64, fit="crop", align="top-left")),
        ("coffee.png", ["--size", "50x70", "--fit", "stretch"], dict(size=(50, 70), fit="stretch")),
        ("chelsea.png", ["--size", "200", "--align", "top-left"], dict(size=200, align="top-left")),
        # Larger than the photo: kept at its size and centred.
        ("chelsea.png", ["--size", "700x500", "--no-upscale"], dict(size=(700, 500), no_upscale=True)),
        ("chelsea.png", ["--size", "600x200", "--no-upscale", "--fit", "crop"],
         dict(size=(600, 200), no_upscale=True, fit="crop")),
        ("coffee.png", ["--minimal"], dict(minimal=True)),
        ("rocket.jpg", ["--size", "300x300", "--minimal", "--stride", "7", "--align", "top-left"],
         dict(size=300, minimal=True, stride=7, align="top-left")),
        ("rocket.jpg", ["--size", "90", "--dtype", "float16", "--mean", "0.5,0.4,0.3",
                        "--std", "0.01,0.2,0.3"],
         dict(size=90, dtype=np.float16, mean=(0.5, 0.4, 0.3), std=(0.01, 0.2, 0.3))),
        ("coffee.png", ["--size", "80x48", "--dtype", "uint8", "--interleaved", "--pad", "1,2,3"],
         dict(size=(80, 48), dtype="uint8", layout="nhwc", pad=(1, 2, 3))),
        ("chelsea.png", ["--size", "77", "--dtype", "uint8", "--fit", "crop"],
         dict(size=77, dtype=np.uint8, fit="crop")),
        ("coffee.png", ["--size", "64x40", "--gray", "--dtype", "float16", "--interleaved"],
         dict(size=(64, 40), gray=True, dtype="float16", layout="nhwc")),
        ("rocket.jpg", ["--size", "120x90", "--filter", "pil-bicubic", "--fit", "crop"],
         dict(size=(120, 90), filter="pil-bicubic", fit="crop")),
        ("chelsea.png", ["--size", "150", "--filter", "cv-area", "--minimal", "--stride", "16"],
         dict(size=150, filter="cv-area", minimal=True, stride=16)),
        ("rocket.jpg", ["--size", "96", "--bgr"], dict(size=96, channels="bgr")),
        ("coffee.png", ["--size", "64x40", "--bgr", "--interleaved", "--dtype", "float16",
                        "--mean", "0.5,0.4,0.3"],
         dict(size=(64, 40), channels="bgr", layout="nhwc", dtype="float16", mean=(0.5, 0.4, 0.3))),
    ]

    def test_each_option_set_gives_the_programs_bytes_and_placement(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, arguments, keywords in self.CASES:
                with self.subTest(name=name, arguments=arguments):
                    path = os.path.join(PHOTOS, name)
                    expected, manifest = run_program(path, arguments, folder)
                    tensor, placement = pp.letterbox(pp.read_image(path), **keywords)
                    self.assertEqual((tensor.shape, tensor.dtype), (expected.shape, expected.dtype))
                    self.assertEqual(tensor.tobytes(), expected.tobytes())
                    entry = manifest["images"][0]
                    scale = entry["scale"]
                    self.assertEqual(list(placement.scale),
                                     scale if isinstance(scale, list) else [scale] * 2)
                    self.assertEqual(list(placement.offset), entry["offset"])
                    self.assertEqual(list(placement.resized), entry["resized"])
                    self.assertEqual(list(placement.crop), entry.get("crop", [0, 0])[:2])
                    layout = keywords.get("layout", "nchw")
                    height, width = tensor.shape[1:3] if layout == "nhwc" else tensor.shape[2:]
                    self.assertEqual(placement.canvas, (width, height))

    def test_the_batch_takes_the_same_options(self):
        images = [pp.read_image(os.path.join(PHOTOS, n))
                  for n in ("rocket.jpg", "chelsea.png", "coffee.png")]
        for keywords in (dict(size=(70, 40), fit="crop", dtype=np.uint8, align="top-left"),
                         dict(size=(30, 90), no_upscale=True, dtype=np.float16, gray=True)):
            with self.subTest(**{k: str(v) for k, v in keywords.items()}):
                singles = [pp.letterbox(image, **keywords) for image in images]
                batch, placements = pp.letterbox_batch(images, jobs=3, **keywords)
                self.assertEqual(batch.dtype, singles[0][0].dtype)
                self.assertEqual(batch.tobytes(),
                                 np.concatenate([t for t, _ in singles]).tobytes())
                self.assertEqual(placements, [p for _, p in singles])


class ShrinkOnLoad(unittest.TestCase):
    def test_a_jpeg_read_smaller_and_placed_by_its_full_size_is_the_programs(self):
        path = os.path.join(PHOTOS, "rocket.jpg")  # 640 x 427
        with tempfile.TemporaryDirectory() as folder:
            expected, manifest = run_program(path, ["-s", "96", "--shrink-on-load"], folder)
        entry = manifest["images"][0]
        # The fit resizes to 96 x 64: 1/4 (160 x 107) still covers it.
        image, info = pp.read_image_with_info(path, shrink_to=(96, 64))
        self.assertEqual((image.shape, info.shrink, info.full_size, entry["shrink"]),
                         ((107, 160, 3), 4, (640, 427), 4))
        tensor, placement = pp.prepare(image, 96, original_size=info.full_size)
        self.assertEqual(tensor.tobytes(), expected.tobytes())
        self.assertEqual((placement.original, placement.scale[0], list(placement.resized)),
                         ((640, 427), entry["scale"], entry["resized"]))
        batch, _ = pp.letterbox_batch([image, image], 96, original_sizes=[info.full_size, None])
        self.assertEqual(batch[0].tobytes(), expected[0].tobytes())
        self.assertEqual(batch[1].tobytes(), pp.letterbox(image, 96)[0][0].tobytes())

    def test_the_scale_is_the_smallest_that_covers_the_size(self):
        jpeg = os.path.join(PHOTOS, "rocket.jpg")
        with open(jpeg, "rb") as f:
            data = f.read()
        cases = [  # (read, shrink, decoded width x height)
            (lambda: pp.read_image_with_info(jpeg, shrink_to=(80, 54)), 8, (80, 54)),
            (lambda: pp.read_image_with_info(jpeg, shrink_to=(161, 64)), 2, (320, 214)),
            (lambda: pp.decode_image_with_info(data, shrink_to=(641, 1)), 1, (640, 427)),
            (lambda: pp.read_image_with_info(os.path.join(PHOTOS, "coffee.png"),
                                             shrink_to=(8, 8)), 1, (600, 400)),
        ]
        for read, shrink, size in cases:
            with self.subTest(shrink=shrink, size=size):
                image, info = read()
                self.assertEqual((info.shrink, (image.shape[1], image.shape[0])), (shrink, size))
        with self.assertRaisesRegex(ValueError, "shrink_to: the canvas must be 1 to 16384"):
            pp.read_image(jpeg, shrink_to=(0, 5))


class FittedBeyondTheCanvas(unittest.TestCase):
    # The 64 x 65500 strip at crop 640 is fitted to 640 x 655000 before the
    # cut: more than the default limit of 2^28, refused as the program
    # refuses it rather than resized whole.
    STRIP = np.zeros((65500, 64, 3), np.uint8)
    REASON = "fitted to 640x655000 before the crop, more pixels than the limit of "

    def test_a_strip_fitted_past_the_pixel_limit_is_refused(self):
        cases = [  # (call, reason)
            (lambda: pp.prepare(self.STRIP, 640, fit="crop"), "image: " + self.REASON + str(1 << 28)),
            (lambda: pp.letterbox(self.STRIP[:650], 64, fit="crop", max_pixels=40000),
             "image: fitted to 64x650 before the crop, more pixels than the limit of 40000"),
            (lambda: pp.letterbox_batch([np.zeros((4, 4, 3), np.uint8), self.STRIP], 640,
                                        fit="crop", jobs=2),
             "images[1]: " + self.REASON + str(1 << 28)),
        ]
        for call, reason in cases:
            with self.subTest(reason=reason):
                with self.assertRaises(ValueError) as caught:
                    call()
                self.assertEqual(str(caught.exception), reason)

    def test_within_the_limit_or_the_canvas_it_is_letterboxed(self):
        strip = self.STRIP[:650]
        tensor, placement = pp.letterbox(strip, 64, fit="crop", max_pixels=64 * 650)
        self.assertEqual((placement.resized, tensor.shape), ((64, 650), (1, 3, 64, 64)))
        # A letterbox fit lies within the canvas, whatever the limit.
        self.assertEqual(pp.letterbox(self.STRIP, 640, max_pixels=1)[1].resized, (1, 640))
        with self.assertRaisesRegex(ValueError, "the pixel limit must be 1 to"):
            pp.letterbox(strip, 64, max_pixels=0)


class ChannelOrder(unittest.TestCase):
    def test_bgr_is_the_rgb_tensor_with_its_planes_reversed(self):
        image = pp.read_image(os.path.join(PHOTOS, "chelsea.png"))
        rgb, _ = pp.prepare(image, 48, mean=(0.1, 0.2, 0.3))
        bgr, _ = pp.prepare(image, 48, mean=(0.1, 0.2, 0.3), channels="bgr")
        # Each plane is normalised by its own colour's mean, so it moves whole.
        self.assertEqual(bgr[0, ::-1].tobytes(), rgb[0].tobytes())
        batch, _ = pp.letterbox_batch([image, image], 48, channels="bgr", dtype=np.uint8)
        self.assertEqual(batch[0, ::-1].tobytes(), pp.letterbox(image, 48, dtype="uint8")[0][0].tobytes())

    def test_other_orders_and_a_presets_own_are_refused(self):
        image = np.zeros((4, 4, 3), np.uint8)
        for keywords, reason in [
                (dict(channels="brg"), "channels must be one of 'rgb', 'bgr', got 'brg'"),
                (dict(channels="bgr", preset="ultralytics"),
                 "preset 'ultralytics' sets channels")]:
            with self.subTest(**keywords):
                with self.assertRaises(ValueError) as caught:
                    pp.prepare(image, 8, **keywords)
                self.assertEqual(str(caught.exception), reason)


if __name__ == "__main__":
    unittest.main()
