"""examples/python/torch_dataset.py: the DataLoader's batches, made by two
worker processes, equal letterbox_batch bit for bit, and the torchvision
pipeline it compares with lands the photo in the same place. Skipped
without torch and torchvision (failed under CI)."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "python"))
from requires import require  # noqa: E402  (this folder)

np, torch = require("numpy", "torch")
require("torchvision", "PIL")
import pixelprep as pp  # noqa: E402
import torch_dataset  # noqa: E402

PHOTOS = [os.path.join(HERE, "..", "..", "testdata", "photos", name)
          for name in ("chelsea.png", "rocket.jpg", "coffee.png", "chelsea.png", "coffee.png")]


class DataLoaderBatches(unittest.TestCase):
    def test_worker_batches_equal_letterbox_batch(self):
        options = dict(pad=(10, 20, 30), **torch_dataset.IMAGENET)
        loader = torch_dataset.loader(PHOTOS, 96, batch_size=2, workers=2, **options)
        self.assertEqual(loader.num_workers, 2)
        images = [pp.read_image(path) for path in PHOTOS]
        expected, placements = pp.letterbox_batch(images, 96, jobs=2, **options)
        seen = []
        for batch in loader:
            indices = batch["index"].tolist()
            seen += indices
            self.assertEqual(batch["image"].dtype, torch.float32)
            self.assertEqual(batch["image"].numpy().tobytes(), expected[indices].tobytes())
            self.assertEqual(batch["scale"].tolist(), [list(placements[i].scale) for i in indices])
            self.assertEqual(batch["offset"].tolist(),
                             [list(placements[i].offset) for i in indices])
        self.assertEqual(seen, list(range(len(PHOTOS))))

    def test_wrong_options_fail_when_the_dataset_is_made(self):
        with self.assertRaisesRegex(OverflowError, "pad"):
            torch_dataset.LetterboxDataset(PHOTOS, 96, pad=300)


class Torchvision(unittest.TestCase):
    def test_the_same_job_in_torchvision_lands_in_the_same_place(self):
        # Enlarged, where both filters are plain bilinear ones (torchvision
        # smooths when it shrinks).
        image, size = pp.read_image(PHOTOS[0]), 640
        ours, placement = pp.letterbox(image, size, pad=0, **torch_dataset.IMAGENET)
        theirs = torch_dataset.torchvision_letterbox(image, placement, size, pad=0,
                                                     **torch_dataset.IMAGENET).numpy()
        self.assertEqual(theirs.shape, ours.shape[1:])
        # Padding: the same value up to the rounding of the two formulas.
        (width, height), (x, y) = placement.resized, placement.offset
        inside = np.zeros((size, size), bool)
        inside[y:y + height, x:x + width] = True
        np.testing.assert_allclose(ours[0][:, ~inside], theirs[:, ~inside], rtol=1e-6)
        # The photo, in 8-bit steps: within one step on average (a row off,
        # or red and blue swapped, would be many steps apart).
        std = np.array(torch_dataset.IMAGENET["std"], np.float32).reshape(3, 1)
        steps = np.abs(ours[0][:, inside] - theirs[:, inside]) * std * 255
        self.assertLess(steps.mean(), 1)

    def test_the_comparison_reports_its_figures(self):
        # rocket.jpg fits at scale 1: no resize, so only the normalisation's
        # rounding differs; chelsea.png is enlarged, and the filters differ.
        fits = torch_dataset.compare_with_torchvision(PHOTOS[1], 640)
        self.assertEqual(fits["resized"], (640, 427))
        self.assertLess(fits["max"], 1e-3)
        enlarged = torch_dataset.compare_with_torchvision(PHOTOS[0], 640)
        self.assertGreater(enlarged["max"], enlarged["interior_max"])
        self.assertLess(enlarged["interior_mean"], 1)
        self.assertGreater(enlarged["share_differing"], 0)


if __name__ == "__main__":
    unittest.main()
