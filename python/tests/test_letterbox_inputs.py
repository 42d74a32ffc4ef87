"""letterbox's inputs and outputs: gray, gray-alpha, colour and alpha
photos, as numpy arrays, PIL images and torch tensors, give the bytes of
pixelprep-letterbox ($LETTERBOX) on the same photo saved as a PNG, with its
--alpha drop and pad; torch tensors and out= are used in place. Skipped
without numpy, Pillow, torch or the program (failed under CI)."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import letterbox_program, require  # noqa: E402  (this folder)

np, PIL_Image, torch = require("numpy", "PIL.Image", "torch")
PROGRAM = letterbox_program()
import pixelprep as pp  # noqa: E402
from pixelprep import _sources  # noqa: E402

PAD = (10, 120, 250)
OPTIONS = dict(size=(40, 24), pad=PAD)


def program_tensor(path, alpha, folder):
    output = os.path.join(folder, "out")
    subprocess.run([PROGRAM, "--size", "40x24", "--pad", ",".join(map(str, PAD)), "--alpha", alpha,
                    "-q", "-o", output, path], check=True)
    return np.load(output + ".npy")


def samples(height, width, channels, seed):
    shape = (height, width) if channels == 1 else (height, width, channels)
    values = np.random.default_rng(seed).integers(0, 256, shape, np.uint8)
    if channels in (2, 4):  # every alpha level, transparent and opaque included
        values[..., -1].flat[:256] = np.arange(256)
    return values


def as_bgr(pixels):
    """A red-first (and alpha) array in blue-first order, as OpenCV holds it."""
    return np.ascontiguousarray(pixels[..., [2, 1, 0, 3][:pixels.shape[2]]])


class EveryKindOfPhoto(unittest.TestCase):
    # Pillow's mode, and its samples as numpy and torch hold them (None:
    # only a PIL image of that mode).
    MODES = [("L", lambda p: p), ("RGB", as_bgr), ("RGBA", as_bgr), ("LA", None)]

    def test_each_input_gives_the_programs_bytes_for_the_png(self):
        with tempfile.TemporaryDirectory() as folder:
            for seed, (mode, to_array) in enumerate(self.MODES):
                pixels = samples(30, 50, len(mode), seed)
                photo = PIL_Image.fromarray(pixels, mode)
                path = os.path.join(folder, mode + ".png")
                photo.save(path)
                for alpha in ("drop", "pad"):
                    expected = program_tensor(path, alpha, folder)
                    inputs = {"PIL": photo}
                    if to_array is not None:
                        array = to_array(pixels)
                        inputs.update(numpy=array, torch=torch.from_numpy(array))
                    for kind, image in inputs.items():
                        with self.subTest(mode=mode, alpha=alpha, kind=kind):
                            tensor, _ = pp.letterbox(image, alpha=alpha, **OPTIONS)
                            self.assertEqual(tensor.tobytes(), expected.tobytes())

    def test_a_palette_photo_with_transparency_is_the_programs(self):
        with tempfile.TemporaryDirectory() as folder:
            photo = PIL_Image.fromarray(samples(20, 33, 1, 7), "P")
            photo.putpalette(list(range(256)) * 3)
            photo.info["transparency"] = bytes(range(0, 256))
            path = os.path.join(folder, "palette.png")
            photo.save(path, transparency=bytes(range(0, 256)))
            photo = PIL_Image.open(path)
            tensor, _ = pp.letterbox(photo, alpha="pad", **OPTIONS)
            self.assertEqual(tensor.tobytes(), program_tensor(path, "pad", folder).tobytes())

    def test_contiguous_tensors_are_read_in_place_and_others_copied(self):
        tensor = torch.from_numpy(samples(6, 8, 3, 1))
        pixels, _ = _sources._pixels(tensor, "image")
        self.assertEqual(pixels.ctypes.data, tensor.data_ptr())
        turned = tensor.transpose(0, 1)
        pixels, _ = _sources._pixels(turned, "image")
        self.assertEqual(pixels.tobytes(), turned.contiguous().numpy().tobytes())
        a, _ = pp.letterbox(turned, 16)
        b, _ = pp.letterbox(turned.contiguous(), 16)
        self.assertEqual(a.tobytes(), b.tobytes())

    def test_unfit_inputs_are_refused(self):
        cases = [
            (TypeError, r"image must be a uint8 tensor on the CPU",
             lambda: pp.letterbox(torch.zeros((4, 4, 3)))),
            (ValueError, r"image must have shape \(height, width, 3\)",
             lambda: pp.letterbox(torch.zeros((4, 4, 2), dtype=torch.uint8))),
            (ValueError, r"image must have shape",
             lambda: pp.letterbox(np.zeros((2, 4, 4, 3), np.uint8))),
            (ValueError, r"alpha must be 'drop' or 'pad'",
             lambda: pp.letterbox(np.zeros((4, 4), np.uint8), alpha="keep")),
        ]
        for error, pattern, call in cases:
            with self.subTest(pattern=pattern):
                with self.assertRaisesRegex(error, pattern):
                    call()


class Outputs(unittest.TestCase):
    IMAGES = [samples(30, 50, 3, 3), samples(17, 9, 4, 4)]

    def test_out_is_filled_in_place_for_each_dtype(self):
        for dtype, torch_dtype in ((np.float32, torch.float32), (np.float16, torch.float16),
                                   (np.uint8, torch.uint8)):
            expected, _ = pp.letterbox_batch(self.IMAGES, 16, dtype=dtype, layout="nhwc")
            single, _ = pp.letterbox(self.IMAGES[0], 16, dtype=dtype, layout="nhwc")
            outs = {"numpy": lambda shape: np.full(shape, 7, dtype),
                    "torch": lambda shape: torch.full(shape, 7, dtype=torch_dtype)}
            for kind, make in outs.items():
                with self.subTest(dtype=dtype.__name__, kind=kind):
                    out = make((2, 16, 16, 3))
                    result, _ = pp.letterbox_batch(self.IMAGES, 16, layout="nhwc", out=out)
                    self.assertIs(result, out)
                    self.assertEqual(np.asarray(out).tobytes(), expected.tobytes())
                    # One image into its slot of a batch: the leading 1 may go.
                    out = make((2, 16, 16, 3))
                    result, _ = pp.letterbox(self.IMAGES[0], 16, layout="nhwc", out=out[1])
                    self.assertEqual(np.asarray(out[1]).tobytes(), single.tobytes())
                    self.assertEqual(np.asarray(out[0]).tobytes(),
                                     np.full((16, 16, 3), 7, dtype).tobytes())

    def test_torch_on_request_shares_the_librarys_result(self):
        for dtype in (np.float32, np.float16, np.uint8, np.float64):
            with self.subTest(dtype=dtype.__name__):
                expected, placements = pp.letterbox_batch(self.IMAGES, (20, 12), dtype=dtype)
                result, got = pp.letterbox_batch(self.IMAGES, (20, 12), dtype=dtype,
                                                 output="torch")
                self.assertIsInstance(result, torch.Tensor)
                self.assertEqual(result.numpy().tobytes(), expected.tobytes())
                self.assertEqual(got, placements)

    def test_unfit_outputs_are_refused(self):
        image = self.IMAGES[0]
        cases = [
            (ValueError, r"out must have shape \(1, 3, 8, 8\) or \(3, 8, 8\), got \(3, 8, 9\)",
             lambda: pp.letterbox(image, 8, out=np.zeros((3, 8, 9), np.float32))),
            (TypeError, r"out has dtype float32, not the dtype asked for \(float16\)",
             lambda: pp.letterbox(image, 8, dtype=np.float16, out=np.zeros((3, 8, 8), np.float32))),
            (TypeError, r"dtype must be float32, float16, uint8, got float64",
             lambda: pp.letterbox(image, 8, out=np.zeros((3, 8, 8)))),
            (ValueError, r"out must be a writable C-contiguous array",
             lambda: pp.letterbox(image, 8, out=np.zeros((3, 8, 16), np.float32)[..., ::2])),
            (ValueError, r"out must be a contiguous tensor",
             lambda: pp.letterbox(image, 8, out=torch.zeros((3, 16, 8)).transpose(1, 2))),
            (TypeError, r"out must be a numpy array or a torch tensor",
             lambda: pp.letterbox(image, 8, out=bytearray(800))),
            (ValueError, r"output must be 'numpy' or 'torch'",
             lambda: pp.letterbox(image, 8, output="list")),
        ]
        for error, pattern, call in cases:
            with self.subTest(pattern=pattern):
                with self.assertRaisesRegex(error, pattern):
                    call()


if __name__ == "__main__":
    unittest.main()
