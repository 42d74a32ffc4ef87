"""examples/python: torch_dataset.py's DataLoader batches, made by two
worker processes, equal letterbox_batch bit for bit, and the torchvision
pipeline compare_torchvision.py compares with lands the photo in the same
place. Skipped without torch and torchvision (failed under CI)."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "..", "examples", "python"))
from requires import require  # noqa: E402  (this folder)

np, torch = require("numpy", "torch")
require("torchvision", "PIL")
import compare_torchvision  # noqa: E402
import pixelprep as pp  # noqa: E402
from pixelprep.torch import LetterboxDataset, collate  # noqa: E402
from torch.utils.data import DataLoader  # noqa: E402

PHOTOS = [os.path.join(HERE, "..", "..", "testdata", "photos", name)
          for name in ("chelsea.png", "rocket.jpg", "coffee.png", "chelsea.png", "coffee.png")]


class DataLoaderBatches(unittest.TestCase):
    def test_worker_batches_equal_letterbox_batch(self):
        options = dict(pad=(10, 20, 30), **compare_torchvision.IMAGENET)
        loader = DataLoader(LetterboxDataset(PHOTOS, 96, **options), batch_size=2, num_workers=2,
                            collate_fn=collate)
        images = [pp.read_image(path) for path in PHOTOS]
        expected, placements = pp.letterbox_batch(images, 96, jobs=2, **options)
        seen = []
        for tensors, got in loader:
            self.assertEqual(tensors.dtype, torch.float32)
            self.assertEqual(tensors.numpy().tobytes(),
                             expected[len(seen):len(seen) + len(got)].tobytes())
            seen += got
        self.assertEqual(seen, placements)

    def test_the_example_prints_each_batch(self):
        import subprocess
        result = subprocess.run(
            [sys.executable, os.path.join(HERE, "..", "..", "examples", "python",
                                          "torch_dataset.py"), *PHOTOS, "--size", "64"],
            capture_output=True, text=True, check=True,
            env=dict(os.environ, PYTHONPATH=os.path.join(HERE, "..")))
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 2)  # five photos in batches of four
        self.assertTrue(lines[0].startswith("(4, 3, 64, 64) "), lines[0])
        self.assertTrue(lines[1].startswith("(1, 3, 64, 64) "), lines[1])


class Torchvision(unittest.TestCase):
    def test_the_same_job_in_torchvision_lands_in_the_same_place(self):
        # Enlarged, where both filters are plain bilinear ones (torchvision
        # smooths when it shrinks).
        image, size = pp.read_image(PHOTOS[0]), 640
        ours, placement = pp.letterbox(image, size, pad=0, **compare_torchvision.IMAGENET)
        theirs = compare_torchvision.torchvision_letterbox(image, placement, size, pad=0,
                                                     **compare_torchvision.IMAGENET).numpy()
        self.assertEqual(theirs.shape, ours.shape[1:])
        # Padding: the same value up to the rounding of the two formulas.
        (width, height), (x, y) = placement.resized, placement.offset
        inside = np.zeros((size, size), bool)
        inside[y:y + height, x:x + width] = True
        np.testing.assert_allclose(ours[0][:, ~inside], theirs[:, ~inside], rtol=1e-6)
        # The photo, in 8-bit steps: within one step on average (a row off,
        # or red and blue swapped, would be many steps apart).
        std = np.array(compare_torchvision.IMAGENET["std"], np.float32).reshape(3, 1)
        steps = np.abs(ours[0][:, inside] - theirs[:, inside]) * std * 255
        self.assertLess(steps.mean(), 1)

    def test_the_comparison_reports_its_figures(self):
        # rocket.jpg fits at scale 1: no resize, so only the normalisation's
        # rounding differs; chelsea.png is enlarged, and the filters differ.
        fits = compare_torchvision.compare_with_torchvision(PHOTOS[1], 640)
        self.assertEqual(fits["resized"], (640, 427))
        self.assertLess(fits["max"], 1e-3)
        enlarged = compare_torchvision.compare_with_torchvision(PHOTOS[0], 640)
        self.assertGreater(enlarged["max"], enlarged["interior_max"])
        self.assertLess(enlarged["interior_mean"], 1)
        self.assertGreater(enlarged["share_differing"], 0)


if __name__ == "__main__":
    unittest.main()
