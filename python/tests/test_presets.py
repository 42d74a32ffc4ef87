"""prepare's presets held to the pipelines they name: the torchvision preset
float for float (bit patterns) against torchvision's Resize + CenterCrop +
ToTensor + Normalize on PIL images, the detection preset against the
letterbox's rules written here with cv2, the torch normalisation against
torch's arithmetic on every byte, and each preset's reading rules against
PIL's Image.open().convert("RGB") and cv2.imread. Skipped without numpy,
torch, torchvision, Pillow or OpenCV (failed under CI)."""
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np, torch, cv2, PIL_Image = require("numpy", "torch", "cv2", "PIL.Image")
T = require("torchvision.transforms")
import pixelprep as pp  # noqa: E402

cv2.setNumThreads(1)
torch.set_num_threads(1)
PHOTOS = os.path.join(HERE, "..", "..", "testdata", "photos")

IMAGENET = ((0.485, 0.456, 0.406), (0.229, 0.224, 0.225))
CLIP = ((0.48145466, 0.4578275, 0.40821073), (0.26862954, 0.26130258, 0.27577711))
INTERPOLATIONS = {"pil-bilinear": T.InterpolationMode.BILINEAR,
                  "pil-bicubic": T.InterpolationMode.BICUBIC}
# (width, height, resize, crop): square, portrait, landscape, odd, tiny,
# larger than 4000, resize equal to and smaller than the crop.
TORCHVISION_CASES = [
    (224, 224, 256, 224), (256, 256, 256, 224), (300, 500, 256, 224), (500, 300, 256, 224),
    (257, 383, 232, 224), (383, 257, 232, 224), (231, 229, 256, 224), (1, 1, 256, 224),
    (3, 2, 256, 224), (2, 7, 16, 15), (4100, 2300, 256, 224), (1920, 1080, 256, 224),
    (640, 480, 224, 224), (300, 500, 200, 224), (17, 9, 5, 8), (640, 480, 7, 6),
]
# (width, height, canvas): halves that Python's round takes to even
# (1001 * 0.5 = 500.5), portrait, landscape, square, tiny, larger than 4000.
DETECTION_CASES = [
    (1001, 1280, 640), (1280, 1003, 640), (1920, 1080, 640), (640, 640, 640), (3, 5, 640),
    (4500, 3001, 640), (333, 777, 640), (1, 1, 320), (700, 500, 32),
]


def random_image(width, height, seed):
    return np.random.default_rng(seed).integers(0, 256, (height, width, 3), dtype=np.uint8)


def bits(array):
    return np.ascontiguousarray(array, np.float32).view(np.uint32)


def torchvision_transform(resize, crop, filter, mean, std):
    return T.Compose([T.Resize(resize, interpolation=INTERPOLATIONS[filter]),
                      T.CenterCrop(crop), T.ToTensor(), T.Normalize(mean, std)])


def detection_letterbox(bgr, canvas):
    """The detection letterbox (auto=False, scaleup=True, centred), from
    its rules: cv2.resize INTER_LINEAR to round(w r) x round(h r), padding
    of 114 split round(d - 0.1) / round(d + 0.1), RGB, CHW, float32 / 255.
    Returns the tensor and (r, (left, top))."""
    height, width = bgr.shape[:2]
    r = min(canvas / height, canvas / width)
    new_width, new_height = int(round(width * r)), int(round(height * r))
    if (new_width, new_height) != (width, height):
        bgr = cv2.resize(bgr, (new_width, new_height), interpolation=cv2.INTER_LINEAR)
    dw, dh = (canvas - new_width) / 2, (canvas - new_height) / 2
    top, bottom = int(round(dh - 0.1)), int(round(dh + 0.1))
    left, right = int(round(dw - 0.1)), int(round(dw + 0.1))
    bgr = cv2.copyMakeBorder(bgr, top, bottom, left, right, cv2.BORDER_CONSTANT,
                             value=(114, 114, 114))
    chw = np.ascontiguousarray(bgr[:, :, ::-1].transpose(2, 0, 1))
    return chw.astype(np.float32) / np.float32(255), (r, (left, top))


class TorchvisionPreset(unittest.TestCase):
    def test_equals_torchvision_bit_for_bit(self):
        for seed, (width, height, resize, crop) in enumerate(TORCHVISION_CASES):
            rgb = random_image(width, height, seed)
            for filter in INTERPOLATIONS:
                for mean, std in (IMAGENET, CLIP):
                    with self.subTest(size=(width, height), resize=resize, filter=filter,
                                      mean=mean):
                        expected = torchvision_transform(resize, crop, filter, mean, std)(
                            PIL_Image.fromarray(rgb)).numpy()
                        tensor, _ = pp.prepare(rgb, crop, preset="torchvision", resize=resize,
                                               filter=filter, mean=mean, std=std, order="rgb")
                        self.assertEqual(tensor.shape, (1, 3, crop, crop))
                        np.testing.assert_array_equal(bits(tensor[0]), bits(expected))

    def test_clip_is_the_preset_with_clips_numbers(self):
        # CLIP: bicubic, resize = crop = 224, its statistics; defaults are
        # ImageNet's statistics and pil-bilinear.
        rgb = np.asarray(PIL_Image.open(os.path.join(PHOTOS, "chelsea.png")).convert("RGB"))
        clip = torchvision_transform(224, 224, "pil-bicubic", *CLIP)(PIL_Image.fromarray(rgb))
        tensor, _ = pp.prepare(rgb, 224, preset="torchvision", resize=224, filter="pil-bicubic",
                               mean=CLIP[0], std=CLIP[1], order="rgb")
        np.testing.assert_array_equal(bits(tensor[0]), bits(clip.numpy()))
        imagenet = torchvision_transform(256, 224, "pil-bilinear", *IMAGENET)(
            PIL_Image.fromarray(rgb))
        tensor, _ = pp.prepare(rgb, 224, preset="torchvision", resize=256, order="rgb")
        np.testing.assert_array_equal(bits(tensor[0]), bits(imagenet.numpy()))

    def test_blue_green_red_arrays_give_the_same_tensor(self):
        rgb = random_image(97, 61, 3)
        from_rgb, _ = pp.prepare(rgb, 48, preset="torchvision", resize=56, order="rgb")
        from_bgr, _ = pp.prepare(np.ascontiguousarray(rgb[:, :, ::-1]), 48,
                                 preset="torchvision", resize=56)
        np.testing.assert_array_equal(bits(from_rgb), bits(from_bgr))

    def test_placement_maps_the_crop_back(self):
        # The canvas's corners lie where the crop cut the resized image.
        _, placement = pp.prepare(random_image(500, 300, 4), 224, preset="torchvision",
                                  resize=256)
        self.assertEqual(placement.resized, (426, 256))
        self.assertEqual(placement.crop, (101, 16))
        self.assertEqual(placement.offset, (0, 0))
        corners = placement.to_original([[0, 0, 224, 224]])[0]
        np.testing.assert_allclose(corners, [101 * 500 / 426, 16 * 300 / 256,
                                             325 * 500 / 426, 240 * 300 / 256])

    def test_needs_a_resize_and_refuses_what_it_sets(self):
        image = random_image(40, 30, 5)
        with self.assertRaisesRegex(ValueError, "needs a resize"):
            pp.prepare(image, 24, preset="torchvision")
        for name, value in (("fit", "letterbox"), ("pad", 3), ("normalize", "pixelprep"),
                            ("layout", "nhwc"), ("gray", True)):
            with self.subTest(name=name), self.assertRaisesRegex(ValueError, f"sets {name}"):
                pp.prepare(image, 24, preset="torchvision", resize=32, **{name: value})
        with self.assertRaisesRegex(ValueError, "preset must be one of"):
            pp.prepare(image, 24, preset="timm")


class DetectionPreset(unittest.TestCase):
    def test_equals_the_letterbox_rules_written_with_cv2(self):
        for seed, (width, height, canvas) in enumerate(DETECTION_CASES):
            with self.subTest(size=(width, height), canvas=canvas):
                bgr = random_image(width, height, 100 + seed)
                expected, (r, offset) = detection_letterbox(bgr, canvas)
                tensor, placement = pp.prepare(bgr, canvas, preset="ultralytics")
                np.testing.assert_array_equal(bits(tensor[0]), bits(expected))
                self.assertEqual(placement.scale, (r, r))
                self.assertEqual(placement.offset, offset)

    def test_halves_round_to_even(self):
        # 1001 x 1280 to 640: 500.5 columns; the library's own rounding
        # takes 501, the detection letterbox 500.
        image = random_image(1001, 1280, 6)
        self.assertEqual(pp.prepare(image, 640, preset="ultralytics")[1].resized, (500, 640))
        self.assertEqual(pp.letterbox(image, 640)[1].resized, (501, 640))

    def test_fixes_its_filter_and_statistics(self):
        for name, value in (("filter", "pil-bilinear"), ("mean", 0.5), ("std", 0.5),
                            ("resize", 700)):
            with self.subTest(name=name), self.assertRaisesRegex(ValueError, f"sets {name}"):
                pp.prepare(random_image(8, 8, 7), 16, preset="ultralytics", **{name: value})


def every_byte():
    """A 16 x 16 image holding each byte once in every channel, each in
    another place: a canvas of its size leaves it as it is."""
    row = np.arange(256, dtype=np.uint8)
    return np.ascontiguousarray(np.stack([row, row[::-1], np.roll(row, 85)], -1).reshape(16, 16, 3))


class TorchNormalisation(unittest.TestCase):
    def test_every_byte_as_to_tensor_and_normalize(self):
        rgb = every_byte()
        for mean, std in (IMAGENET, CLIP, ((0.0, 0.0, 0.0), (1.0, 1.0, 1.0))):
            expected = T.Normalize(mean, std)(T.ToTensor()(PIL_Image.fromarray(rgb))).numpy()
            for layout, order in (("nchw", "rgb"), ("nhwc", "rgb"), ("nchw", "bgr")):
                with self.subTest(mean=mean, layout=layout, order=order):
                    image = rgb if order == "rgb" else np.ascontiguousarray(rgb[:, :, ::-1])
                    tensor, _ = pp.prepare(image, 16, normalize="torch", mean=mean, std=std,
                                           order=order, layout=layout)
                    chw = tensor[0] if layout == "nchw" else tensor[0].transpose(2, 0, 1)
                    np.testing.assert_array_equal(bits(chw), bits(expected))

    def test_differs_from_the_library_rule_where_the_issue_says(self):
        # With ImageNet's statistics the two rules part on 128, 142 and 195
        # of the 256 bytes of red, green and blue.
        rules = [pp.prepare(every_byte(), 16, normalize=rule, mean=IMAGENET[0],
                            std=IMAGENET[1], order="rgb")[0][0] for rule in ("pixelprep", "torch")]
        differing = [int(np.count_nonzero(bits(rules[0][c]) != bits(rules[1][c])))
                     for c in range(3)]
        self.assertEqual(differing, [128, 142, 195])

    def test_refused_with_gray(self):
        with self.assertRaisesRegex(ValueError, "no gray"):
            pp.prepare(every_byte(), 16, normalize="torch", gray=True)


def write_png(path, samples, color_type, depth):
    """A PNG of samples (rows of big-endian 16-bit or 8-bit samples)."""
    height, width = samples.shape[:2]
    kind = ">u2" if depth == 16 else "u1"
    raw = b"".join(b"\0" + samples[y].astype(kind).tobytes() for y in range(height))

    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


class ReadingRules(unittest.TestCase):
    """The torchvision preset reads as sixteen_bit="pil",
    ignore_orientation=True; the detection preset as
    sixteen_bit="high-byte" with the orientation applied."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        rng = np.random.default_rng(8)
        folder = cls.folder.name
        gray = rng.integers(0, 65536, (5, 7), dtype=np.uint16)
        gray[0, :4] = [0, 255, 256, 1000]
        cls.files = {
            "gray16": (gray, 0), "rgb16": (rng.integers(0, 65536, (5, 7, 3), np.uint16), 2),
            "rgba16": (rng.integers(0, 65536, (4, 6, 4), np.uint16), 6),
            "gray-alpha16": (rng.integers(0, 65536, (3, 5, 2), np.uint16), 4),
        }
        for name, (samples, color_type) in cls.files.items():
            write_png(os.path.join(folder, name + ".png"), samples, color_type, 16)
        turned = PIL_Image.fromarray(rng.integers(0, 256, (4, 6, 3), dtype=np.uint8))
        exif = PIL_Image.Exif()
        exif[0x0112] = 6
        for extension in ("png", "jpg"):
            turned.save(os.path.join(folder, f"orientation6.{extension}"), exif=exif.tobytes(),
                        quality=95)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def paths(self):
        names = [f"{name}.png" for name in self.files] + ["orientation6.png", "orientation6.jpg"]
        return [os.path.join(self.folder.name, name) for name in names]

    def test_pil_rules_give_image_open_convert_rgb(self):
        for path in self.paths():
            with self.subTest(file=os.path.basename(path)):
                expected = np.asarray(PIL_Image.open(path).convert("RGB"))
                ours = pp.read_image(path, sixteen_bit="pil", ignore_orientation=True)
                np.testing.assert_array_equal(ours[:, :, ::-1], expected)

    def test_high_byte_rules_give_cv2_imread(self):
        for path in self.paths():
            with self.subTest(file=os.path.basename(path)):
                np.testing.assert_array_equal(pp.read_image(path, sixteen_bit="high-byte"),
                                              cv2.imread(path))

    def test_the_rules_part_where_they_should(self):
        # Gray 16-bit 256 is 255 to PIL (clipped), 1 to cv2 (v >> 8) and 1 to
        # the library's scale (round(256 * 255 / 65535)).
        path = os.path.join(self.folder.name, "gray16.png")
        firsts = [pp.read_image(path, sixteen_bit=rule)[0, 2, 0]
                  for rule in ("pil", "high-byte", "scale")]
        self.assertEqual(firsts, [255, 1, 1])
        with self.assertRaisesRegex(ValueError, "sixteen_bit must be"):
            pp.read_image(path, sixteen_bit="clip")


@unittest.skipUnless(os.environ.get("LETTERBOX"), "LETTERBOX names no program")
class Program(unittest.TestCase):
    """pixelprep-letterbox --preset on photo files: each pipeline's own
    reader and transform give the tensor, the manifest what the preset set."""

    def run_program(self, folder, *options):
        paths = [os.path.join(PHOTOS, name) for name in ("chelsea.png", "rocket.jpg")]
        out = os.path.join(folder, "out")
        subprocess.run([os.environ["LETTERBOX"], *options, "-q", "-o", out, *paths], check=True)
        with open(out + ".json") as f:
            return paths, np.load(out + ".npy"), json.load(f)

    def test_torchvision(self):
        with tempfile.TemporaryDirectory() as folder:
            paths, tensor, manifest = self.run_program(
                folder, "--preset", "torchvision", "--resize", "232", "-s", "224")
        for path, item, entry in zip(paths, tensor, manifest["images"]):
            expected = torchvision_transform(232, 224, "pil-bilinear", *IMAGENET)(
                PIL_Image.open(path).convert("RGB"))
            np.testing.assert_array_equal(bits(item), bits(expected.numpy()))
            self.assertEqual(entry["crop"][2:], [224, 224])
        self.assertEqual(
            {k: manifest[k] for k in ("preset", "fit", "resize", "filter", "normalize", "pad",
                                      "mean", "read")},
            {"preset": "torchvision", "fit": "crop", "resize": 232, "filter": "pil-bilinear",
             "normalize": "torch", "pad": [0, 0, 0], "mean": [0.485, 0.456, 0.406],
             "read": {"orientation": False, "alpha": "drop", "sixteen_bit": "pil"}})

    def test_ultralytics(self):
        with tempfile.TemporaryDirectory() as folder:
            paths, tensor, manifest = self.run_program(folder, "--preset", "ultralytics")
        for path, item, entry in zip(paths, tensor, manifest["images"]):
            expected, (r, offset) = detection_letterbox(cv2.imread(path), 640)
            np.testing.assert_array_equal(bits(item), bits(expected))
            self.assertEqual((entry["scale"], entry["offset"]), (r, list(offset)))
        self.assertEqual(
            {k: manifest[k] for k in ("preset", "fit", "filter", "normalize", "rounding", "read")},
            {"preset": "ultralytics", "fit": "letterbox", "filter": "cv-linear",
             "normalize": "torch", "rounding": "half-even",
             "read": {"orientation": True, "alpha": "drop", "sixteen_bit": "high-byte"}})


if __name__ == "__main__":
    unittest.main()
