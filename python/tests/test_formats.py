"""The photo reader's WebP, TIFF, BMP, AVIF and HEIC decoders from Python.
Fixtures are made here by Pillow (WebP, TIFF, BMP), libtiff's tiffcp,
avifenc and heif-enc, or byte by byte where those cannot (16-bit TIFF, BMP
bit fields), and each decode is held to its reference decoder's pixels:
Pillow's for WebP, TIFF and BMP, avifdec's and heif-convert's for AVIF and
HEIC. Skipped without numpy or Pillow (failed under CI)."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from requires import require  # noqa: E402  (this folder)
import heif_boxes  # noqa: E402  (this folder)

np, PIL_Image, PIL_ImageOps = require("numpy", "PIL.Image", "PIL.ImageOps")
import pixelprep as pp  # noqa: E402
from pixelprep import _inputs as inputs  # noqa: E402

ORIENTATION_TAG = 0x0112
PAD = (10, 200, 30)


def scale16(samples):
    """round(v * 255 / 65535), the reader's rule for 16-bit samples."""
    return ((samples.astype(np.int64) * 255 + 32767) // 65535).astype(np.uint8)


def composite(rgb, alpha, pad=PAD):
    """Straight alpha onto pad, rounded as the reader does."""
    rgb, alpha = rgb.astype(np.int64), alpha.astype(np.int64)[..., None]
    return ((rgb * alpha + np.array(pad) * (255 - alpha) + 127) // 255).astype(np.uint8)


def tiff16(samples, alpha=False):
    """An uncompressed little-endian TIFF of 16-bit samples (h, w, c): gray
    for one or two channels, RGB for three or four, the last one unassociated
    alpha when alpha is set."""
    height, width, channels = samples.shape
    data = samples.astype("<u2").tobytes()
    photometric = 2 if channels >= 3 else 1
    tags = [(256, width), (257, height), (258, None), (259, 1), (262, photometric),
            (273, None), (277, channels), (278, height), (279, len(data))]
    if alpha:
        tags.append((338, 2))
    ifd_bytes = 2 + 12 * len(tags) + 4
    bits_at = 8 + ifd_bytes
    data_at = bits_at + 2 * channels
    entries = b""
    for tag, value in tags:
        if tag == 258:  # bits per sample, one value per channel
            if channels <= 2:
                entries += struct.pack("<HHI2H", tag, 3, channels, 16, 16 if channels == 2 else 0)
            else:
                entries += struct.pack("<HHII", tag, 3, channels, bits_at)
        elif tag in (273, 279):
            entries += struct.pack("<HHII", tag, 4, 1, data_at if tag == 273 else value)
        else:
            entries += struct.pack("<HHIHH", tag, 3, 1, value, 0)
    return (b"II*\0" + struct.pack("<IH", 8, len(tags)) + entries + struct.pack("<I", 0) +
            struct.pack("<%dH" % channels, *[16] * channels) + data)


def bmp_bitfields(rgba):
    """A 32-bit BMP with a 124-byte header whose masks put blue, green, red
    and alpha in bytes 0 to 3, rows top down."""
    height, width, _ = rgba.shape
    pixels = rgba[..., [2, 1, 0, 3]].tobytes()
    info = struct.pack("<IiiHHIIiiII", 124, width, -height, 1, 32, 3, len(pixels), 2835, 2835,
                       0, 0)
    info += struct.pack("<4I", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    info += b"sRGB".ljust(124 - len(info), b"\0")
    offset = 14 + len(info)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pixels


def random_rgba(seed, height=19, width=23):
    rs = np.random.RandomState(seed)
    rgba = rs.randint(0, 256, (height, width, 4)).astype(np.uint8)
    rgba[..., 3] = rs.choice([0, 77, 128, 255], (height, width))
    return rgba


def tool(*command):
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        raise AssertionError(" ".join(command) + ": " + run.stderr + run.stdout)


def png_chunk(kind, payload):
    body = kind + payload
    return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body))


def png16(samples):
    """A 16-bit RGB PNG of samples (h, w, 3), rows unfiltered."""
    height, width, _ = samples.shape
    rows = b"".join(b"\0" + row.astype(">u2").tobytes() for row in samples)
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def png16_samples(path):
    """The samples (h, w, 3) of a non-interlaced 16-bit RGB PNG, its row
    filters undone: what another writer put there, before any scaling."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        payload = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
            assert (depth, colour, interlace) == (16, 2, 0)
        elif kind == b"IDAT":
            idat += payload
        at += 12 + length
    raw, step, stride = zlib.decompress(idat), 6, width * 6
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            p = a + b - c
            paeth = min((abs(p - a), 0, a), (abs(p - b), 1, b), (abs(p - c), 2, c))[2]
            row[i] = (row[i] + (0, a, b, (a + b) // 2, paeth)[kind]) & 0xFF
        rows.append(bytes(row))
        previous = row
    return np.frombuffer(b"".join(rows), ">u2").reshape(height, width, 3).astype(np.int64)


class Formats(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pixelprep_formats_")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def save(self, name, image, **params):
        image.save(self.path(name), **params)
        return self.path(name)

    def assert_rgb(self, path, expected_rgb, **options):
        np.testing.assert_array_equal(pp.read_image(path, **options)[..., ::-1], expected_rgb)

    def assert_like_pillow(self, path, reference=None):
        """Alpha dropped and padded as Pillow's decoding of path (or of the
        reference decoder's PNG) gives them."""
        reference = np.asarray(PIL_Image.open(reference or path).convert("RGBA"))
        self.assert_rgb(path, reference[..., :3])
        self.assert_rgb(path, composite(reference[..., :3], reference[..., 3]), alpha="pad",
                        pad=PAD)


class Pixels(Formats):
    def test_webp_lossy_lossless_and_alpha_match_pillow(self):
        image = PIL_Image.fromarray(random_rgba(1), "RGBA")
        cases = [("lossy", image.convert("RGB"), {"quality": 80}),
                 ("lossy_alpha", image, {"quality": 70}),
                 ("lossless", image.convert("RGB"), {"lossless": True}),
                 ("lossless_alpha", image, {"lossless": True, "exact": True})]
        for name, source, params in cases:
            with self.subTest(name=name):
                self.assert_like_pillow(self.save(name + ".webp", source, **params))

    def test_eight_bit_tiffs_in_every_layout_and_compression_match_pillow(self):
        image = PIL_Image.fromarray(random_rgba(2), "RGBA")
        layouts = {"strips": [], "rows": ["-r", "16"], "tiles": ["-t", "-w", "16", "-l", "16"],
                   "planes": ["-p", "separate"]}
        for mode in ("L", "LA", "RGB", "RGBA"):
            source = self.save(mode + ".tif", image.convert(mode))
            for compression in ("none", "lzw", "zip", "packbits", "jpeg"):
                for layout, arguments in layouts.items():
                    # JPEG in TIFF has no alpha; Pillow decodes no planes of
                    # JPEG or of gray with alpha.
                    if compression == "jpeg" and (mode in ("LA", "RGBA") or layout == "planes"):
                        continue
                    if layout == "planes" and mode == "LA":
                        continue
                    with self.subTest(mode=mode, compression=compression, layout=layout):
                        path = self.path("t.tif")
                        tool("tiffcp", "-c", compression, *arguments, source, path)
                        self.assert_like_pillow(path)

    def test_sixteen_bit_tiffs_are_scaled_to_the_nearest_level(self):
        rs = np.random.RandomState(3)
        for channels in (1, 2, 3, 4):
            samples = rs.randint(0, 65536, (13, 17, channels))
            samples[0, :4, 0] = [0, 128, 32895, 65535]  # the edges of the rounding
            scaled = scale16(samples)
            alpha = channels in (2, 4)
            colour = scaled[..., :3] if channels >= 3 else scaled[..., :1].repeat(3, -1)
            plain = self.write("deep.tif", tiff16(samples, alpha))
            for compression in ("none", "lzw", "zip"):
                with self.subTest(channels=channels, compression=compression):
                    path = self.path("deep_%s.tif" % compression)
                    tool("tiffcp", "-c", compression, plain, path)
                    self.assert_rgb(path, colour)
                    if alpha:
                        self.assert_rgb(path, composite(colour, scaled[..., -1]), alpha="pad",
                                        pad=PAD)

    def test_bmp_24_and_32_bits_and_alpha_bit_fields_match_pillow(self):
        rgba = random_rgba(4)
        image = PIL_Image.fromarray(rgba, "RGBA")
        cases = [("rgb24.bmp", self.save("rgb24.bmp", image.convert("RGB"))),
                 # Pillow's 32-bit BMP keeps alpha in the byte readers ignore.
                 ("rgbx32.bmp", self.save("rgbx32.bmp", image)),
                 ("bitfields.bmp", self.write("bitfields.bmp", bmp_bitfields(rgba)))]
        for name, path in cases:
            with self.subTest(name=name):
                self.assert_like_pillow(path)
        self.assertEqual(PIL_Image.open(cases[2][1]).mode, "RGBA")

    def test_avif_at_8_10_and_12_bits_and_with_alpha_match_avifdec(self):
        rgba = random_rgba(5, 24, 32)
        source = self.save("source.png", PIL_Image.fromarray(rgba[..., :3]))
        with_alpha = self.save("alpha.png", PIL_Image.fromarray(rgba, "RGBA"))
        for bits, png, pad in ((8, source, False), (10, source, False), (12, source, False),
                               (8, with_alpha, True), (10, with_alpha, True)):
            with self.subTest(bits=bits, alpha=pad):
                path = self.path("a.avif")
                tool("avifenc", "-s", "9", "-d", str(bits), png, path)
                # 16-bit output where the file is deeper: the reader scales
                # it as it scales a 16-bit PNG's.
                reference = self.path("reference.png")
                tool("avifdec", "-d", "16" if bits > 8 else "8", path, reference)
                np.testing.assert_array_equal(pp.read_image(path), pp.read_image(reference))
                if pad:
                    np.testing.assert_array_equal(
                        pp.read_image(path, alpha="pad", pad=PAD),
                        pp.read_image(reference, alpha="pad", pad=PAD))

    def test_heic_at_8_10_and_12_bits_and_with_alpha_match_heif_convert(self):
        rgba = random_rgba(6, 24, 32)
        deep = self.write("deep.png", png16(np.random.RandomState(6).randint(0, 65536, (24, 32, 3))))
        cases = [(8, self.save("source.png", PIL_Image.fromarray(rgba[..., :3]))),
                 (8, self.save("alpha.png", PIL_Image.fromarray(rgba, "RGBA"))),
                 (10, deep), (12, deep)]
        for bits, source in cases:
            with self.subTest(bits=bits, source=os.path.basename(source)):
                path = self.path("h.heic")
                tool("heif-enc", "-b", str(bits), "-o", path, source)
                reference = self.path("reference.png")
                tool("heif-convert", path, reference)
                if bits == 8:
                    self.assert_like_pillow(path, reference)
                    continue
                # heif-convert puts the samples in a 16-bit PNG's top bits;
                # the reader scales them from their own depth.
                native = png16_samples(reference) >> (16 - bits)
                top = (1 << bits) - 1
                self.assert_rgb(path, ((native * 255 + top // 2) // top).astype(np.uint8))


def iso_orientation(stored, angle, mirror):
    """stored turned angle quarter turns anticlockwise, then mirrored (0:
    top and bottom exchanged, 1: left and right, None: not)."""
    turned = np.rot90(stored, angle)
    return turned if mirror is None else np.flipud(turned) if mirror == 0 else np.fliplr(turned)


class Orientation(Formats):
    def stored(self):
        y, x = np.mgrid[0:4, 0:6]
        return PIL_Image.fromarray(np.stack([40 * x, 60 * y, 255 - 10 * (x + 6 * y)],
                                            axis=-1).astype(np.uint8))

    def test_tiff_tag_and_webp_exif_turn_as_pillow_exif_transpose(self):
        exif = PIL_Image.Exif()
        for name, params in (("o.tif", lambda n: {"tiffinfo": {ORIENTATION_TAG: n}}),
                             ("o.webp", lambda n: {"lossless": True, "exif": exif.tobytes()})):
            for orientation in range(1, 9):
                exif[ORIENTATION_TAG] = orientation
                with self.subTest(name=name, orientation=orientation):
                    path = self.save(name, self.stored(), **params(orientation))
                    # Pillow's TIFF decoding turns some orientations itself:
                    # the rule is applied to the stored pixels instead.
                    stored = self.stored()
                    stored.getexif()[ORIENTATION_TAG] = orientation
                    upright = PIL_ImageOps.exif_transpose(stored)
                    image, info = pp.read_image_with_info(path)
                    np.testing.assert_array_equal(image[..., ::-1], np.asarray(upright))
                    self.assertEqual((info.orientation, info.stored), (orientation, (6, 4)))
                    self.assert_rgb(path, np.asarray(self.stored()), ignore_orientation=True)

    def test_avif_rotation_and_mirror_are_its_orientation(self):
        source = self.save("source.png", self.stored())
        for angle, mirror, orientation in ((1, None, 8), (2, None, 3), (3, None, 6), (0, 0, 4),
                                           (0, 1, 2), (1, 0, 5), (1, 1, 7), (3, 0, 7)):
            with self.subTest(angle=angle, mirror=mirror):
                path = self.path("o.avif")
                flags = ["--irot", str(angle)] + ([] if mirror is None else ["--imir", str(mirror)])
                tool("avifenc", "-s", "9", "-l", *flags, source, path)
                stored = pp.read_image(path, ignore_orientation=True)
                image, info = pp.read_image_with_info(path)
                self.assertEqual((info.orientation, info.stored), (orientation, (6, 4)))
                np.testing.assert_array_equal(image, iso_orientation(stored, angle, mirror))


    def test_heic_rotation_and_mirror_are_its_orientation_turned_as_every_format_turns(self):
        # heif-enc writes neither property: they are added to its file.
        plain = self.path("plain.heic")
        source = self.save("source.png", self.stored())
        tool("heif-enc", "-L", "-p", "chroma=444", "-o", plain, source)
        with open(plain, "rb") as f:
            encoded = f.read()
        stored = pp.read_image(plain)
        # (the primary item's properties in their order, the orientation):
        # each of the eight, others that amount to them, a mirror first.
        cases = (([], 1), ([("imir", 1)], 2), ([("irot", 2)], 3), ([("imir", 0)], 4),
                 ([("irot", 1), ("imir", 0)], 5), ([("irot", 3)], 6),
                 ([("irot", 1), ("imir", 1)], 7), ([("irot", 1)], 8), ([("irot", 0)], 1),
                 ([("irot", 2), ("imir", 1)], 4), ([("irot", 3), ("imir", 0)], 7),
                 ([("imir", 0), ("irot", 1)], 7), ([("imir", 1), ("irot", 1)], 5))
        for transforms, orientation in cases:
            with self.subTest(transforms=transforms):
                path = self.write("o.heic", heif_boxes.with_transforms(encoded, transforms))
                # libheif turns the pixels: as the reader turns a TIFF of
                # the stored ones whose tag asks for the same.
                tagged = self.save("o.tif", PIL_Image.fromarray(stored[..., ::-1]),
                                   tiffinfo={ORIENTATION_TAG: orientation})
                image, info = pp.read_image_with_info(path)
                self.assertEqual((info.orientation, info.stored), (orientation, (6, 4)))
                np.testing.assert_array_equal(image, pp.read_image(tagged))
                image, info = pp.read_image_with_info(path, ignore_orientation=True)
                self.assertEqual((info.orientation, info.stored), (1, (6, 4)))
                np.testing.assert_array_equal(image, stored)


class Listing(Formats):
    NAMES = ("a.png", "b.JPG", "c.jpeg", "d.webp", "e.TIF", "f.tiff", "g.bmp", "h.avif",
             "i.HEIC", "j.heif", "k.gif", "l.tif.gz", "m.avifs", "webp", "n.jp2")

    @unittest.skipUnless(os.environ.get("LETTERBOX"), "the program is not built")
    def test_the_dask_jobs_listing_is_the_programs(self):
        folder = self.path("photos")
        os.mkdir(folder)
        for name in self.NAMES:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"x")
        loop = os.path.join(folder, "loop.png")
        os.symlink("loop.png", loop)
        files, passed_over = inputs.expand_inputs([folder])
        self.assertIn((loop, "symbolic link loop"), passed_over)
        run = subprocess.run([os.environ["LETTERBOX"], "-s", "8", "-o", self.path("out"), folder],
                             capture_output=True, text=True)
        prefix = "pixelprep-letterbox: skipped "
        refused = sorted(line[len(prefix):] for line in run.stderr.splitlines()
                         if line.startswith(prefix))
        self.assertEqual(refused, sorted([f"{path}: {reason}" for path, reason in passed_over] +
                                         [f"{path}: not a PNG, JPEG, WebP, TIFF, BMP, AVIF or "
                                          "HEIC file" for path in files]))
        self.assertEqual([os.path.basename(path) for path in files], sorted(self.NAMES[:10]))


class Refusals(Formats):
    def fixtures(self):
        """One small photo of each format: name to path."""
        image = PIL_Image.fromarray(random_rgba(7, 16, 24)[..., :3])
        png = self.save("source.png", image)
        paths = {name: self.save(name, image, **params) for name, params in (
            ("lossy.webp", {"quality": 80}), ("lossless.webp", {"lossless": True}),
            ("plain.tif", {}), ("lzw.tif", {"compression": "tiff_lzw"}), ("rgb.bmp", {}))}
        for name, command in (("a.avif", ["avifenc", "-s", "9"]), ("h.heic", ["heif-enc", "-o"])):
            paths[name] = self.path(name)
            tool(*command, *([png, paths[name]] if name.endswith("avif") else [paths[name], png]))
        return paths

    def assert_refused(self, path, reason, **options):
        with self.assertRaises(pp.ImageReadError) as caught:
            pp.read_image(path, **options)
        message = str(caught.exception)
        self.assertTrue(message.startswith(path + ": " + reason), message)
        self.assertNotIn("\n", message)

    def test_cut_and_broken_files_are_refused_and_named(self):
        kinds = {"webp": "damaged WebP: ", "tif": "damaged TIFF: ", "bmp": "damaged BMP: ",
                 "avif": "damaged AVIF: ", "heic": "damaged HEIC: "}
        for name, path in self.fixtures().items():
            with open(path, "rb") as f:
                data = f.read()
            reason = kinds[name.rsplit(".", 1)[1]]
            variants = {"half": data[:len(data) // 2], "short": data[:-10]}
            if name == "lzw.tif":  # a code the table does not hold yet
                at = data.index(b"\x80", 8)
                variants["codes"] = data[:at] + b"\xff" * 8 + data[at + 8:]
            if name.endswith(".webp"):
                variants["chunk"] = data[:12] + b"XXXX" + data[16:]
            for variant, damaged in variants.items():
                with self.subTest(name=name, variant=variant):
                    self.assert_refused(self.write("bad_" + name, damaged), reason)
                    self.assert_refused(self.path("bad_" + name), reason, allow_damaged=True)

    def test_other_files_and_bmps_the_reader_lacks_support_for(self):
        gray_bmp = self.save("gray.bmp", PIL_Image.new("L", (5, 3)))
        cases = [(self.write("sound.wav", b"RIFF\x24\0\0\0WAVEfmt " + bytes(28)),
                  "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file"),
                 (self.write("empty.tif", b""), "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC"),
                 (gray_bmp, "unsupported BMP: 8-bit pixels")]
        for path, reason in cases:
            with self.subTest(path=os.path.basename(path)):
                self.assert_refused(path, reason)

    def test_max_pixels_is_checked_from_each_header(self):
        for name, path in self.fixtures().items():
            with self.subTest(name=name):
                self.assertEqual(pp.read_image(path, max_pixels=24 * 16).shape, (16, 24, 3))
                self.assert_refused(path, "24x16 is more pixels than the limit of 383",
                                    max_pixels=24 * 16 - 1)


class FromMemory(Refusals):
    def test_bytes_give_what_the_file_gives(self):
        paths = dict(self.fixtures(), jpeg=os.path.join(HERE, "..", "..", "testdata", "photos",
                                                        "rocket.jpg"))
        orientation = self.save("o.tif", PIL_Image.new("RGB", (5, 3)), tiffinfo={ORIENTATION_TAG: 6})
        paths["turned"] = orientation
        for name, path in paths.items():
            with open(path, "rb") as f:
                data = f.read()
            for options in ({}, {"ignore_orientation": True}, {"alpha": "pad", "pad": 7}):
                with self.subTest(name=name, options=options):
                    image, info = pp.read_image_with_info(path, **options)
                    for form in (data, bytearray(data), memoryview(data),
                                 np.frombuffer(data, np.uint8)):
                        got, got_info = pp.decode_image_with_info(form, **options)
                        np.testing.assert_array_equal(got, image)
                        self.assertEqual(got_info, info)
        with open(orientation, "rb") as f:
            self.assertEqual(pp.decode_image_with_info(f.read())[1].orientation, 6)

    def test_refusals_are_read_images_named_as_asked(self):
        for name, path in self.fixtures().items():
            with open(path, "rb") as f:
                data = f.read()
            for cut, options in ((data[:len(data) // 2], {}), (data, {"max_pixels": 100})):
                with self.subTest(name=name, options=options):
                    bad = self.write("bad_" + name, cut)
                    with self.assertRaises(pp.ImageReadError) as from_file:
                        pp.read_image(bad, **options)
                    with self.assertRaises(pp.ImageReadError) as from_memory:
                        pp.decode_image(cut, name="shard-00001.tar/3." + name, **options)
                    self.assertEqual(str(from_memory.exception),
                                     str(from_file.exception).replace(
                                         bad, "shard-00001.tar/3." + name))
        with self.assertRaises(pp.ImageReadError) as unnamed:
            pp.decode_image(b"GIF89a")
        self.assertEqual(str(unnamed.exception),
                         "image data: not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file")

    def test_paths_and_other_objects_are_not_bytes(self):
        for data, error in ((self.path("a.png"), TypeError), (PIL_Image.new("RGB", (1, 1)), TypeError),
                            (np.zeros((4, 4), np.uint8)[:, ::2], ValueError)):
            with self.subTest(data=type(data).__name__):
                with self.assertRaises(error):
                    pp.decode_image(data)
        with self.assertRaisesRegex(ValueError, "NUL"):
            pp.decode_image(b"x", name="a\0b")


if __name__ == "__main__":
    unittest.main()
