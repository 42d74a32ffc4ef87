"""pixelprep-letterbox's canvas, sample and output options, end to end.

Each option is checked on the shape and the bytes of what the program
writes: against a model of its geometry, against NumPy's own conversions,
and against another run of the program that must give the same pixels.
Run by ctest with LETTERBOX (the program) and PHOTOS (testdata/photos) set.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import xxhash

try:
    import numpy
except ImportError:
    numpy = None

LETTERBOX = os.environ.get("LETTERBOX", "pixelprep-letterbox")
PHOTOS = os.environ.get("PHOTOS", "testdata/photos")
COFFEE = os.path.join(PHOTOS, "coffee.png")    # 600 x 400
CHELSEA = os.path.join(PHOTOS, "chelsea.png")  # 451 x 300
ROCKET = os.path.join(PHOTOS, "rocket.jpg")


# The manifest's digests, from other libraries than the program's.
DIGESTS = {"xxh3-128": xxhash.xxh3_128_hexdigest,
           "sha256": lambda data: hashlib.sha256(data).hexdigest()}


def digest_of(manifest, data):
    """data's digest by the algorithm the manifest names."""
    return DIGESTS[manifest["digest"]](data)


@unittest.skipIf(numpy is None, "numpy is not installed")
class Options(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="letterbox_options_")
        self.addCleanup(shutil.rmtree, self.dir)

    def run_ok(self, *args, status=0):
        run = subprocess.run([LETTERBOX, *args], capture_output=True, text=True)
        self.assertEqual(run.returncode, status, run.stderr)
        return run

    def letterbox(self, name, *args, status=0):
        """The tensor and the manifest of a run writing OUT = dir/name."""
        out = os.path.join(self.dir, name)
        self.run_ok("-q", "-o", out, *args, status=status)
        with open(out + ".json", "rb") as f:
            manifest = json.load(f)
        tensor = numpy.load(out + ".npy") if os.path.exists(out + ".npy") else None
        return tensor, manifest

    def test_output_names_a_file_with_or_without_npy_or_a_folder_to_write_in(self):
        self.run_ok("-q", "-o", os.path.join(self.dir, "x.npy"), COFFEE)
        self.assertEqual(sorted(os.listdir(self.dir)), ["x.json", "x.npy", "x.png"])
        folder = os.path.join(self.dir, "into")
        os.mkdir(folder)
        self.run_ok("-q", "-o", folder, CHELSEA, COFFEE)
        self.assertEqual(sorted(os.listdir(folder)), ["letterbox.json", "letterbox.npy"])
        with open(os.path.join(folder, "letterbox.json"), "rb") as f:
            self.assertEqual(json.load(f)["tensor"], "letterbox.npy")

    def test_shards_hold_the_unsharded_items_in_order_with_digests(self):
        photos = os.path.join(self.dir, "photos")
        os.mkdir(photos)
        for i, source in enumerate([COFFEE, CHELSEA, ROCKET, COFFEE, CHELSEA]):
            shutil.copy(source, os.path.join(photos, "%d%s" % (i, source[-4:])))
        with open(os.path.join(photos, "2b.png"), "wb") as f:
            f.write(b"not a photo")  # skipped: takes no place in a shard
        whole, _ = self.letterbox("whole", "-s", "40", photos, status=1)
        for digest, args in (("xxh3-128", []), ("sha256", ["--digest", "sha256"]),
                             ("xxh3-128", ["--digest", "xxh3-128"])):
            with self.subTest(args=args):
                out = os.path.join(self.dir, "out" + "".join(args))
                self.run_ok("-q", "-s", "40", "--shard-size", "2", "-o", out, *args, photos,
                            status=1)  # one skipped
                with open(out + ".json", "rb") as f:
                    manifest = json.load(f)
                self.assertEqual(manifest["digest"], digest)
                self.check_shards(manifest, out, whole)

    def check_shards(self, manifest, out, whole):
        """The shards of five images of whole in twos, and their digests."""
        stem = os.path.basename(out)
        names = sorted(n for n in os.listdir(self.dir) if n.startswith(stem + "-")
                       or n == stem + ".json")
        self.assertEqual(names, [stem + "-00000.npy", stem + "-00001.npy",
                                 stem + "-00002.npy", stem + ".json"])
        self.assertEqual(manifest["shape"], [5, 3, 40, 40])
        self.assertEqual(manifest["shard_size"], 2)
        self.assertNotIn("tensor", manifest)
        self.assertEqual([s["images"] for s in manifest["shards"]], [2, 2, 1])
        self.assertEqual(len(manifest["skipped"]), 1)
        for k, shard in enumerate(manifest["shards"]):
            with open(os.path.join(self.dir, shard["file"]), "rb") as f:
                data = f.read()
            self.assertEqual(shard["file"], stem + "-%05d.npy" % k)
            self.assertEqual(len(data), shard["bytes"])
            self.assertEqual(digest_of(manifest, data), shard["hash"])
            tensor = numpy.load(os.path.join(self.dir, shard["file"]))
            self.assertEqual(tensor.shape, (shard["images"], 3, 40, 40))
            self.assertEqual(len(data), manifest["tensor_data_offset"] + tensor.nbytes)
        for i, image in enumerate(manifest["images"]):
            self.assertEqual((image["shard"], image["index"]), (i // 2, i % 2))
            item = numpy.load(os.path.join(self.dir, stem + "-%05d.npy" % image["shard"]))
            self.assertEqual(item[image["index"]].tobytes(), whole[i].tobytes())
            self.assertEqual(digest_of(manifest, whole[i].tobytes()), image["hash"])

    def test_many_shards_are_committed_together_and_too_many_refused(self):
        photos = os.path.join(self.dir, "photos")
        os.mkdir(photos)
        for i in range(40):
            shutil.copy(CHELSEA, os.path.join(photos, "%02d.png" % i))
        _, manifest = self.letterbox("out", "-s", "4", "--shard-size", "1", photos)
        self.assertEqual(len(manifest["shards"]), 40)
        self.assertTrue(os.path.exists(os.path.join(self.dir, "out-00039.npy")))
        # Checked before any image is read: the files may be empty.
        many = os.path.join(self.dir, "many")
        os.mkdir(many)
        for i in range(4095):
            open(os.path.join(many, "%04d.png" % i), "wb").close()
        run = subprocess.run([LETTERBOX, "--shard-size", "1", "-o",
                              os.path.join(self.dir, "big"), many],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertIn("make 4095 shards, more than a run can hold open", run.stderr)
        self.assertFalse(any(n.startswith("big") for n in os.listdir(self.dir)))

    def test_a_shard_or_preview_name_that_is_an_input_stops_the_run(self):
        photo = os.path.join(self.dir, "photo.png")
        shutil.copy(CHELSEA, photo)
        for name, args in (("out-00001.npy", ["--shard-size", "1"]),
                           ("out-preview-00001.png", ["--preview"])):
            with self.subTest(name=name):
                os.link(photo, os.path.join(self.dir, name))
                run = subprocess.run([LETTERBOX, "-o", os.path.join(self.dir, "out"),
                                      *args, COFFEE, photo],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn("is the input " + photo, run.stderr)
                os.remove(os.path.join(self.dir, name))
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out.json")))

    def test_float16_is_numpys_rounding_of_the_float32_values(self):
        args = ["-s", "48", "--mean", "0.485,0.456,0.406",
                "--std", "0.229,0.224,0.225", ROCKET, COFFEE]
        single, _ = self.letterbox("f32", *args)
        half, manifest = self.letterbox("f16", "--dtype", "float16", *args)
        self.assertEqual(half.dtype, numpy.float16)
        self.assertEqual(manifest["dtype"], "float16")
        self.assertEqual(half.tobytes(), single.astype(numpy.float16).tobytes())
        for i, image in enumerate(manifest["images"]):
            self.assertEqual(digest_of(manifest, half[i].tobytes()), image["hash"])

    def test_uint8_is_the_canvas_and_bgr_turns_the_channels(self):
        canvas, manifest = self.letterbox("u8", "-s", "64x48", "--dtype", "uint8",
                                          "--interleaved", CHELSEA)
        self.assertEqual((canvas.dtype, canvas.shape), (numpy.uint8, (1, 48, 64, 3)))
        self.assertEqual(manifest["applied"], {"mean": None, "std": None})
        floats, _ = self.letterbox("f32", "-s", "64x48", "--interleaved", CHELSEA)
        # v / 255 in single precision, as the float32 run divides.
        self.assertEqual(floats.tobytes(),
                         (canvas.astype(numpy.float32) / numpy.float32(255)).tobytes())
        bgr, manifest = self.letterbox("bgr", "-s", "64x48", "--dtype", "uint8",
                                       "--bgr", CHELSEA)
        self.assertEqual(manifest["channels"], "bgr")
        self.assertEqual(bgr.shape, (1, 3, 48, 64))
        self.assertEqual(bgr[0].tobytes(),
                         canvas[0].transpose(2, 0, 1)[::-1].copy().tobytes())
        from_png = self.png_pixels(os.path.join(self.dir, "u8.png"))
        self.assertEqual(from_png.tobytes(), canvas[0].tobytes())

    def png_pixels(self, path):
        """Red, green, blue rows of a PNG, decoded by Pillow where present."""
        try:
            from PIL import Image
        except ImportError:
            self.skipTest("Pillow is not installed")
        with Image.open(path) as image:
            return numpy.asarray(image.convert("RGB"))

    def uint8(self, name, *args):
        tensor, manifest = self.letterbox(name, "--dtype", "uint8", "--interleaved",
                                          *args)
        return tensor[0], manifest["images"][0]

    def test_rectangular_canvas_places_the_image_as_the_geometry_says(self):
        canvas, image = self.uint8("wide", "-s", "640x384", COFFEE)
        self.assertEqual(canvas.shape, (384, 640, 3))
        # 600 x 400 into 640 x 384: the height binds, scale 0.96.
        self.assertEqual((image["scale"], image["resized"], image["offset"]),
                         (0.96, [576, 384], [32, 0]))
        stretched, _ = self.uint8("piece", "--fit", "stretch", "-s", "576x384", COFFEE)
        self.assertEqual(canvas[:, 32:608].tobytes(), stretched.tobytes())
        self.assertTrue((canvas[:, :32] == 114).all() and (canvas[:, 608:] == 114).all())

    def test_crop_is_the_centre_of_the_resized_image(self):
        canvas, image = self.uint8("crop", "--fit", "crop", "-s", "224", CHELSEA)
        # 451 x 300: the height is fitted, 224 / 300, to 337 x 224; the
        # centre 224 columns start at (337 - 224) // 2 = 56.
        self.assertEqual((image["resized"], image["crop"], image["offset"]),
                         ([337, 224], [56, 0, 224, 224], [0, 0]))
        resized, _ = self.uint8("resized", "--fit", "stretch", "-s", "337x224", CHELSEA)
        self.assertEqual(canvas.tobytes(), resized[:, 56:280].tobytes())
        top_left, image = self.uint8("tl", "--fit", "crop", "--align", "top-left",
                                     "-s", "224", CHELSEA)
        self.assertEqual(image["crop"], [0, 0, 224, 224])
        self.assertEqual(top_left.tobytes(), resized[:, :224].tobytes())

    def test_stretch_fills_the_canvas_with_two_scales(self):
        canvas, image = self.uint8("stretch", "--fit", "stretch", "-s", "100x50", COFFEE)
        self.assertEqual(canvas.shape, (50, 100, 3))
        self.assertEqual((image["scale"], image["resized"], image["offset"]),
                         ([100 / 600, 50 / 400], [100, 50], [0, 0]))
        self.assertFalse((canvas == 114).all(axis=2).any())  # no pad at all

    def test_no_upscale_pastes_a_small_image_at_its_own_size(self):
        canvas, image = self.uint8("small", "--no-upscale", "-s", "640", CHELSEA)
        self.assertEqual((image["scale"], image["resized"], image["offset"]),
                         (1.0, [451, 300], [94, 170]))
        self.assertEqual(canvas[170:470, 94:545].tobytes(),
                         self.png_pixels(CHELSEA).tobytes())
        larger, image = self.uint8("large", "--no-upscale", "-s", "300", COFFEE)
        self.assertEqual(image["scale"], 0.5)  # shrinking is still done

    def test_top_left_and_minimal_move_the_same_pixels(self):
        centred, _ = self.uint8("c", "-s", "640", COFFEE)  # rows 106 to 532
        top_left, image = self.uint8("tl", "--align", "top-left", "-s", "640", COFFEE)
        self.assertEqual(image["offset"], [0, 0])
        self.assertEqual(top_left[:427].tobytes(), centred[106:533].tobytes())
        self.assertTrue((top_left[427:] == 114).all())
        minimal, manifest = self.letterbox("m", "--minimal", "--dtype", "uint8",
                                           "--interleaved", "-s", "640", COFFEE)
        # 427 rows round up to 448, the next multiple of 32; slack 21, 10 above.
        self.assertEqual(minimal.shape, (1, 448, 640, 3))
        self.assertEqual(manifest["stride"], 32)
        self.assertEqual(manifest["images"][0]["canvas"], [640, 448])
        self.assertEqual(minimal[0, 10:437].tobytes(), centred[106:533].tobytes())
        stride, _ = self.letterbox("s", "--minimal", "--stride", "100", "-s", "640",
                                   COFFEE)
        self.assertEqual(stride.shape, (1, 3, 500, 700))
        run = subprocess.run([LETTERBOX, "--minimal", "-o", os.path.join(self.dir, "n"),
                              COFFEE, CHELSEA], capture_output=True, text=True)
        self.assertEqual(run.returncode, 2)
        self.assertIn("--minimal gives each image its own canvas size", run.stderr)

    def test_manifest_gives_versions_and_the_shortest_decimals_applied(self):
        out = os.path.join(self.dir, "m")
        self.run_ok("-q", "-o", out, "-s", "16", "--mean", "0.485,0.456,0.406",
                    "--std", "0.229,0.224,0.225", COFFEE)
        with open(out + ".json") as text_file:
            text = text_file.read()
        manifest = json.loads(text)
        version = subprocess.run([LETTERBOX, "--version"], capture_output=True,
                                 text=True).stdout.split()
        self.assertEqual(version, ["pixelprep-letterbox", manifest["version"],
                                   "libpixelprep", manifest["library_version"]])
        self.assertEqual(list(manifest)[:4], ["program", "version", "library_version", "decoders"])
        # Each decoder's version is the one its Debian package installed.
        packages = {"libpng": "libpng16-16", "libjpeg-turbo": "libjpeg62-turbo",
                    "libwebp": "libwebp7", "libtiff": "libtiff6", "libavif": "libavif15",
                    "dav1d": "libdav1d6", "libheif": "libheif1", "libde265": "libde265-0",
                    "libexif": "libexif12"}
        self.assertEqual(list(manifest["decoders"]), list(packages))
        if shutil.which("dpkg-query"):
            for name, package in packages.items():
                with self.subTest(decoder=name):
                    installed = subprocess.run(
                        ["dpkg-query", "-W", "-f", "${Version}\n", package],
                        capture_output=True, text=True).stdout.split("\n")[0]
                    upstream = installed.split(":")[-1].rsplit("-", 1)[0]
                    self.assertEqual(manifest["decoders"][name], upstream)
        self.assertEqual(manifest["mean"], [0.485, 0.456, 0.406])
        self.assertNotIn("0.48500001", text)
        f = numpy.float32
        for key, given in (("mean", (0.485, 0.456, 0.406)), ("std", (0.229, 0.224, 0.225))):
            for applied, value in zip(manifest["applied"][key], given):
                # The float the library uses, written as its shortest decimal.
                self.assertEqual(f(applied), f(255) * f(value))
                self.assertEqual(repr(applied), str(f(255) * f(value)))
        self.run_ok("-q", "-o", out, "-s", "16", "--gray", "--mean", "0.5,0.5,0.5", COFFEE)
        with open(out + ".json") as gray_file:
            applied = json.load(gray_file)["applied"]
        self.assertEqual(set(applied), {"gray_mean", "gray_std"})
        self.assertEqual(f(applied["gray_mean"]),
                         f(0.299) * f(127.5) + f(0.587) * f(127.5) + f(0.114) * f(127.5))

    def test_preview_gives_each_canvas_as_a_png_gray_for_gray(self):
        canvas, manifest = self.letterbox("c", "--dtype", "uint8", "--interleaved",
                                          "-s", "48x32", "--preview", COFFEE, ROCKET)
        gray, gray_manifest = self.letterbox("g", "--gray", "-s", "48x32", "--preview",
                                             COFFEE, ROCKET)
        names = sorted(n for n in os.listdir(self.dir) if n.endswith(".png"))
        self.assertEqual(names, ["c-preview-00000.png", "c-preview-00001.png",
                                 "g-preview-00000.png", "g-preview-00001.png"])
        f = numpy.float32
        for i in range(2):
            image = manifest["images"][i]
            path = os.path.join(self.dir, image["preview"])
            with open(path, "rb") as png:
                self.assertEqual(digest_of(manifest, png.read()), image["preview_hash"])
            self.assertEqual(self.png_pixels(path).tobytes(), canvas[i].tobytes())
            # The gray value of each canvas pixel, in the library's order,
            # rounded; the tensor holds it over 255.
            r, g, b = (canvas[i][..., c].astype(f) for c in range(3))
            weighted = b * f(0.114) + (r * f(0.299) + g * f(0.587))
            self.assertEqual(gray[i, 0].tobytes(), (weighted / f(255)).tobytes())
            level = numpy.floor(weighted.astype(numpy.float64) + 0.5).astype(numpy.uint8)
            shown = self.png_pixels(os.path.join(self.dir,
                                                 gray_manifest["images"][i]["preview"]))
            for c in range(3):
                self.assertEqual(shown[..., c].tobytes(), level.tobytes())

    def test_help_and_the_manual_name_the_same_options(self):
        usage = subprocess.run([LETTERBOX, "--help"], capture_output=True,
                               text=True).stdout
        manual = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                              "README.md")
        with open(manual) as f:
            text = f.read()
        table = text[text.index("## Options"):text.index("\n## ", text.index("## Options") + 1)]
        first_cells = re.findall(r"^\|((?:[^|\\]|\\.)*)\|", table, re.M)
        in_table = {name for cell in first_cells
                    for name in re.findall(r"(--[a-z][a-z-]*)", cell)}
        in_usage = set(re.findall(r"^ {2}(?:-\w, | {4})(--[a-z-]+)", usage, re.M))
        self.assertEqual(in_table, in_usage)
        self.assertGreater(len(in_usage), 25)

    def test_quiet_prints_nothing_and_version_names_both(self):
        run = self.run_ok("-q", "-o", os.path.join(self.dir, "q"), COFFEE, CHELSEA)
        self.assertEqual((run.stdout, run.stderr), ("", ""))
        run = self.run_ok("--version")
        self.assertRegex(run.stdout, r"^pixelprep-letterbox \d+\.\d+\.\d+\n"
                                     r"libpixelprep \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
