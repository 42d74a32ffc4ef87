"""pixelprep.torch: LetterboxDataset's items are the program's
($LETTERBOX) items for the same files and options, one by one and batched
by collate in a DataLoader of worker processes; `import pixelprep` does
not import torch. Skipped without numpy, torch, Pillow or the program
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

np, torch, PIL_Image = require("numpy", "torch", "PIL.Image")
PROGRAM = letterbox_program()
from torch.utils.data import DataLoader  # noqa: E402

from pixelprep.torch import LetterboxDataset, collate  # noqa: E402

PHOTOS = [os.path.join(HERE, "..", "..", "testdata", "photos", name)
          for name in ("chelsea.png", "rocket.jpg", "coffee.png")]
# (program arguments, dataset keywords)
OPTIONS = [
    (["--size", "96x64", "--fit", "crop", "--dtype", "float16", "--mean", "0.485,0.456,0.406",
      "--std", "0.229,0.224,0.225", "--alpha", "pad", "--pad", "0,128,255"],
     dict(size=(96, 64), fit="crop", dtype=np.float16, mean=(0.485, 0.456, 0.406),
          std=(0.229, 0.224, 0.225), alpha="pad", pad=(0, 128, 255))),
    (["--size", "50", "--dtype", "uint8", "--interleaved", "--ignore-orientation"],
     dict(size=50, dtype=np.uint8, layout="nhwc", ignore_orientation=True)),
]


class TheProgramsItems(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        rgba = np.random.default_rng(3).integers(0, 256, (40, 70, 4), np.uint8)
        cls.paths = PHOTOS + [os.path.join(cls.folder.name, "alpha.png")]
        PIL_Image.fromarray(rgba, "RGBA").save(cls.paths[-1])

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def program(self, arguments):
        output = os.path.join(self.folder.name, "out")
        subprocess.run([PROGRAM, *arguments, "-q", "-o", output, *self.paths], check=True)
        with open(output + ".json") as f:
            return np.load(output + ".npy"), json.load(f)["images"]

    def test_items_one_by_one_and_in_worker_batches(self):
        for arguments, keywords in OPTIONS:
            with self.subTest(arguments=arguments):
                expected, entries = self.program(arguments)
                dataset = LetterboxDataset(self.paths, **keywords)
                self.assertEqual(len(dataset), len(self.paths))
                for i, entry in enumerate(entries):
                    tensor, placement = dataset[i]
                    self.assertIsInstance(tensor, torch.Tensor)
                    self.assertEqual(tensor.numpy().tobytes(), expected[i].tobytes())
                    self.assertEqual((list(placement.offset), list(placement.resized)),
                                     (entry["offset"], entry["resized"]))
                loader = DataLoader(dataset, batch_size=3, num_workers=2, collate_fn=collate)
                seen = 0
                for tensors, placements in loader:
                    self.assertEqual(tensors.numpy().tobytes(),
                                     expected[seen:seen + len(placements)].tobytes())
                    self.assertEqual(placements, [dataset[seen + k][1]
                                                  for k in range(len(placements))])
                    seen += len(placements)
                self.assertEqual(seen, len(self.paths))

    def test_wrong_options_fail_when_the_dataset_is_made(self):
        cases = [(OverflowError, "pad", dict(pad=300)),
                 (ValueError, "alpha must be", dict(alpha="keep")),
                 (ValueError, "fit must be", dict(fit="cover")),
                 (TypeError, "unexpected keyword argument 'sise'", dict(sise=3))]
        for error, pattern, keywords in cases:
            with self.subTest(pattern=pattern):
                with self.assertRaisesRegex(error, pattern):
                    LetterboxDataset(self.paths, 64, **keywords)


class OnlyWhenAsked(unittest.TestCase):
    def test_the_package_alone_does_not_import_torch(self):
        code = ("import sys, pixelprep, numpy; pixelprep.letterbox(numpy.zeros((2, 2, 3), "
                "numpy.uint8), 4); print('torch' in sys.modules)")
        result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                                check=True, env=dict(os.environ,
                                                     PYTHONPATH=os.path.join(HERE, "..")))
        self.assertEqual(result.stdout.strip(), "False")


if __name__ == "__main__":
    unittest.main()
