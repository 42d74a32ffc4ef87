"""The binding without numpy: records, statuses, plain buffers, loading."""
import array
import ctypes
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pixelprep as pp  # noqa: E402


def gray_image(rows):
    """A one-channel Image from rows of byte values."""
    return pp.Image(len(rows[0]), len(rows), 1, bytearray(v for row in rows for v in row))


class Records(unittest.TestCase):
    def test_layout_matches_the_header(self):
        self.assertEqual(ctypes.sizeof(pp.ImageBuffer), 24)
        self.assertEqual(pp.ImageBuffer.data.offset, 16)
        self.assertEqual(ctypes.sizeof(pp.ImageRect), 16)
        self.assertEqual(pp.ImageRect.height.offset, 12)
        self.assertEqual(ctypes.sizeof(pp.ExtractParams), 44)
        offsets = {"meanMode": 0, "mean": 4, "stdMode": 16, "stdDev": 20,
                   "rangeMode": 32, "keepChannelOrder": 36, "layout": 40}
        for field, offset in offsets.items():
            self.assertEqual(getattr(pp.ExtractParams, field).offset, offset, field)


class Statuses(unittest.TestCase):
    def assert_status(self, code, name, call, *args):
        with self.assertRaises(pp.PixelprepError) as caught:
            call(*args)
        self.assertEqual((caught.exception.code, caught.exception.name), (code, name))
        self.assertIn(f"returned {code} ({name}: ", str(caught.exception))

    def test_every_family_names_its_codes(self):
        large = pp.Image(4, 3, 3)
        params = pp.ExtractParams
        cases = [
            (102, "PIXELPREP_ERR_CHANNELS", pp.crop_rect, large, (0, 0, 1, 1), pp.Image(1, 1, 1)),
            (103, "PIXELPREP_ERR_RECT_X", pp.crop_rect, large, (4, 0, 0, 1)),
            (104, "PIXELPREP_ERR_RECT_RIGHT", pp.crop_rect, large, (3, 0, 2, 1)),
            (105, "PIXELPREP_ERR_RECT_Y", pp.paste_rect, pp.Image(1, 1, 3), (0, 3, 1, 1), large),
            (106, "PIXELPREP_ERR_RECT_BOTTOM", pp.crop_rect, large, (0, 2, 1, 2)),
            (107, "PIXELPREP_ERR_RECT_SIZE", pp.paste_rect, pp.Image(2, 1, 3), (0, 0, 1, 1), large),
            (102, "PIXELPREP_ERR_CHANNELS", pp.resize_bilinear, large, 2, 2, pp.Image(2, 2, 1)),
            (103, "PIXELPREP_ERR_EMPTY_SOURCE", pp.resize_bilinear_parallel, pp.Image(0, 0, 3), 2, 2),
            (102, "PIXELPREP_ERR_CHANNELS", pp.extract_rgb24_as_color, pp.Image(2, 2, 4)),
            (103, "PIXELPREP_ERR_MEAN_MODE", pp.extract_rgb24_as_gray, large, params(meanMode=4)),
            (104, "PIXELPREP_ERR_STD_MODE", pp.extract_rgb24_as_color, large, params(stdMode=-1)),
            (105, "PIXELPREP_ERR_RANGE_MODE", pp.extract_rgb24_as_color, large, params(rangeMode=3)),
            (106, "PIXELPREP_ERR_LAYOUT", pp.extract_rgb24_as_gray, large, params(layout=2)),
        ]
        for code, name, call, *args in cases:
            with self.subTest(call=call.__name__, code=code):
                self.assert_status(code, name, call, *args)

    def test_status_names_depend_on_the_entry_point(self):
        self.assertEqual(pp.status_name("CropRect", 103)[0], "PIXELPREP_ERR_RECT_X")
        self.assertEqual(pp.status_name("ResizeBilinear", 103)[0], "PIXELPREP_ERR_EMPTY_SOURCE")
        self.assertEqual(pp.status_name("ExtractRGB24AsGray", 101)[0], "PIXELPREP_ERR_NO_MEMORY")


class PlainBuffers(unittest.TestCase):
    def test_fill_writes_the_bytearray_in_place(self):
        data = bytearray(6)
        pp.fill_with_pad_value(pp.Image(2, 1, 3, data), [1, 2, 3])
        self.assertEqual(data, bytearray([1, 2, 3, 1, 2, 3]))

    def test_resize_gives_the_documented_bytes(self):
        src = gray_image([[0, 100, 200, 240], [40, 140, 220, 250]])
        out = pp.resize_bilinear(src, 8, 4)
        rows = [list(out.data[r * 8:(r + 1) * 8]) for r in range(4)]
        self.assertEqual(rows, [[30, 55, 105, 151, 193, 215, 215, 215],
                                [10, 35, 85, 133, 181, 205, 205, 205]] * 2)

    def test_crop_reads_a_bytes_source(self):
        src = pp.Image(4, 3, 3, bytes(range(36)))
        self.assertEqual(bytes(pp.crop_rect(src, (2, 1, 1, 1)).data), bytes([18, 19, 20]))

    def test_a_read_only_destination_is_refused(self):
        with self.assertRaisesRegex(TypeError, "dst must be writable"):
            pp.paste_rect(pp.Image(1, 1, 3), (0, 0, 1, 1), pp.Image(1, 1, 3, bytes(3)))

    def test_extract_gives_float_arrays(self):
        red = pp.Image(1, 1, 3, bytes([0, 0, 255]))  # blue, green, red
        gray = pp.extract_rgb24_as_gray(red)
        self.assertIsInstance(gray, array.array)
        self.assertEqual(gray.tolist(), [76.2449951171875])
        color = pp.extract_rgb24_as_color(
            pp.Image(2, 1, 3, bytes([1, 2, 3, 4, 5, 6])),
            pp.ExtractParams(layout=pp.LayoutInterleaved))
        self.assertEqual(color.tolist(), [3, 2, 1, 6, 5, 4])  # red first

    def test_out_buffers_are_checked_before_the_call(self):
        image = pp.Image(2, 2, 3)
        with self.assertRaisesRegex(ValueError, "at least 12 items"):
            pp.extract_rgb24_as_color(image, out=array.array("f", [0.0] * 11))
        with self.assertRaisesRegex(ValueError, "float32 buffer"):
            pp.extract_rgb24_as_color(image, out=array.array("d", [0.0] * 12))
        with self.assertRaisesRegex(ValueError, "too small"):
            pp.Image(2, 2, 3, bytearray(11))

    def test_statistics(self):
        self.assertEqual(pp.pixel_rgb_to_gray(255, 0, 0), 76.2449951171875)
        two = pp.Image(2, 1, 3, bytes([0, 0, 0, 2, 4, 6]))
        mean = pp.calc_mean(two)
        self.assertEqual(mean[:3], (3.0, 2.0, 1.0))
        self.assertEqual(mean[3], pp.pixel_rgb_to_gray(3, 2, 1))
        self.assertEqual(pp.calc_std(pp.Image(2, 1, 3, bytes([0, 0, 0, 2, 2, 2])),
                                     (1, 1, 1, 1)), (1.0, 1.0, 1.0, 1.0))
        self.assertEqual(pp.calc_min_max(pp.Image(1, 1, 3, bytes([10, 20, 30]))),
                         (30, 30, 20, 20, 10, 10, 10, 30))


class Loading(unittest.TestCase):
    PACKAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pixelprep")

    def import_in(self, folder, library_env):
        """Imports the package found first from folder, with the library
        setting library_env (None: unset)."""
        env = {k: v for k, v in os.environ.items()
               if k not in (pp._library.LIBRARY_ENV, "PYTHONPATH")}
        env["PYTHONPATH"] = folder
        if library_env is not None:
            env[pp._library.LIBRARY_ENV] = library_env
        return subprocess.run(
            [sys.executable, "-c", "import pixelprep; print(pixelprep.pixel_rgb_to_gray(0, 0, 255))"],
            cwd=folder, env=env, capture_output=True, text=True)

    def test_a_wrong_path_names_the_setting(self):
        run = self.import_in(os.path.dirname(self.PACKAGE), "/no/such/libpixelprep.so")
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("cannot load libpixelprep (set PIXELPREP_LIBRARY to its path): "
                      "/no/such/libpixelprep.so", run.stderr)

    def test_the_library_next_to_the_package_is_found(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        copy = os.path.join(folder, "pixelprep")
        shutil.copytree(self.PACKAGE, copy, ignore=shutil.ignore_patterns("__pycache__"))
        shutil.copy(os.environ[pp._library.LIBRARY_ENV], os.path.join(copy, "libpixelprep.so.1"))
        run = self.import_in(folder, None)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.strip(), "29.06999969482422")


if __name__ == "__main__":
    unittest.main()
