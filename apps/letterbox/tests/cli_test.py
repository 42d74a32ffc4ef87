"""pixelprep-letterbox as a user runs it: outputs, errors, batches.

Run by ctest with LETTERBOX (the program) and PHOTOS (testdata/photos) set.
"""
import ast
import array
import json
import os
import pty
import shutil
import struct
import subprocess
import tempfile
import unittest

try:
    import numpy
except ImportError:
    numpy = None

LETTERBOX = os.environ.get("LETTERBOX", "pixelprep-letterbox")
PHOTOS = os.environ.get("PHOTOS", "testdata/photos")
PROGRAM = "pixelprep-letterbox: "


def read_npy(path):
    """(shape, floats) of a float32 .npy file, read without numpy."""
    data = read_bytes(path)
    assert data[:8] == b"\x93NUMPY\x01\x00", data[:8]
    (length,) = struct.unpack("<H", data[8:10])
    assert (10 + length) % 64 == 0
    header = ast.literal_eval(data[10:10 + length].decode("latin1"))
    assert header["descr"] == "<f4" and header["fortran_order"] is False
    values = array.array("f")
    values.frombytes(data[10 + length:])
    return header["shape"], values


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_json(path):
    with open(path) as f:
        return json.load(f)


class LetterboxCli(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="letterbox_cli_")
        self.addCleanup(shutil.rmtree, self.dir)
        self.out = os.path.join(self.dir, "out")

    def run_letterbox(self, *args):
        return subprocess.run([LETTERBOX, *args], capture_output=True, text=True)

    def photo(self, name):
        return os.path.join(PHOTOS, name)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def outputs(self):
        return sorted(n for n in os.listdir(self.dir) if n.startswith("out"))

    def test_one_photo_gives_tensor_manifest_canvas_and_figures(self):
        run = self.run_letterbox(self.photo("coffee.png"), "-o", self.out)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr, "")
        self.assertIn("600x400 -> 640x427 at offset (0, 106) on a 640x640 canvas, "
                      "scale 1.066667", run.stdout)
        self.assertEqual(self.outputs(), ["out.json", "out.npy", "out.png"])
        shape, values = read_npy(self.out + ".npy")
        self.assertEqual(shape, (1, 3, 640, 640))
        # The top-left pixel is pad, 114 / 255 in single precision.
        pad = array.array("f", [114.0])[0] / 255.0
        self.assertEqual(values[0], array.array("f", [pad])[0])
        manifest = read_json(self.out + ".json")
        self.assertEqual(manifest["shape"], [1, 3, 640, 640])
        self.assertEqual(manifest["skipped"], [])
        self.assertEqual(manifest["images"][0]["file"], self.photo("coffee.png"))
        self.assertEqual(manifest["images"][0]["offset"], [0, 106])
        self.assertEqual(manifest["images"][0]["resized"], [640, 427])
        self.assertEqual(read_bytes(self.out + ".png")[:8], b"\x89PNG\r\n\x1a\n")

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_numpy_loads_the_tensor(self):
        run = self.run_letterbox(self.photo("rocket.jpg"), "-o", self.out, "-s", "96",
                                 "--mean", "0.485,0.456,0.406",
                                 "--std", "0.229,0.224,0.225")
        self.assertEqual(run.returncode, 0, run.stderr)
        tensor = numpy.load(self.out + ".npy")
        self.assertEqual((tensor.shape, tensor.dtype), ((1, 3, 96, 96), numpy.float32))
        # A pad pixel of the red plane: (114 - 255 * 0.485) / (255 * 0.229).
        f = numpy.float32
        expected = (f(114) - f(255) * f(0.485)) / (f(255) * f(0.229))
        self.assertEqual(tensor[0, 0, 0, 0].tobytes(), expected.tobytes())

    def test_layouts_and_gray_give_their_shapes(self):
        cases = [([], (1, 3, 32, 32)), (["--interleaved"], (1, 32, 32, 3)),
                 (["--gray"], (1, 1, 32, 32)),
                 (["--gray", "--interleaved"], (1, 32, 32, 1))]
        for args, expected in cases:
            with self.subTest(args=args):
                run = self.run_letterbox(self.photo("chelsea.png"), "-s", "32",
                                         "-o", self.out, *args)
                self.assertEqual(run.returncode, 0, run.stderr)
                shape, values = read_npy(self.out + ".npy")
                self.assertEqual(shape, expected)
                self.assertEqual(len(values), expected[1] * expected[2] * expected[3])

    def test_bad_input_gets_one_line_and_no_output(self):
        text = self.write("notes.png", b"not an image at all")
        truncated = self.write("cut.png", read_bytes(self.photo("coffee.png"))[:2000])
        missing = os.path.join(self.dir, "missing.png")
        cases = [
            ([missing], missing + ": No such file or directory"),
            ([text], text + ": not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"),
            ([truncated], truncated + ": "),
            ([self.photo("coffee.png"), "--size", "0"], "--size must be"),
            ([self.photo("coffee.png"), "--std", "1,1e38,1"], "--mean and --std: 255 times"),
            ([self.photo("coffee.png"), "--mean", "1e38,0,0"], "--mean and --std: 255 times"),
            ([self.photo("coffee.png"), "--std", "1e-6,1,1", "--dtype", "float16"],
             "--mean and --std: the means and deviations give samples that are not finite "
             "in float16"),
            # A folder whose images are all bad: each is named, then the count.
            ([self.dir], "skipped " + truncated + ": "),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_letterbox(*args, "-o", self.out)
                self.assertNotEqual(run.returncode, 0)
                lines = run.stderr.splitlines()
                self.assertTrue(lines and lines[0].startswith(PROGRAM + message),
                                run.stderr)
                if len(args) == 1 and args[0] != self.dir:
                    self.assertEqual(len(lines), 1, run.stderr)
                self.assertEqual(self.outputs(), [])

    def test_options_a_pipeline_cannot_take_are_refused_in_one_line(self):
        """Exit status 2, the reason alone, nothing written; and runs with the
        options left open that go through, so that a refusal too wide shows as
        well as one missing."""
        coffee = self.photo("coffee.png")
        torchvision = ["--preset", "torchvision", "--resize", "72", "-s", "64"]
        cases = [
            (["--preset", "ultralytics", "--fit", "crop"], "--preset ultralytics sets --fit"),
            # Refused after the preset too, and for the value the preset sets.
            (["--fit", "crop", *torchvision], "--preset torchvision sets --fit"),
            ([*torchvision, "--gray"], "--preset torchvision sets --gray"),
            ([*torchvision, "--sixteen-bit", "pil"], "--preset torchvision sets --sixteen-bit"),
            (["--preset", "ultralytics", "--filter", "cv-area"],
             "--preset ultralytics sets --filter"),
            (["--preset", "ultralytics", "--resize", "72"], "--preset ultralytics sets --resize"),
            (["--preset", "torchvision", "-s", "64"],
             "--preset torchvision: the torchvision preset needs a resize (the shorter side, "
             "256, 232, ...)"),
            (["--resize", "72", "-s", "64"], "--resize is for --fit crop"),
            (["--fit", "stretch", "--resize", "72", "-s", "64"], "--resize is for --fit crop"),
            (["--fit", "crop", "--resize", "72", "-s", "64", "--no-upscale"],
             "--resize sets the scale and centres the crop (no --no-upscale, no --align)"),
            (["--fit", "crop", "--resize", "72", "-s", "64", "--align", "top-left"],
             "--resize sets the scale and centres the crop (no --no-upscale, no --align)"),
            (["--normalize", "torch", "--gray", "-s", "64"],
             "--normalize torch is of red, green, blue (no --gray)"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_letterbox(coffee, *args, "-o", self.out)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stderr, PROGRAM + message + "\n")
                self.assertEqual(self.outputs(), [])
        # The open options of a preset and the building blocks on their own.
        taken = [
            [*torchvision, "--filter", "pil-bicubic", "--mean", "0.48,0.46,0.41",
             "--std", "0.27,0.26,0.28"],
            ["--preset", "ultralytics", "-s", "64x48"],
            ["--fit", "crop", "--resize", "72", "-s", "64", "--normalize", "torch"],
            ["--normalize", "torch", "--bgr", "-s", "64"],
        ]
        for args in taken:
            with self.subTest(args=args):
                run = self.run_letterbox(coffee, *args, "-q", "-o", self.out)
                self.assertEqual(run.returncode, 0, run.stderr)

    def test_failed_run_keeps_the_previous_good_output(self):
        good = self.run_letterbox(self.photo("chelsea.png"), "-s", "16", "-o", self.out)
        self.assertEqual(good.returncode, 0, good.stderr)
        before = read_bytes(self.out + ".npy")
        bad = self.run_letterbox(self.write("bad.png", b"junk"), "-s", "16", "-o", self.out)
        self.assertEqual(bad.returncode, 1)
        self.assertEqual(read_bytes(self.out + ".npy"), before)
        self.assertEqual(self.outputs(), ["out.json", "out.npy", "out.png"])

    def test_folder_batch_keeps_input_order_and_skips_bad_files(self):
        folder = os.path.join(self.dir, "photos")
        os.mkdir(folder)
        names = ["chelsea.png", "coffee.png", "rocket.jpg"]
        for name in names:
            shutil.copy(self.photo(name), folder)
        with open(os.path.join(folder, "broken.png"), "wb") as f:
            f.write(b"junk")
        with open(os.path.join(folder, "readme.txt"), "w") as f:
            f.write("not an image")
        run = self.run_letterbox(folder, "-s", "48", "--jobs", "3", "-o", self.out)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.splitlines(), [
            PROGRAM + "skipped " + os.path.join(folder, "readme.txt") +
            ": not named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or .heif",
            PROGRAM + "skipped " + os.path.join(folder, "broken.png") +
            ": not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file",
            PROGRAM + "skipped 1 of 4 images"])
        self.assertEqual(self.outputs(), ["out.json", "out.npy"])
        self.assertIn("letterboxed 3 of 4 images", run.stdout)
        shape, batch = read_npy(self.out + ".npy")
        self.assertEqual(shape, (3, 3, 48, 48))
        manifest = read_json(self.out + ".json")
        self.assertEqual([m["file"] for m in manifest["images"]],
                         [os.path.join(folder, n) for n in names])
        self.assertEqual(manifest["skipped"], [{"file": os.path.join(folder, "broken.png"),
                                                "reason": "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"}])
        # Each item is what a run on that photo alone gives.
        item = 3 * 48 * 48
        for i, name in enumerate(names):
            single = os.path.join(self.dir, "single")
            alone = self.run_letterbox(os.path.join(folder, name), "-s", "48",
                                       "-o", single)
            self.assertEqual(alone.returncode, 0, alone.stderr)
            _, values = read_npy(single + ".npy")
            self.assertEqual(batch[i * item:(i + 1) * item].tobytes(), values.tobytes(),
                             name)

    def run_on_terminal(self, *args):
        """(exit status, what the program wrote) with standard error on a
        pseudo-terminal."""
        controller, terminal = pty.openpty()
        process = subprocess.Popen([LETTERBOX, *args], stdout=subprocess.DEVNULL,
                                   stderr=terminal)
        os.close(terminal)
        seen = b""
        try:
            while chunk := os.read(controller, 1024):
                seen += chunk
        except OSError:  # the terminal closes with the program
            pass
        os.close(controller)
        return process.wait(), seen

    def test_progress_bar_only_on_a_terminal(self):
        args = [self.photo("chelsea.png"), self.photo("coffee.png"), "-s", "16",
                "-o", self.out]
        piped = self.run_letterbox(*args)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(piped.stderr, "")
        status, seen = self.run_on_terminal(*args)
        self.assertEqual(status, 0)
        self.assertIn(b"2/2", seen)
        self.assertIn(b"images/s", seen)

    def test_no_progress_bar_for_one_image(self):
        status, seen = self.run_on_terminal(self.photo("chelsea.png"), "-s", "16",
                                            "-o", self.out)
        self.assertEqual(status, 0)
        self.assertEqual(seen, b"")

if __name__ == "__main__":
    unittest.main()
