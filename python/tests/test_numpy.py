"""The binding on numpy arrays: no copies, checked dtypes and layouts, and
the letterbox sequence bit for bit. Skipped without numpy (failed under
CI)."""
import contextlib
import ctypes
import io
import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from example_output import expected_output  # noqa: E402  (this folder)
from requires import require  # noqa: E402

np = require("numpy")
import pixelprep as pp  # noqa: E402


def random_image(height, width, channels=3, seed=1):
    return np.random.default_rng(seed).integers(0, 256, (height, width, channels), np.uint8)


class NoCopies(unittest.TestCase):
    def test_fill_and_paste_write_the_array_itself(self):
        canvas = np.zeros((4, 5, 3), np.uint8)
        pp.fill_with_pad_value(canvas, [3, 2, 1])
        self.assertTrue((canvas == [3, 2, 1]).all())
        piece = random_image(2, 3)
        pp.paste_rect(piece, (1, 1, 3, 2), canvas)
        np.testing.assert_array_equal(canvas[1:3, 1:4], piece)
        self.assertTrue((canvas[0] == [3, 2, 1]).all())

    def test_results_go_into_out_when_given(self):
        src = random_image(6, 8)
        out = np.empty((3, 4, 3), np.uint8)
        self.assertIs(pp.resize_bilinear(src, 4, 3, out=out), out)
        floats = np.empty((3, 6, 8), np.float32)
        self.assertIs(pp.extract_rgb24_as_color(src, out=floats), floats)
        view = np.empty((2, 6, 8), np.float32)[0]  # a view into a larger array
        self.assertTrue(np.shares_memory(pp.extract_rgb24_as_gray(src, out=view), view))

    def test_records_name_the_array_itself(self):
        # Packed directly, not through the checked setters: each field where
        # the C record has it.
        from pixelprep._memory import image_record
        base = random_image(9, 11, 4)
        cases = [base, base[2:5], base[..., 0].copy(), np.zeros((0, 7, 2), np.uint8)]
        for array in cases:
            with self.subTest(shape=array.shape):
                record, keep = image_record(array, "image")
                self.assertIs(keep, array)
                channels = array.shape[2] if array.ndim == 3 else 1
                self.assertEqual((record.width, record.height, record.channels),
                                 (array.shape[1], array.shape[0], channels))
                self.assertEqual(ctypes.cast(record.data, ctypes.c_void_p).value,
                                 array.ctypes.data)
        # An empty array wider than the record's field holds is refused as
        # the field's setter refuses it.
        with self.assertRaises(OverflowError):
            image_record(np.zeros((0, 2**31, 3), np.uint8), "image")

    def test_parallel_resize_gives_the_same_bytes(self):
        src = random_image(37, 53)
        np.testing.assert_array_equal(pp.resize_bilinear(src, 29, 71),
                                      pp.resize_bilinear_parallel(src, 29, 71))


class Checks(unittest.TestCase):
    def test_unfit_arrays_are_refused_with_the_reason(self):
        image = random_image(4, 6)
        cases = [
            (TypeError, "src must have dtype uint8, got float64",
             lambda: pp.resize_bilinear(image.astype(np.float64), 2, 2)),
            (ValueError, "src must be C-contiguous",
             lambda: pp.resize_bilinear(image[:, ::2], 2, 2)),
            (ValueError, r"src must have shape \(height, width, channels\)",
             lambda: pp.resize_bilinear(image.reshape(-1), 2, 2)),
            (ValueError, "dst must be writable",
             lambda: pp.paste_rect(image[:1, :1].copy(), (0, 0, 1, 1),
                                   np.lib.stride_tricks.as_strided(image, writeable=False))),
            (TypeError, "out must have dtype float32, got float64",
             lambda: pp.extract_rgb24_as_gray(image, out=np.empty((4, 6)))),
            (ValueError, r"out must hold 72 floats \(3, 4, 6\)",
             lambda: pp.extract_rgb24_as_color(image, out=np.empty((3, 4, 5), np.float32))),
            (ValueError, "out is 2x2, not 3x3",
             lambda: pp.resize_bilinear(image, 3, 3, out=np.empty((2, 2, 3), np.uint8))),
            (TypeError, "must be a numpy uint8 array",
             lambda: pp.calc_mean([[1, 2, 3]])),
        ]
        for error, message, call in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(error, message):
                    call()

    def test_a_two_dimensional_array_is_one_channel(self):
        src = np.arange(12, dtype=np.uint8).reshape(3, 4)
        self.assertEqual(pp.resize_bilinear(src, 8, 6).shape, (6, 8))


class Letterbox(unittest.TestCase):
    """The typical sequence, checked against numpy's own float32 arithmetic."""

    def test_canvas_and_tensor(self):
        photo = random_image(30, 40)
        size, scale = 32, 32 / 40
        resized = pp.resize_bilinear(photo, 32, round(30 * scale))
        canvas = np.empty((size, size, 3), np.uint8)
        pp.fill_with_pad_value(canvas, [114, 114, 114])
        top = (size - resized.shape[0]) // 2
        pp.paste_rect(resized, (0, top, resized.shape[1], resized.shape[0]), canvas)
        params = pp.ExtractParams(stdMode=pp.StatGiven, stdDev=(255, 255, 255))
        tensor = pp.extract_rgb24_as_color(canvas, params)
        self.assertEqual((tensor.shape, tensor.dtype), ((3, size, size), np.float32))
        expected = canvas[:, :, ::-1].transpose(2, 0, 1).astype(np.float32) / np.float32(255)
        self.assertEqual(tensor.tobytes(), expected.tobytes())
        interleaved = pp.extract_rgb24_as_color(
            canvas, pp.ExtractParams(layout=pp.LayoutInterleaved, keepChannelOrder=1))
        self.assertEqual(interleaved.tobytes(), canvas.astype(np.float32).tobytes())

    def test_gray_plane(self):
        image = random_image(5, 7)
        gray = pp.extract_rgb24_as_gray(image)
        self.assertEqual(gray.shape, (5, 7))
        f = np.float32
        b, g, r = (image[..., k].astype(f) for k in range(3))
        expected = b * f(0.114) + (r * f(0.299) + g * f(0.587))
        self.assertEqual(gray.tobytes(), expected.tobytes())


class ReadmeExample(unittest.TestCase):
    def test_the_python_example_runs_as_pasted(self):
        with open(os.path.join(HERE, "..", "..", "README.md")) as f:
            example = re.search(r"```python\n(.*?)```", f.read(), re.S).group(1)
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(example, "README.md", "exec"), {})
        self.assertEqual(printed.getvalue(), expected_output(example))


class QuickStart(unittest.TestCase):
    def test_the_example_prints_what_its_comments_say_and_the_readme_shows_it(self):
        path = os.path.join(HERE, "..", "..", "examples", "python", "quickstart.py")
        with open(path) as f:
            example = f.read()
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            exec(compile(example, path, "exec"), {"__file__": path})
        self.assertEqual(printed.getvalue(), expected_output(example))
        with open(os.path.join(HERE, "..", "README.md")) as f:
            shown = re.search(r"```python\n(.*?)```", f.read(), re.S).group(1)
        self.assertEqual(shown, example)


if __name__ == "__main__":
    unittest.main()
