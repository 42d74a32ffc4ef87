"""pixelprep-letterbox on photographs as users' folders hold them: EXIF
orientation, alpha, gamma, 16-bit samples, CMYK, damaged and oversized files,
folder listing.

Run by ctest with LETTERBOX (the program) and PHOTOS (testdata/photos) set.
Fixtures are made here with Pillow and numpy, or written byte by byte where
Pillow cannot (16-bit colour, gAMA, a header that lies about the size).
"""
import binascii
import json
import os
import resource
import shutil
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import numpy
from PIL import Image, ImageOps

LETTERBOX = os.environ.get("LETTERBOX", "pixelprep-letterbox")
PHOTOS = os.environ.get("PHOTOS", "testdata/photos")
PROGRAM = "pixelprep-letterbox: "
CRAFTED = os.path.join(PHOTOS, "..", "crafted")
ORIENTATION = 0x0112


def png_chunk(kind, payload):
    body = kind + payload
    return (struct.pack(">I", len(payload)) + body +
            struct.pack(">I", binascii.crc32(body) & 0xFFFFFFFF))


def png_bytes(width, height, depth, color_type, rows, extra=b"", after=b""):
    """A PNG with the given packed rows (no filter) and extra chunks before
    and after the image data."""
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth,
                                           color_type, 0, 0, 0)) +
            extra + png_chunk(b"IDAT", zlib.compress(raw)) + after +
            png_chunk(b"IEND", b""))


def patch_jpeg_frame(data, width, height):
    """The JPEG with its frame header declaring width x height."""
    i = 2
    while i + 9 < len(data):
        marker = data[i + 1]
        if 0xC0 <= marker <= 0xC2:
            return (data[:i + 5] + struct.pack(">HH", height, width) +
                    data[i + 9:])
        i += 2 + struct.unpack(">H", data[i + 2:i + 4])[0]
    raise ValueError("no frame header")


def tiff_header(width, height):
    """An 8-bit RGB TIFF header declaring width x height, with one strip of
    no data."""
    tags = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 2),
            (273, 4, 0), (277, 3, 3), (278, 4, height), (279, 4, 0)]
    return (b"II*\0" + struct.pack("<IH", 8, len(tags)) +
            b"".join(struct.pack("<HHII", tag, kind, 1, value) for tag, kind, value in tags) +
            struct.pack("<I", 0))


def bmp_header(width, height):
    """A 24-bit BMP header declaring width x height, with no rows."""
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0)
    return b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) + info


def built_with_a_sanitizer(path):
    """Whether the program carries AddressSanitizer's or ThreadSanitizer's
    runtime, whose own mappings exceed any useful address-space limit."""
    with open(path, "rb") as f:
        program = f.read()
    return b"__asan_init" in program or b"__tsan_init" in program


class Photos(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="letterbox_photos_")
        self.addCleanup(shutil.rmtree, self.dir)
        self.out = os.path.join(self.dir, "out")

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def save(self, name, image, **params):
        path = self.path(name)
        image.save(path, **params)
        return path

    def run_letterbox(self, *args, limit=None, stdin=None):
        def limit_memory():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        return subprocess.run([LETTERBOX, *args], capture_output=True, text=True,
                              input=stdin, preexec_fn=limit_memory if limit else None)

    def letterbox_ok(self, *args):
        run = self.run_letterbox(*args, "-o", self.out)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run

    def manifest(self):
        with open(self.out + ".json") as f:
            return json.load(f)

    def placed(self, *args):
        """The image as placed on the canvas of a one-image run (red, green,
        blue) and its manifest entry. With a canvas as large as the image the
        scale is 1 and the pixels are the decoded ones."""
        self.letterbox_ok(*args)
        entry = self.manifest()["images"][0]
        canvas = numpy.asarray(Image.open(self.out + ".png").convert("RGB"))
        (x, y), (w, h) = entry["offset"], entry["resized"]
        return canvas[y:y + h, x:x + w], entry


class Orientation(Photos):
    def stored_image(self):
        """A 6 x 4 image whose every pixel differs."""
        y, x = numpy.mgrid[0:4, 0:6]
        rgb = numpy.stack([40 * x, 60 * y, 255 - 10 * (x + 6 * y)], axis=-1)
        return Image.fromarray(rgb.astype(numpy.uint8))

    def with_orientation(self, name, orientation, **params):
        exif = Image.Exif()
        exif[ORIENTATION] = orientation
        return self.save(name, self.stored_image(), exif=exif.tobytes(), **params)

    def test_all_eight_in_png_and_jpeg_match_pillow_exif_transpose(self):
        for suffix, params in (("png", {}), ("jpg", {"quality": 95})):
            for orientation in range(1, 9):
                with self.subTest(format=suffix, orientation=orientation):
                    path = self.with_orientation("o." + suffix, orientation, **params)
                    expected = numpy.asarray(ImageOps.exif_transpose(Image.open(path)))
                    got, entry = self.placed(path, "-s", "6")
                    self.assertEqual(got.tolist(), expected.tolist())
                    upright = (4, 6) if orientation >= 5 else (6, 4)
                    self.assertEqual((entry["width"], entry["height"]), upright)
                    self.assertEqual(entry["stored"], [6, 4])
                    self.assertEqual(entry["orientation"], orientation)

    def test_shrink_on_load_decodes_jpegs_at_the_scale_the_fit_needs(self):
        photo = Image.open(os.path.join(PHOTOS, "chelsea.png")).convert("RGB")
        # (stored size, orientation, size option, fit)
        cases = [((451, 300), 1, "64", "letterbox"), ((451, 300), 1, "120", "letterbox"),
                 ((451, 300), 1, "200", "letterbox"), ((451, 300), 1, "300", "letterbox"),
                 ((451, 300), 1, "64", "crop"), ((451, 300), 1, "40x100", "stretch"),
                 ((300, 451), 6, "64", "letterbox"), ((900, 120), 1, "64", "crop")]
        for (width, height), orientation, size, fit in cases:
            with self.subTest(size=(width, height), orientation=orientation, s=size, fit=fit):
                exif = Image.Exif()
                exif[ORIENTATION] = orientation
                path = self.save("shrink.jpg", photo.resize((width, height)), quality=90,
                                 exif=exif.tobytes())
                args = [path, "-s", size, "--fit", fit]
                self.letterbox_ok(*args)
                full = self.manifest()
                self.letterbox_ok(*args, "--shrink-on-load")
                shrunk = self.manifest()
                self.assertIs(shrunk["shrink_on_load"], True)
                self.assertNotIn("shrink_on_load", full)
                entry = shrunk["images"][0]
                # The smallest scale whose upright result covers the resized size.
                upright = (height, width) if orientation >= 5 else (width, height)
                rw, rh = entry["resized"]
                expected = next((d for d in (8, 4, 2)
                                 if -(-upright[0] // d) >= rw and -(-upright[1] // d) >= rh), 1)
                self.assertEqual(entry["shrink"], expected)
                # The geometry is the full decode's, in the file's pixels.
                del entry["shrink"], entry["hash"], full["images"][0]["hash"]
                self.assertEqual(entry, full["images"][0])
        # Decoded at a quarter, 64 x 48 fits 16 x 12 with no resize: the
        # canvas holds libjpeg's scaled decode, as Pillow's draft gives it.
        path = self.save("quarter.jpg", photo.resize((64, 48)), quality=90)
        got, entry = self.placed(path, "-s", "16", "--shrink-on-load")
        self.assertEqual(entry["shrink"], 4)
        drafted = Image.open(path)
        drafted.draft("RGB", (16, 12))
        self.assertEqual(drafted.size, (16, 12))
        self.assertEqual(got.tolist(), numpy.asarray(drafted.convert("RGB")).tolist())
        # Other formats decode whole.
        png = self.save("whole.png", photo)
        self.letterbox_ok(png, "-s", "64", "--shrink-on-load")
        self.assertEqual(self.manifest()["images"][0]["shrink"], 1)

    def test_ignore_orientation_keeps_the_stored_order(self):
        path = self.with_orientation("turned.png", 6)
        got, entry = self.placed(path, "-s", "6", "--ignore-orientation")
        self.assertEqual(got.tolist(), numpy.asarray(self.stored_image()).tolist())
        self.assertEqual((entry["width"], entry["height"], entry["orientation"]),
                         (6, 4, 1))

    def test_png_exif_after_the_image_data_counts_too(self):
        exif = Image.Exif()
        exif[ORIENTATION] = 8
        tiff = exif.tobytes()[len(b"Exif\x00\x00"):]
        stored = numpy.asarray(self.stored_image())
        data = png_bytes(6, 4, 8, 2, [row.tobytes() for row in stored],
                         after=png_chunk(b"eXIf", tiff))
        upright = numpy.rot90(stored).tolist()  # a quarter anticlockwise
        for name, content, args in (("after.png", data, []),
                                    ("after_cut.png", data[:-12], ["--allow-damaged"])):
            with self.subTest(name=name):
                got, entry = self.placed(self.write(name, content), "-s", "6", *args)
                self.assertEqual(got.tolist(), upright)
                self.assertEqual(entry["orientation"], 8)

    def test_box_mapping_refers_to_the_upright_image(self):
        # A 451 x 300 photo stored on its side (300 x 451) comes out upright.
        photo = Image.open(os.path.join(PHOTOS, "chelsea.png")).transpose(
            Image.Transpose.ROTATE_90)
        exif = Image.Exif()
        exif[ORIENTATION] = 6
        path = self.save("side.jpg", photo, exif=exif.tobytes())
        run = self.letterbox_ok(path, "-s", "64")
        self.assertIn("451x300 -> 64x43 at offset (0, 10)", run.stdout)
        entry = self.manifest()["images"][0]
        self.assertEqual(entry["stored"], [300, 451])
        self.assertEqual((entry["width"], entry["height"]), (451, 300))


class Samples(Photos):
    def test_alpha_is_dropped_or_composited_onto_the_pad(self):
        rgba = numpy.array([[[200, 100, 50, 0], [200, 100, 50, 128],
                             [200, 100, 50, 255]]], numpy.uint8)
        path = self.save("alpha.png", Image.fromarray(rgba, "RGBA"))
        cases = [([], [[200, 100, 50]] * 3),
                 # (c * a + pad * (255 - a) + 127) // 255 with pad 114.
                 (["--alpha", "pad"], [[114, 114, 114], [157, 107, 82], [200, 100, 50]]),
                 (["--alpha", "pad", "--pad", "0,255,10"],
                  [[0, 255, 10], [100, 177, 30], [200, 100, 50]])]
        for args, expected in cases:
            with self.subTest(args=args):
                got, _ = self.placed(path, "-s", "3", *args)
                self.assertEqual(got.tolist(), [expected])

    def test_palette_transparency_likewise(self):
        palette = Image.new("P", (2, 1))
        palette.putpalette([200, 100, 50, 10, 20, 30])
        palette.putpixel((1, 0), 1)
        path = self.save("palette.png", palette, transparency=bytes([0, 255]))
        got, _ = self.placed(path, "-s", "2")
        self.assertEqual(got.tolist(), [[[200, 100, 50], [10, 20, 30]]])
        got, _ = self.placed(path, "-s", "2", "--alpha", "pad", "--pad", "1,2,3")
        self.assertEqual(got.tolist(), [[[1, 2, 3], [10, 20, 30]]])

    def test_gamma_chunks_do_not_change_the_stored_samples(self):
        for gamma in (100000, 45455, 220000):  # gAMA holds gamma * 100000
            with self.subTest(gamma=gamma):
                path = self.write("gamma.png", png_bytes(
                    1, 1, 8, 2, [bytes([100, 150, 200])],
                    png_chunk(b"gAMA", struct.pack(">I", gamma))))
                got, _ = self.placed(path, "-s", "1")
                self.assertEqual(got.tolist(), [[[100, 150, 200]]])

    def test_sixteen_bit_pngs_are_scaled_to_the_nearest_level(self):
        samples = [0x0000, 0x0080, 0x0081, 0x1234, 0x8080, 0xFFFF]
        level = [round(v * 255 / 65535) for v in samples]
        word = lambda values: struct.pack(">%dH" % len(values), *values)
        cases = [  # colour type, one row of six pixels, expected red, green, blue
            (0, word(samples), [[v] * 3 for v in level]),
            (4, word([v for s in samples for v in (s, 0xFFFF)]), [[v] * 3 for v in level]),
            (2, word([v for s in samples for v in (s, s ^ 0xFFFF, 0x1234)]),
             [[level[i], round((samples[i] ^ 0xFFFF) * 255 / 65535), level[3]]
              for i in range(6)]),
            (6, word([v for s in samples for v in (s, s, s, 0xFFFF)]), [[v] * 3 for v in level]),
        ]
        for color_type, row, expected in cases:
            with self.subTest(color_type=color_type):
                path = self.write("deep.png", png_bytes(6, 1, 16, color_type, [row]))
                got, _ = self.placed(path, "-s", "6")
                self.assertEqual(got.tolist(), [expected])

    def test_cmyk_jpegs_are_converted_not_called_damaged(self):
        # Flat ink patches (cyan, magenta, yellow, black as 0-255 ink); Pillow
        # stores them the Adobe way, inverted.
        inks = [(0, 0, 0, 0), (255, 0, 0, 0), (0, 128, 255, 0), (0, 0, 0, 128)]
        image = Image.new("CMYK", (64, 16))
        for i, ink in enumerate(inks):
            image.paste(ink, (16 * i, 0, 16 * i + 16, 16))
        path = self.save("cmyk.jpg", image, quality=100)
        run = self.letterbox_ok(path, "-s", "64")
        self.assertEqual(run.stderr, "")
        canvas = numpy.asarray(Image.open(self.out + ".png").convert("RGB")).astype(int)
        for i, (c, m, y, k) in enumerate(inks):
            expected = [round((255 - ink) * (255 - k) / 255) for ink in (c, m, y)]
            patch = canvas[24 + 4:24 + 12, 16 * i + 4:16 * i + 12]  # 16 rows centred
            self.assertLessEqual(numpy.abs(patch - expected).max(), 2, (i, expected))


class Numbers(Photos):
    def test_the_tensor_is_the_formula_of_the_manual(self):
        # A 16 x 16 image holding every byte value in each channel, at scale 1.
        v = numpy.arange(256, dtype=numpy.uint8).reshape(16, 16)
        rgb = numpy.stack([v, v[::-1], v.T], axis=-1)
        path = self.save("ramp.png", Image.fromarray(rgb))
        f = numpy.float32
        mean, std = [f(0.485), f(0.456), f(0.406)], [f(0.229), f(0.224), f(0.225)]
        args = ["-s", "16", "--mean", "0.485,0.456,0.406", "--std", "0.229,0.224,0.225"]
        self.letterbox_ok(path, *args)
        tensor = numpy.load(self.out + ".npy")[0]
        samples = rgb.astype(numpy.float32)
        M = [f(255) * m for m in mean]
        S = [f(255) * s for s in std]
        for c in range(3):
            expected = (samples[:, :, c] - M[c]) / S[c]
            self.assertEqual(tensor[c].tobytes(), expected.tobytes(), c)
        # Not the same bits as (v / 255 - mean) / std.
        naive = (samples[:, :, 2] / f(255) - mean[2]) / std[2]
        self.assertGreater(int((tensor[2] != naive).sum()), 100)

        gray = lambda r, g, b: b * f(0.114) + (r * f(0.299) + g * f(0.587))
        self.letterbox_ok(path, *args, "--gray")
        tensor = numpy.load(self.out + ".npy")[0, 0]
        expected = ((gray(samples[:, :, 0], samples[:, :, 1], samples[:, :, 2]) -
                     gray(*M)) / gray(*S))
        self.assertEqual(tensor.tobytes(), expected.astype(numpy.float32).tobytes())


class Damaged(Photos):
    def rocket(self):
        with open(os.path.join(PHOTOS, "rocket.jpg"), "rb") as f:
            return f.read()

    def variants(self):
        """Damaged copies of rocket.jpg and the decoder's message for each."""
        data = self.rocket()
        scan = data.index(b"\xff\xda")
        at = lambda share: scan + int((len(data) - scan) * share)
        eof = "Premature end of JPEG file"
        short_segment = "Corrupt JPEG data: premature end of data segment"
        out = [("cut_%d" % n, data[:n], eof)
               for n in (scan + 100, 20000, 40000, len(data) // 2, len(data) - 2)]
        for share in (0.2, 0.4, 0.6, 0.8):  # an end-of-image marker in the scan
            p = at(share)
            out.append(("eoi_%g" % share, data[:p] + b"\xff\xd9" + data[p + 2:],
                        short_segment))
        for share, extra in ((0.2, None), (0.6, 64), (0.8, 156)):  # zeroed bytes
            p = at(share)
            out.append(("zeros_%g" % share, data[:p] + bytes(64) + data[p + 64:],
                        short_segment if extra is None else
                        "Corrupt JPEG data: %d extraneous bytes before marker 0xd9" % extra))
        return out

    def folder_with_good_photo(self, name, data):
        folder = self.path("photos_" + name)
        os.mkdir(folder)
        shutil.copy(os.path.join(PHOTOS, "coffee.png"), folder)
        return folder, self.write(os.path.join(folder, "damaged.jpg"), data)

    def test_damaged_jpegs_are_named_skipped_and_fail_the_run(self):
        for name, data, message in self.variants():
            with self.subTest(variant=name):
                folder, damaged = self.folder_with_good_photo(name, data)
                run = self.run_letterbox(folder, "-s", "32", "-o", self.out)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(PROGRAM + "skipped " + damaged + ": damaged JPEG: " +
                              message + "\n", run.stderr)
                self.assertIn("letterboxed 1 of 2 images", run.stdout)
                manifest = self.manifest()
                self.assertEqual(manifest["skipped"], [
                    {"file": damaged, "reason": "damaged JPEG: " + message}])
                self.assertEqual([m["file"] for m in manifest["images"]],
                                 [os.path.join(folder, "coffee.png")])

    def test_allow_damaged_keeps_them_named_and_marked(self):
        for name, data, message in self.variants()[1:4]:
            with self.subTest(variant=name):
                folder, damaged = self.folder_with_good_photo(name, data)
                run = self.run_letterbox(folder, "-s", "32", "--allow-damaged",
                                         "-o", self.out)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stderr, PROGRAM + "kept damaged " + damaged +
                                 ": " + message + "\n")
                images = self.manifest()["images"]
                self.assertEqual([(m["file"], m["damaged"]) for m in images],
                                 [(os.path.join(folder, "coffee.png"), False),
                                  (damaged, True)])
                self.assertEqual(images[1]["damage"], message)

    def test_png_damage_and_jpegs_the_decoder_refuses(self):
        with open(os.path.join(PHOTOS, "coffee.png"), "rb") as f:
            png = f.read()
        rocket = self.rocket()
        frame = rocket.index(b"\xff\xc0")
        flipped = bytearray(png)
        flipped[len(png) // 2] ^= 1
        with open(os.path.join(CRAFTED, "scans.jpg"), "rb") as f:
            scans = f.read()
        ends_early = "the file ends early (Read Error)"
        cases = [  # name, bytes, message, kept by --allow-damaged
            ("no_end.png", png[:-12], "damaged PNG: " + ends_early, True),
            ("half.png", png[:len(png) // 2], "damaged PNG: " + ends_early, False),
            ("checksum.png", bytes(flipped), "damaged PNG: IDAT: CRC error", False),
            ("lossless.jpg", rocket[:frame + 1] + b"\xc3" + rocket[frame + 2:],
             "unsupported JPEG: Unsupported JPEG process: SOF type 0xc3", False),
            ("deep.jpg", rocket[:frame + 4] + b"\x0c" + rocket[frame + 5:],
             "unsupported JPEG: Unsupported JPEG data precision 12", False),
            ("scans.jpg", scans,
             "unsupported JPEG: more than 100 scans, too much decoding work", False),
        ]
        for name, data, message, kept in cases:
            with self.subTest(name=name):
                path = self.write(name, data)
                run = self.run_letterbox(path, "-s", "16", "-o", self.out)
                self.assertEqual((run.returncode, run.stderr),
                                 (1, PROGRAM + path + ": " + message + "\n"))
                run = self.run_letterbox(path, "-s", "16", "--allow-damaged",
                                         "-o", self.out)
                self.assertEqual(run.returncode, 0 if kept else 1, run.stderr)
                if kept:
                    self.assertEqual(run.stderr, PROGRAM + "kept damaged " + path +
                                     ": " + ends_early + "\n")
                    self.assertTrue(self.manifest()["images"][0]["damaged"])

    def test_whole_file_is_not_damaged(self):
        self.write("rocket.jpg", self.rocket())
        run = self.letterbox_ok(self.path("rocket.jpg"), "-s", "32")
        self.assertEqual(run.stderr, "")
        self.assertFalse(self.manifest()["images"][0]["damaged"])


class Oversized(Photos):
    def bombs(self):
        png = self.write("wide.png", png_bytes(100000, 100000, 8, 2, [b""]))
        with open(os.path.join(PHOTOS, "rocket.jpg"), "rb") as f:
            jpeg = self.write("frame.jpg", patch_jpeg_frame(f.read(), 20000, 20000))
        tiff = self.write("wide.tif", tiff_header(100000, 100000))
        bmp = self.write("wide.bmp", bmp_header(100000, 100000))
        return [(png, "100000x100000"), (jpeg, "20000x20000"), (tiff, "100000x100000"),
                (bmp, "100000x100000")]

    def test_headers_above_the_limit_are_refused_without_their_memory(self):
        # Under a sanitizer the refusal and its speed are checked without a
        # limit.
        limited = not built_with_a_sanitizer(LETTERBOX)
        bombs = self.bombs()
        self.assertLess(os.path.getsize(bombs[0][0]), 200)
        for path, size in bombs:
            with self.subTest(path=path):
                start = time.monotonic()
                run = self.run_letterbox(path, "-s", "32", "-j", "1", "-o", self.out,
                                         limit=limited and 512 << 20)
                self.assertLess(time.monotonic() - start, 5)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr, PROGRAM + path + ": " + size +
                                 " is more pixels than the limit of 268435456\n")
        # Four at once on four threads: each refused from its header.
        copies = [shutil.copy(bombs[i % 2][0], self.path("bomb%d%s" % (
            i, os.path.splitext(bombs[i % 2][0])[1]))) for i in range(4)]
        run = self.run_letterbox(*copies, "-s", "32", "-j", "4", "-o", self.out,
                                 limit=limited and 1 << 30)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.count("is more pixels than the limit"), 4, run.stderr)

    def test_max_pixels_sets_the_limit(self):
        chelsea = os.path.join(PHOTOS, "chelsea.png")  # 451 x 300
        for limit, accepted in (("135300", True), ("135299", False)):
            with self.subTest(limit=limit):
                run = self.run_letterbox(chelsea, "-s", "32", "--max-pixels", limit,
                                         "-o", self.out)
                self.assertEqual(run.returncode, 0 if accepted else 1, run.stderr)
                if not accepted:
                    self.assertEqual(run.stderr, PROGRAM + chelsea +
                                     ": 451x300 is more pixels than the limit of 135299\n")
        run = self.run_letterbox(chelsea, "--max-pixels", "0")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--max-pixels must be a whole number from 1 to", run.stderr)

    def test_an_image_fitted_beyond_the_canvas_counts_against_the_limit(self):
        # chelsea (451 x 300, 135300 pixels) at -s 640: cropped, it is first
        # fitted to 962x640 (615680 pixels); letterboxed, to 640x426.
        chelsea = os.path.join(PHOTOS, "chelsea.png")
        for fit, limit, refused in (("crop", "615679", True), ("crop", "615680", False),
                                    ("letterbox", "200000", False)):
            with self.subTest(fit=fit, limit=limit):
                run = self.run_letterbox(chelsea, "--fit", fit, "--max-pixels", limit,
                                         "-o", self.out)
                self.assertEqual(run.returncode, 1 if refused else 0, run.stderr)
                if refused:
                    self.assertEqual(run.stderr, PROGRAM + chelsea + ": fitted to 962x640 "
                                     "before the crop, more pixels than the limit of 615679\n")


class Folders(Photos):
    def make_tree(self):
        """photos/ with images, a hidden file, a subfolder with a hidden
        folder, a text file, a dangling link and a link to a folder."""
        root = self.path("photos")
        chelsea = os.path.join(PHOTOS, "chelsea.png")
        for name in ("b.png", "A.PNG", ".hidden.png", "sub/c.png",
                     "sub/.secret/d.png", "sub/deeper/e.png"):
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            shutil.copy(chelsea, os.path.join(root, name))
        self.write("photos/notes.txt", b"not an image")
        os.symlink(self.path("missing.png"), os.path.join(root, "dangling.png"))
        os.symlink(os.path.join(root, "sub"), os.path.join(root, "link"))
        os.symlink(os.path.join(root, "b.png"), os.path.join(root, "to_b.png"))
        return root

    def images_and_passed_over(self, run):
        manifest = self.manifest()
        passed = [line[len(PROGRAM + "skipped "):] for line in run.stderr.splitlines()]
        return [m["file"] for m in manifest["images"]], passed

    def test_listing_with_and_without_recursion_and_hidden_files(self):
        root = self.make_tree()
        j = lambda *names: os.path.join(root, *names)
        dangling = j("dangling.png") + ": dangling symbolic link"
        link = j("link") + ": symbolic link to a folder (not followed)"
        notes = j("notes.txt") + ": not named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or .heif"
        hidden = lambda *names: j(*names) + ": hidden (--hidden includes it)"
        cases = [
            ([], [j("A.PNG"), j("b.png"), j("to_b.png")],
             [hidden(".hidden.png"), dangling, link, notes,
              j("sub") + ": folder (-r includes it)"]),
            (["-r"], [j("A.PNG"), j("b.png"), j("sub", "c.png"),
                      j("sub", "deeper", "e.png"), j("to_b.png")],
             [hidden(".hidden.png"), dangling, link, notes, hidden("sub", ".secret")]),
            (["--recursive", "--hidden"],
             [j(".hidden.png"), j("A.PNG"), j("b.png"), j("sub", ".secret", "d.png"),
              j("sub", "c.png"), j("sub", "deeper", "e.png"), j("to_b.png")],
             [dangling, link, notes]),
        ]
        for args, images, passed in cases:
            with self.subTest(args=args):
                run = self.letterbox_ok(root, "-s", "16", *args)
                self.assertEqual(self.images_and_passed_over(run), (images, passed))

    def test_every_photo_format_in_a_folder_is_letterboxed_by_its_content(self):
        root = self.path("formats")
        os.mkdir(root)
        y, x = numpy.mgrid[0:8, 0:12]
        image = Image.fromarray(numpy.stack([20 * x, 30 * y, 200 - 5 * x - 3 * y],
                                            axis=-1).astype(numpy.uint8))
        for name, params in (("a.webp", {"lossless": True}), ("b.TIF", {"format": "TIFF"}),
                             ("c.tiff", {"compression": "tiff_lzw"}), ("d.bmp", {}),
                             # a WebP named as a JPEG is read as what it is
                             ("e.jpg", {"format": "WEBP", "lossless": True})):
            image.save(os.path.join(root, name), **params)
        image.save(self.path("source.png"))
        for name, command in (("f.avif", ["avifenc", "-s", "9", "-l"]),
                              ("g.heic", ["heif-enc", "-L", "-o"])):
            target = os.path.join(root, name)
            args = [self.path("source.png"), target] if "avifenc" in command else \
                [target, self.path("source.png")]
            subprocess.run(command + args, check=True, capture_output=True)
        self.letterbox_ok(root, "-s", "12", "--dtype", "uint8", "--interleaved")
        manifest = self.manifest()
        self.assertEqual([os.path.basename(m["file"]) for m in manifest["images"]],
                         ["a.webp", "b.TIF", "c.tiff", "d.bmp", "e.jpg", "f.avif", "g.heic"])
        self.assertEqual(manifest["skipped"], [])
        tensor = numpy.load(self.out + ".npy")
        expected = numpy.asarray(image)
        for i in range(5):  # the lossless ones Pillow wrote
            with self.subTest(file=manifest["images"][i]["file"]):
                numpy.testing.assert_array_equal(tensor[i, 2:10], expected)

    def test_a_file_given_by_name_is_read_even_when_hidden(self):
        root = self.make_tree()
        run = self.letterbox_ok(os.path.join(root, ".hidden.png"), "-s", "16")
        self.assertEqual(run.stderr, "")

    def test_files_from_a_list_or_standard_input(self):
        root = self.make_tree()
        listed = [os.path.join(root, "sub", "c.png"), os.path.join(root, "b.png")]
        text = "\n".join(listed[:1] + [""] + listed[1:]) + "\n"
        list_file = self.write("list.txt", text.encode())
        given = os.path.join(root, "A.PNG")  # arguments come before the list
        for args, stdin, expected in ((["--files-from", list_file], None, listed),
                                      (["--files-from", "-"], text, listed),
                                      (["--files-from=-", given], text, [given] + listed)):
            with self.subTest(args=args):
                run = self.run_letterbox(*args, "-s", "16", "-o", self.out, stdin=stdin)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual([m["file"] for m in self.manifest()["images"]],
                                 expected)
        run = self.run_letterbox("--files-from", self.path("none.txt"), "-o", self.out)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, PROGRAM + self.path("none.txt") +
                         ": No such file or directory\n")


if __name__ == "__main__":
    unittest.main()
