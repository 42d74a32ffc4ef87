"""pixelprep-letterbox --webdataset: tar shards of samples, read back with
Python's tarfile and held to the .npy set of the same images.

Run by ctest with LETTERBOX (the program) and PHOTOS (testdata/photos) set.
"""
import xxhash
import io
import json
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import numpy

LETTERBOX = os.environ.get("LETTERBOX", "pixelprep-letterbox")
PHOTOS = os.environ.get("PHOTOS", "testdata/photos")
PHOTO_NAMES = ["chelsea.png", "coffee.png", "rocket.jpg"]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class WebDataset(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="letterbox_webdataset_")
        self.addCleanup(shutil.rmtree, self.dir)
        # Three photos with an empty file among them: it is skipped and takes
        # no key.
        self.inputs = [os.path.join(PHOTOS, PHOTO_NAMES[0]), os.path.join(self.dir, "empty.png"),
                       *(os.path.join(PHOTOS, n) for n in PHOTO_NAMES[1:])]
        open(self.inputs[1], "wb").close()

    def letterbox(self, output, *args):
        run = subprocess.run([LETTERBOX, "-q", "-s", "24", "-o", os.path.join(self.dir, output),
                              *args, *self.inputs], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stderr)  # the empty file skipped
        self.assertIn("skipped " + self.inputs[1], run.stderr)
        with open(os.path.join(self.dir, output + ".json"), "rb") as f:
            return json.load(f)

    def samples(self, manifest):
        """Every (member, bytes) of the manifest's shards, in order, after
        checking each shard's size and digest."""
        members = []
        for shard in manifest["shards"]:
            path = os.path.join(self.dir, shard["file"])
            data = read_bytes(path)
            self.assertEqual((len(data), xxhash.xxh3_128_hexdigest(data)),
                             (shard["bytes"], shard["hash"]))
            with tarfile.open(path) as tar:
                for member in tar.getmembers():
                    self.assertEqual((member.type, member.mode, member.uid, member.gid,
                                      member.mtime), (tarfile.REGTYPE, 0o644, 0, 0, 0))
                    members.append((shard["file"], member.name,
                                    tar.extractfile(member).read()))
            self.assertEqual(len(members) % 2, 0)
        return members

    def test_samples_are_the_items_and_entries_of_the_npy_set(self):
        cases = [  # (--dtype, --shard-size or None, shard files)
            ("float32", "2", ["wds-00000.tar", "wds-00001.tar"]),
            ("float16", "1", ["wds-00000.tar", "wds-00001.tar", "wds-00002.tar"]),
            ("uint8", None, ["wds-00000.tar"]),
        ]
        for dtype, shard_size, files in cases:
            with self.subTest(dtype=dtype, shard_size=shard_size):
                sizes = ["--shard-size", shard_size] if shard_size else []
                plain = self.letterbox("plain", "--dtype", dtype)
                tensor = numpy.load(os.path.join(self.dir, "plain.npy"))
                manifest = self.letterbox("wds", "--dtype", dtype, "--webdataset", *sizes)
                self.assertEqual(manifest["format"], "webdataset")
                self.assertEqual([s["file"] for s in manifest["shards"]], files)
                self.assertEqual(manifest["shard_size"], int(shard_size) if shard_size else None)
                self.assertNotIn("tensor_data_offset", manifest)
                self.assertEqual(manifest["shape"], plain["shape"])
                members = self.samples(manifest)
                self.assertEqual(len(members), 2 * len(plain["images"]))
                for i, (entry, ours) in enumerate(zip(manifest["images"], plain["images"])):
                    key = "%08d" % i
                    (npy_shard, npy_name, npy), (json_shard, json_name, text) = \
                        members[2 * i:2 * i + 2]
                    self.assertEqual((npy_name, json_name), (key + ".npy", key + ".json"))
                    self.assertEqual(npy_shard, json_shard)
                    self.assertEqual(npy_shard, manifest["shards"][entry["shard"]]["file"])
                    # The manifest maps the key to its file and place.
                    self.assertEqual(entry["key"], key)
                    self.assertEqual(entry["file"], ours["file"])
                    self.assertEqual(json.loads(text), entry)
                    # The sample is the item alone, as numpy.save writes it.
                    item = numpy.load(io.BytesIO(npy))
                    self.assertEqual(item.tobytes(), tensor[i].tobytes())
                    saved = io.BytesIO()
                    numpy.save(saved, tensor[i])
                    self.assertEqual(npy, saved.getvalue())
                    self.assertEqual(xxhash.xxh3_128_hexdigest(item.tobytes()),
                                     ours["hash"])
                    place = ("shard", "index", "key")
                    self.assertEqual({k: v for k, v in entry.items() if k not in place},
                                     {k: v for k, v in ours.items() if k not in place})

    def test_the_same_images_give_the_same_shards_and_too_many_are_refused(self):
        first = self.letterbox("a", "--webdataset", "--shard-size", "2")
        again = self.letterbox("b", "--webdataset", "--shard-size", "2", "-j", "1")
        for one, other in zip(first["shards"], again["shards"]):
            self.assertEqual(read_bytes(os.path.join(self.dir, one["file"])),
                             read_bytes(os.path.join(self.dir, other["file"])))
        many = os.path.join(self.dir, "many")
        os.mkdir(many)
        for i in range(4095):
            open(os.path.join(many, "%04d.png" % i), "wb").close()
        run = subprocess.run([LETTERBOX, "--webdataset", "--shard-size", "1", "-o",
                              os.path.join(self.dir, "big"), many], capture_output=True, text=True)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertEqual(run.stderr, "pixelprep-letterbox: 4095 images in shards of 1 make 4095 "
                                     "shards, more than a run can hold open (4094); choose a "
                                     "larger --shard-size\n")


if __name__ == "__main__":
    unittest.main()
