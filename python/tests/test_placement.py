"""Placement.to_canvas and to_original under every fit: the picture's
corners on the canvas map to the photo's corners exactly, the two mappings
invert each other on boxes (..., 4) and points (..., 2), clip keeps boxes
on the photo, and a crop's offsets are counted. Skipped without numpy
(failed under CI)."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)

np = require("numpy")
import pixelprep as pp  # noqa: E402

# (width, height of the photo, letterbox keywords)
CASES = [
    # 300 wide at 640: the fit's scale 640 / 451 puts the right edge at
    # 426 / scale = 300.197.
    (300, 451, dict(size=640)),
    (451, 300, dict(size=(97, 200))),
    (640, 427, dict(size=(100, 60), fit="crop")),
    (640, 427, dict(size=(100, 60), fit="crop", align="top-left")),
    (33, 170, dict(size=64, fit="crop")),
    (50, 30, dict(size=(16, 70), fit="stretch")),
    (50, 30, dict(size=(200, 100), no_upscale=True)),
    (500, 30, dict(size=(200, 100), no_upscale=True, fit="crop")),
    (600, 401, dict(size=640, minimal=True, stride=32)),
    (1000, 3, dict(size=10)),  # the short side kept at one pixel
]


def placement_of(width, height, keywords):
    return pp.letterbox(np.zeros((height, width, 3), np.uint8), dtype=np.uint8, **keywords)[1]


class Mappings(unittest.TestCase):
    def test_the_pictures_corners_are_the_photos_corners(self):
        for width, height, keywords in CASES:
            with self.subTest(width=width, height=height, **keywords):
                p = placement_of(width, height, keywords)
                left, top = np.subtract(p.offset, p.crop)
                picture = [left, top, left + p.resized[0], top + p.resized[1]]
                self.assertEqual(p.to_original(picture).tolist(), [0, 0, width, height])
                self.assertEqual(p.to_canvas([0, 0, width, height]).tolist(), picture)

    def test_the_fits_scale_alone_misses_the_far_edge(self):
        # Why the mapping takes resized / original: the program's scale puts
        # the right edge of this photo a fifth of a pixel beyond it.
        p = placement_of(300, 451, dict(size=640))
        self.assertEqual((p.resized, p.offset), ((426, 640), (107, 0)))
        self.assertAlmostEqual(426 / p.scale[0], 300.197, places=3)
        self.assertEqual(p.to_original([[107 + 426, 640]]).tolist(), [[300, 451]])

    def test_boxes_and_points_go_there_and_back(self):
        rng = np.random.default_rng(5)
        for width, height, keywords in CASES:
            p = placement_of(width, height, keywords)
            for shape in ((4,), (7, 4), (2, 3, 4), (2,), (5, 2), (3, 1, 2)):
                with self.subTest(width=width, height=height, shape=shape, **keywords):
                    values = rng.uniform(-50, 700, shape)
                    there = p.to_canvas(values)
                    self.assertEqual(there.shape, shape)
                    np.testing.assert_allclose(p.to_original(there), values, rtol=1e-12,
                                               atol=1e-9)
                    # x and y each go their own way: a box is two points.
                    if shape[-1] == 4:
                        np.testing.assert_array_equal(
                            there.reshape(-1, 2), p.to_canvas(values.reshape(-1, 2)))

    def test_a_crop_maps_the_canvas_to_the_middle_of_the_photo(self):
        p = placement_of(640, 427, dict(size=(100, 60), fit="crop"))
        self.assertEqual((p.resized, p.crop, p.offset), ((100, 67), (0, 3), (0, 0)))
        self.assertEqual(p.to_original([0, 0, 100, 60]).tolist(),
                         [0, 3 * 427 / 67, 640, 63 * 427 / 67])

    def test_clip_keeps_boxes_on_the_photo(self):
        p = placement_of(50, 30, dict(size=100))  # 100 x 60 on the canvas, 20 rows above
        boxes = [[-10, 0, 50, 50], [90, 70, 120, 100], [0, 0, 100, 100]]
        self.assertEqual(p.to_original(boxes).tolist(),
                         [[-5, -10, 25, 15], [45, 25, 60, 40], [0, -10, 50, 40]])
        self.assertEqual(p.to_original(boxes, clip=True).tolist(),
                         [[0, 0, 25, 15], [45, 25, 50, 30], [0, 0, 50, 30]])
        self.assertEqual(p.to_original([[120, -5]], clip=True).tolist(), [[50, 0]])


if __name__ == "__main__":
    unittest.main()
