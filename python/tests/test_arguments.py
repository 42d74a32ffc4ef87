"""Strict arguments: every wrong call is refused before the library runs,
each kind of mistake with one kind of error wherever it is made, and the
message names the argument. Skipped without numpy (failed under CI)."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np = require("numpy")
import pixelprep as pp  # noqa: E402

IMAGE = np.random.default_rng(5).integers(0, 256, (6, 8, 3), np.uint8)
FOUR = np.zeros((2, 2, 4), np.uint8)
BIG = np.random.default_rng(6).integers(0, 256, (100, 40, 3), np.uint8)


def extract_into_own_bytes():
    """The extraction of an image whose bytes lie inside its float output."""
    floats = np.zeros(3 * 4 * 4, np.float32)
    src = floats.view(np.uint8)[:4 * 4 * 3].reshape(4, 4, 3)
    pp.extract_rgb24_as_color(src, out=floats)


def resize_between_plain_buffers_sharing_bytes():
    shared = bytearray(4 * 4 * 3)
    pp.resize_bilinear(pp.Image(4, 4, 3, shared), 2, 2,
                       out=pp.Image(2, 2, 3, memoryview(shared)[12:]))


def set_field(record, name, value):
    setattr(record, name, value)


# (mistake, error, message pattern, calls making it)
MISTAKES = [
    ("integer wider than int32", OverflowError, r"= 4294967301 does not fit int32", [
        lambda: pp.crop_rect(IMAGE, (0, 0, 2**32 + 5, 2**32 + 5)),
        lambda: pp.crop_rect(IMAGE, pp.ImageRect(0, 0, 2**32 + 5, 1)),
        lambda: pp.paste_rect(IMAGE, (2**32 + 5, 0, 8, 6), BIG.copy()),
        lambda: pp.resize_bilinear(IMAGE, 2**32 + 5, 1),
        lambda: pp.Image(2**32 + 5, 1, 1),
    ]),
    ("layout wider than int32", OverflowError, r"layout = 4294967297 does not fit int32", [
        lambda: pp.ExtractParams(layout=2**32 + 1),
        lambda: set_field(pp.ExtractParams(), "layout", 2**32 + 1),
    ]),
    ("negative int32 below its range", OverflowError, r"meanMode = -2147483649", [
        lambda: pp.ExtractParams(meanMode=-2**31 - 1),
    ]),
    ("byte out of 0..255", OverflowError, r"(keepChannelOrder|value\[\d\]) = (256|-1) does not fit uint8", [
        lambda: pp.ExtractParams(keepChannelOrder=256),
        lambda: pp.ExtractParams(keepChannelOrder=-1),
        lambda: pp.fill_with_pad_value(IMAGE.copy(), [256, 0, 0]),
        lambda: pp.fill_with_pad_value(IMAGE.copy(), [0, -1, 0]),
    ]),
    ("misspelt keyword", TypeError, r"unexpected keyword argument 'stddev'", [
        lambda: pp.ExtractParams(stdMode=pp.StatGiven, stddev=(255, 255, 255)),
        lambda: pp.ImageRect(0, 0, 1, 1, stddev=1),
    ]),
    ("misspelt keyword of a call", TypeError, r"unexpected keyword argument", [
        lambda: pp.resize_bilinear(IMAGE, 4, 3, output=None),
        lambda: pp.extract_rgb24_as_color(IMAGE, param=pp.ExtractParams()),
    ]),
    ("triple of the wrong length", ValueError, r"(stdDev|mean) needs 3 values", [
        lambda: pp.ExtractParams(stdDev=(255, 255)),
        lambda: pp.ExtractParams(stdDev=(255, 255, 255, 255)),
        lambda: pp.ExtractParams(mean=()),
        lambda: set_field(pp.ExtractParams(), "stdDev", (1, 2)),
    ]),
    ("rectangle of the wrong length", ValueError, r"(rect|ImageRect) (needs|takes) 4 values", [
        lambda: pp.crop_rect(IMAGE, (0, 0, 5)),
        lambda: pp.paste_rect(IMAGE, (0, 0, 8, 6, 1), BIG.copy()),
        lambda: pp.ImageRect(0, 0, 5),
        lambda: pp.ImageRect(0, 0, 5, 5, 5),
    ]),
    ("other tuples of the wrong length", ValueError, r"(means|value) needs \d values", [
        lambda: pp.calc_std(IMAGE, (1, 2, 3)),
        lambda: pp.fill_with_pad_value(IMAGE.copy(), [1, 2]),
    ]),
    ("not an integer", TypeError, r"must be an integer, got (float|str)", [
        lambda: pp.crop_rect(IMAGE, (0, 0, 1.5, 1)),
        lambda: pp.resize_bilinear(IMAGE, "4", 3),
        lambda: pp.ExtractParams(layout=1.0),
        lambda: pp.fill_with_pad_value(IMAGE.copy(), [1, 2, 3.0]),
    ]),
    ("not a number", TypeError, r"must be a real number, got str", [
        lambda: pp.pixel_rgb_to_gray("1", 2, 3),
        lambda: pp.ExtractParams(mean=("0", 0, 0)),
        lambda: pp.calc_std(IMAGE, ("0", 0, 0, 0)),
    ]),
    ("not a sequence", TypeError, r"must be a sequence of 4 values", [
        lambda: pp.crop_rect(IMAGE, 5),
        lambda: pp.crop_rect(IMAGE, {"x": 0, "y": 0, "width": 1, "height": 1}),
    ]),
    ("params of another type", TypeError, r"params must be an ExtractParams, got dict", [
        lambda: pp.extract_rgb24_as_color(IMAGE, {"stdMode": pp.StatGiven}),
        lambda: pp.extract_rgb24_as_gray(IMAGE, {}),
    ]),
    ("four channels where three are needed", ValueError, r"(3 channels|PIXELPREP_ERR_CHANNELS)", [
        lambda: pp.extract_rgb24_as_color(FOUR),
        lambda: pp.extract_rgb24_as_gray(FOUR),
        lambda: pp.calc_mean(FOUR),
        lambda: pp.calc_std(FOUR, (0, 0, 0, 0)),
        lambda: pp.calc_min_max(FOUR),
    ]),
    ("output in the input's memory", ValueError, r"overlap in memory", [
        lambda: pp.resize_bilinear(BIG, 40, 50, out=BIG[25:75]),
        lambda: pp.resize_bilinear_parallel(BIG, 40, 50, out=BIG[50:]),
        lambda: pp.crop_rect(BIG, (0, 0, 40, 10), out=BIG[5:15]),
        lambda: pp.paste_rect(BIG[0:10], (0, 20, 40, 10), BIG),
        extract_into_own_bytes,
        resize_between_plain_buffers_sharing_bytes,
    ]),
    ("negative size", ValueError, r"width and height must be 0 or more", [
        lambda: pp.resize_bilinear(IMAGE, -1, 3),
    ]),
]


class Refusals(unittest.TestCase):
    def test_each_mistake_has_one_error_everywhere(self):
        for mistake, error, pattern, calls in MISTAKES:
            for number, call in enumerate(calls):
                with self.subTest(mistake=mistake, call=number):
                    with self.assertRaisesRegex(error, pattern):
                        call()

    def test_a_refused_call_writes_nothing(self):
        big = BIG.copy()
        with self.assertRaises(ValueError):
            pp.resize_bilinear(big, 40, 50, out=big[25:75])
        np.testing.assert_array_equal(big, BIG)
        canvas = IMAGE.copy()
        with self.assertRaises(OverflowError):
            pp.fill_with_pad_value(canvas, [256, 0, 0])
        np.testing.assert_array_equal(canvas, IMAGE)


class Accepted(unittest.TestCase):
    """The edges of each range, and integers of other types, still work."""

    def test_range_edges_are_kept_exactly(self):
        params = pp.ExtractParams(keepChannelOrder=255, layout=pp.LayoutInterleaved)
        self.assertEqual(params.keepChannelOrder, 255)
        tensor = pp.extract_rgb24_as_color(IMAGE, params)
        self.assertEqual(tensor.tobytes(), IMAGE.astype(np.float32).tobytes())  # blue first
        limits = pp.ExtractParams(meanMode=-2**31, layout=2**31 - 1)
        self.assertEqual((limits.meanMode, limits.layout), (-2**31, 2**31 - 1))
        with self.assertRaises(pp.PixelprepError) as caught:
            pp.extract_rgb24_as_gray(IMAGE, pp.ExtractParams(layout=2**31 - 1))
        self.assertEqual(caught.exception.code, 106)
        canvas = np.empty((2, 2, 3), np.uint8)
        pp.fill_with_pad_value(canvas, [0, 255, np.uint8(7)])
        self.assertTrue((canvas == [0, 255, 7]).all())

    def test_numpy_integers_and_bools_are_integers(self):
        piece = pp.crop_rect(IMAGE, (np.int64(1), np.int32(2), np.uint16(3), True))
        np.testing.assert_array_equal(piece, IMAGE[2:3, 1:4])
        self.assertEqual(pp.ExtractParams(keepChannelOrder=True).keepChannelOrder, 1)

    def test_triples_take_any_sequence_of_numbers(self):
        params = pp.ExtractParams(stdMode=pp.StatGiven, stdDev=np.array([255, 255, 255]),
                                  mean=[np.float32(1), 2, 3.5])
        self.assertEqual((list(params.stdDev), list(params.mean)), ([255] * 3, [1, 2, 3.5]))

    def test_separate_views_of_one_array_are_apart(self):
        big = BIG.copy()
        pp.resize_bilinear(big[:50], 40, 50, out=big[50:])
        np.testing.assert_array_equal(big[50:], pp.resize_bilinear(BIG[:50], 40, 50))


if __name__ == "__main__":
    unittest.main()
