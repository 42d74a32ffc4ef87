"""pixelprep-letterbox against the ways a run can lose, forge or leak data:
an output that is an input, planted temporary names, stops, runs at once on
one output and what killed runs left, failures between the outputs, file names that are not UTF-8, full disks, and the CPUs the
process may use.

Run by ctest with LETTERBOX (the program) and PHOTOS (testdata/photos) set.
"""
import json
import os
import random
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

import options_test  # the manifest's digests

LETTERBOX = os.environ.get("LETTERBOX", "pixelprep-letterbox")
PHOTOS = os.environ.get("PHOTOS", "testdata/photos")
PROGRAM = "pixelprep-letterbox: "


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_manifest(path):
    """The manifest as json.load gives it; it must be UTF-8 JSON."""
    with open(path, "rb") as f:
        return json.load(f)


def noisy_png(width, height, seed):
    """An RGB PNG of random pixels: slow to decode, so a run takes a while."""
    rows = random.Random(seed).randbytes(3 * width * height)
    stride = 3 * width
    raw = b"".join(b"\x00" + rows[y * stride:(y + 1) * stride] for y in range(height))

    def chunk(kind, payload):
        body = kind + payload
        return (struct.pack(">I", len(payload)) + body +
                struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


class LetterboxSafety(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="letterbox_safety_")
        self.addCleanup(shutil.rmtree, self.dir)
        self.out = os.path.join(self.dir, "out")

    def run_letterbox(self, *args, **kwargs):
        return subprocess.run([LETTERBOX, *args], capture_output=True, text=True,
                              errors="surrogateescape", **kwargs)

    def photo(self, name):
        return os.path.join(PHOTOS, name)

    def folder(self, names, name="photos"):
        """A folder holding copies of the named photographs."""
        path = os.path.join(self.dir, name)
        os.mkdir(path)
        for n in names:
            shutil.copy(self.photo(n), path)
        return path

    def names(self, path=None):
        return sorted(os.listdir(path or self.dir))

    def check_set(self, manifest_path):
        """A reader's check: the files beside the manifest are the ones it
        describes, by size and digest of each item and of the preview.
        Returns the manifest."""
        manifest = read_manifest(manifest_path)
        folder = os.path.dirname(manifest_path)
        tensor = read_bytes(os.path.join(folder, manifest["tensor"]))
        self.assertEqual(len(tensor), manifest["tensor_bytes"])
        start = manifest["tensor_data_offset"]
        item = (len(tensor) - start) // manifest["shape"][0]
        for i, image in enumerate(manifest["images"]):
            data = tensor[start + i * item:start + (i + 1) * item]
            self.assertEqual(options_test.digest_of(manifest, data), image["hash"], i)
        if manifest["preview"]:
            data = read_bytes(os.path.join(folder, manifest["preview"]))
            self.assertEqual(len(data), manifest["preview_bytes"])
            self.assertEqual(options_test.digest_of(manifest, data), manifest["preview_hash"])
        return manifest

    def test_refuses_an_output_that_is_an_input(self):
        photo = os.path.join(self.dir, "photo.png")
        shutil.copy(self.photo("chelsea.png"), photo)
        os.symlink(photo, os.path.join(self.dir, "link.png"))
        os.link(photo, os.path.join(self.dir, "hard.png"))
        folder = self.folder(["coffee.png", "rocket.jpg"])
        with open(os.path.join(self.dir, "list.json"), "w") as f:
            f.write("photo.png\n")
        cases = [  # (inputs, output, the output and input the message names)
            (["photo.png"], "photo", "photo.png", "photo.png"),
            (["link.png"], "photo", "photo.png", "link.png"),
            (["photo.png"], "hard", "hard.png", "photo.png"),
            (["photos"], "photos/coffee", "photos/coffee.png", "photos/coffee.png"),
            ([self.photo("rocket.jpg"), "photo.png"], "photo", "photo.png", "photo.png"),
            (["--files-from", "list.json"], "list", "list.json", "list.json"),
        ]
        before = {n: read_bytes(os.path.join(self.dir, n))
                  for n in ["photo.png", "list.json", os.path.join("photos", "coffee.png")]}
        listing = (self.names(), self.names(folder))
        for inputs, output, clash_output, clash_input in cases:
            with self.subTest(inputs=inputs, output=output):
                run = self.run_letterbox(*inputs, "-o", output, "-s", "64", cwd=self.dir)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertEqual(run.stderr, PROGRAM + "the output " + clash_output +
                                 " is the input " + clash_input +
                                 "; nothing done (choose another --output)\n")
                for name, data in before.items():
                    self.assertEqual(read_bytes(os.path.join(self.dir, name)), data, name)
                self.assertEqual((self.names(), self.names(folder)), listing)

    def test_inputs_that_are_not_regular_files_are_skipped_without_waiting(self):
        # Named one by one: a folder's listing passes over them already.
        fifo = os.path.join(self.dir, "fifo.png")
        os.mkfifo(fifo)
        photo = self.photo("chelsea.png")
        for other in [fifo, "/dev/zero"]:
            with self.subTest(other=other):
                run = self.run_letterbox(photo, other, "-s", "32", "-o", self.out,
                                         timeout=30)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(PROGRAM + "skipped " + other + ": not a regular file\n", run.stderr)
                self.assertEqual(len(read_manifest(self.out + ".json")["images"]), 1)

    def run_with_planted_names(self, umask, *args):
        """Runs the program with symlinks to a victim file planted at every
        name the temporaries could have if they were named after the process
        id, which the child knows before it runs the program. Returns the exit
        status."""
        victim = os.path.join(self.dir, "victim")
        pid = os.fork()
        if pid == 0:
            try:
                for ext in ("npy", "json", "png"):
                    os.symlink(victim, "%s.%s.part%d" % (self.out, ext, os.getpid()))
                os.umask(umask)
                null = os.open(os.devnull, os.O_WRONLY)
                os.dup2(null, 1)
                os.dup2(null, 2)
                os.execv(LETTERBOX, [LETTERBOX, *args, "-o", self.out])
            finally:
                os._exit(127)
        return os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])

    def test_planted_names_are_never_followed_and_outputs_get_usual_permissions(self):
        victim = os.path.join(self.dir, "victim")
        cases = [  # (umask, inputs, the outputs written)
            (0o022, [self.photo("chelsea.png")], ["out.json", "out.npy", "out.png"]),
            (0o077, [self.photo("chelsea.png"), self.photo("coffee.png")],
             ["out.json", "out.npy"]),
            (0o000, [self.photo("rocket.jpg")], ["out.json", "out.npy", "out.png"]),
        ]
        for umask, inputs, written in cases:
            with self.subTest(umask=oct(umask), inputs=len(inputs)):
                for name in os.listdir(self.dir):
                    os.remove(os.path.join(self.dir, name))
                with open(victim, "w") as f:
                    f.write("precious")
                # A symlink at the output's own name is replaced, not followed.
                os.symlink(victim, self.out + ".npy")
                status = self.run_with_planted_names(umask, *inputs, "-s", "32")
                self.assertEqual(status, 0)
                self.assertEqual(read_bytes(victim), b"precious")
                for name in written:
                    st = os.lstat(os.path.join(self.dir, name))
                    self.assertTrue(stat.S_ISREG(st.st_mode), name)
                    self.assertEqual(stat.S_IMODE(st.st_mode), 0o666 & ~umask, name)
                self.check_set(self.out + ".json")
                # Only the planted links and the victim besides the outputs.
                leftovers = [n for n in self.names() if n not in written]
                self.assertEqual(len(leftovers), 4, leftovers)
                self.assertTrue(all(n == "victim" or ".part" in n for n in leftovers),
                                leftovers)

    def slow_folder(self, count):
        """A folder of count hard links to one large noisy PNG."""
        folder = os.path.join(self.dir, "slow")
        os.mkdir(folder)
        first = os.path.join(folder, "noise000.png")
        with open(first, "wb") as f:
            f.write(noisy_png(1600, 1200, seed=1))
        for i in range(1, count):
            os.link(first, os.path.join(folder, "noise%03d.png" % i))
        return folder

    def start_and_wait_until_writing(self, folder, preexec_fn=None, extra=()):
        """Starts a long run (with the options extra) and returns once it
        has a file open in the working folder, its output or an input."""
        process = subprocess.Popen([LETTERBOX, folder, "-s", "256", "-j", "1",
                                    "-o", self.out, *extra], preexec_fn=preexec_fn,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        fds = "/proc/%d/fd" % process.pid
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            try:
                targets = [os.readlink(os.path.join(fds, fd)) for fd in os.listdir(fds)]
            except OSError:
                targets = []
            if any(t.startswith(self.dir) for t in targets):
                time.sleep(0.1)  # into the run
                return process
            if process.poll() is not None:
                break
            time.sleep(0.005)
        self.fail("the run never started writing")

    def test_stop_signals_remove_every_temporary(self):
        folder = self.slow_folder(40)
        for sig, status in [(signal.SIGINT, 130), (signal.SIGTERM, 143),
                            (signal.SIGHUP, 129), (signal.SIGKILL, -signal.SIGKILL)]:
            with self.subTest(signal=sig.name):
                process = self.start_and_wait_until_writing(folder)
                process.send_signal(sig)
                _, stderr = process.communicate(timeout=30)
                self.assertEqual(process.returncode, status, stderr)
                if sig != signal.SIGKILL:
                    self.assertEqual(stderr.decode(), PROGRAM + "stopped by " + sig.name +
                                     "; earlier outputs left as they were\n")
                self.assertEqual(self.names(), ["slow"])
        # Started ignoring SIGHUP (as under nohup), the run keeps ignoring it.
        process = self.start_and_wait_until_writing(
            folder, preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        process.send_signal(signal.SIGHUP)
        _, stderr = process.communicate(timeout=60)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(self.names(), ["out.json", "out.npy", "slow"])

    def test_a_stopped_or_killed_webdataset_run_leaves_the_earlier_shards(self):
        folder = self.slow_folder(40)
        shards = ["--webdataset", "--shard-size", "15"]
        earlier = self.run_letterbox(folder, "-s", "16", "-q", "-o", self.out, *shards)
        self.assertEqual(earlier.returncode, 0, earlier.stderr)
        outputs = ["out-00000.tar", "out-00001.tar", "out-00002.tar", "out.json"]
        before = {n: read_bytes(os.path.join(self.dir, n)) for n in outputs}
        for sig in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                process = self.start_and_wait_until_writing(folder, extra=shards)
                process.send_signal(sig)
                process.communicate(timeout=30)
                self.assertEqual({n: read_bytes(os.path.join(self.dir, n)) for n in outputs},
                                 before)
                self.assertEqual([n for n in self.names() if not n.startswith(".")],
                                 sorted(outputs + ["slow"]))
        # The next run puts its own set in place and leaves nothing else.
        run = self.run_letterbox(folder, "-s", "24", "-q", "-o", self.out, *shards)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.names(), sorted(outputs + ["slow"]))
        self.assertEqual(read_manifest(self.out + ".json")["shape"], [40, 3, 24, 24])

    def test_a_stop_during_the_commit_says_the_new_set_is_in_place(self):
        # Shards of one image each: putting hundreds in place takes a while,
        # and a stop sent once the first new shard is at its name falls in
        # the commit, which holds it back until the set is in place.
        folder = os.path.join(self.dir, "many")
        os.mkdir(folder)
        for i in range(400):
            with open(os.path.join(folder, "%03d.png" % i), "wb") as f:
                f.write(noisy_png(4, 4, i))
        args = [folder, "--shard-size", "1", "-q", "-o", self.out]
        earlier = self.run_letterbox(*args, "-s", "4")
        self.assertEqual(earlier.returncode, 0, earlier.stderr)
        first_shard = self.out + "-00000.npy"
        for _ in range(20):
            earlier_inode = os.stat(first_shard).st_ino
            process = subprocess.Popen([LETTERBOX, *args, "-s", "8"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            while process.poll() is None and os.stat(first_shard).st_ino == earlier_inode:
                pass
            process.send_signal(signal.SIGTERM)
            _, stderr = process.communicate(timeout=60)
            if process.returncode == 0:
                continue  # the run had ended: once more
            self.assertEqual((process.returncode, stderr.decode()),
                             (143, PROGRAM + "stopped by SIGTERM; the new outputs were "
                                             "already in place\n"))
            self.assertEqual(read_manifest(self.out + ".json")["shape"], [400, 3, 8, 8])
            return
        self.fail("no stop fell in the commit")

    def test_one_run_at_a_time_holds_an_output(self):
        folder = self.slow_folder(40)
        process = self.start_and_wait_until_writing(folder)
        try:
            photos = [self.photo("chelsea.png"), self.photo("coffee.png")]
            # The same output, also named by its folder's other spelling.
            for output in [self.out, self.out + ".npy", os.path.join(folder, "..", "out")]:
                with self.subTest(output=output):
                    run = self.run_letterbox(*photos, "-s", "16", "-o", output)
                    self.assertEqual((run.returncode, run.stderr),
                                     (1, PROGRAM + output.removesuffix(".npy") +
                                      ": another run is writing these outputs; nothing done\n"))
            # Another output in the same folder is another set.
            other = self.run_letterbox(*photos, "-s", "16", "-q", "-o", self.out + "2")
            self.assertEqual(other.returncode, 0, other.stderr)
        finally:
            process.kill()
            process.communicate()
        # The hold ends with the process, SIGKILL included.
        run = self.run_letterbox(self.photo("chelsea.png"), "-s", "16", "-q", "-o", self.out)
        self.assertEqual(run.returncode, 0, run.stderr)

    def test_a_run_removes_what_a_killed_run_left_but_never_an_input(self):
        photo = self.photo("chelsea.png")
        left = [".out-00001.npy.0123456789abcdef.tmp", ".out.json.fedcba9876543210.tmp",
                ".out-00003.tar.abcdefabcdef0123.tmp",
                ".out.npy.00000000000000ff.tmp", ".out-preview-00002.png.1111111111111111.tmp",
                "..out.dask.json.2222222222222222.tmp"]
        kept = [".out-1.npy.0123456789abcdef.tmp",  # not a shard's name
                ".out.json.0123456789ABCDEF.tmp",  # not the temporaries' digits
                ".other.json.0123456789abcdef.tmp",  # another set's
                ".out2.json.0123456789abcdef.tmp", ".out.json.tmp"]
        for name in left + kept:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(b"left")
        # A leftover's name that is an input (or its hard link, or a link to
        # one) is left alone.
        shutil.copy(photo, os.path.join(self.dir, ".out.png.3333333333333333.tmp"))
        os.link(os.path.join(self.dir, ".out.png.3333333333333333.tmp"),
                os.path.join(self.dir, ".out-00000.npy.4444444444444444.tmp"))
        os.symlink(photo, os.path.join(self.dir, ".out-00002.npy.5555555555555555.tmp"))
        inputs = [".out.png.3333333333333333.tmp", self.photo("coffee.png")]
        kept += [".out.png.3333333333333333.tmp", ".out-00000.npy.4444444444444444.tmp",
                 ".out-00002.npy.5555555555555555.tmp"]
        run = self.run_letterbox(*inputs, "-s", "16", "-q", "-o", "out", cwd=self.dir)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.names(), sorted(kept + ["out.json", "out.npy"]))
        self.assertEqual(read_bytes(os.path.join(self.dir, inputs[0])), read_bytes(photo))

    def test_outputs_are_one_commit(self):
        # A complete earlier set: the tensor and manifest of a folder run.
        folder = self.folder(["chelsea.png", "coffee.png"])
        first = self.run_letterbox(folder, "-s", "32", "-o", self.out)
        self.assertEqual(first.returncode, 0, first.stderr)
        earlier = {n: read_bytes(self.out + n) for n in (".npy", ".json")}
        # A single image's set has a preview too; a folder in the way of the
        # preview, then of the manifest (with no earlier set), fails the
        # commit after the tensor was put in place.
        os.makedirs(self.out + ".png/in the way")
        run = self.run_letterbox(self.photo("rocket.jpg"), "-s", "32", "-o", self.out)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, PROGRAM + self.out + ".png: Is a directory\n")
        self.assertEqual({n: read_bytes(self.out + n) for n in (".npy", ".json")}, earlier)
        self.assertEqual(self.check_set(self.out + ".json")["shape"], [2, 3, 32, 32])
        self.assertEqual(self.names(), ["out.json", "out.npy", "out.png", "photos"])

        fresh = os.path.join(self.dir, "fresh")
        os.makedirs(fresh + ".json/in the way")
        run = self.run_letterbox(self.photo("rocket.jpg"), "-s", "32", "-o", fresh)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, PROGRAM + fresh + ".json: Is a directory\n")
        self.assertEqual(self.names(), ["fresh.json", "out.json", "out.npy", "out.png",
                                        "photos"])
        # With the way clear, the new set replaces the earlier one whole.
        shutil.rmtree(self.out + ".png")
        run = self.run_letterbox(self.photo("rocket.jpg"), "-s", "32", "-o", self.out)
        self.assertEqual(run.returncode, 0, run.stderr)
        manifest = self.check_set(self.out + ".json")
        self.assertEqual((manifest["shape"], manifest["preview"]),
                         ([1, 3, 32, 32], "out.png"))
        # A mix, as a crash between two renames could leave one: a tensor of
        # the same shape beside the earlier manifest. The digests tell.
        run = self.run_letterbox(self.photo("coffee.png"), self.photo("chelsea.png"),
                                 "-s", "32", "-o", self.out)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.check_set(self.out + ".json")
        with open(self.out + ".json", "wb") as f:
            f.write(earlier[".json"])
        with self.assertRaisesRegex(AssertionError, "!="):
            self.check_set(self.out + ".json")

    def test_names_that_are_not_utf8_give_valid_json_and_are_kept_whole(self):
        folder = os.path.join(self.dir, "photos")
        os.mkdir(folder)
        bad_name = os.path.join(os.fsencode(folder), b"caf\xe9.png")
        shutil.copy(self.photo("chelsea.png"), bad_name)
        shutil.copy(self.photo("coffee.png"), os.path.join(folder, "plain.png"))
        with open(os.path.join(os.fsencode(folder), b"\xff.png"), "wb") as f:
            f.write(b"junk")
        run = self.run_letterbox(folder, "-s", "16", "-o", self.out)
        self.assertEqual(run.returncode, 1, run.stderr)
        manifest = read_manifest(self.out + ".json")
        images = manifest["images"]
        self.assertEqual([i["file"] for i in images],
                         [folder + "/caf\ufffd.png", folder + "/plain.png"])
        self.assertEqual(bytes.fromhex(images[0]["file_hex"]), bad_name)
        self.assertNotIn("file_hex", images[1])
        skipped = manifest["skipped"][0]
        self.assertEqual(skipped["file"], folder + "/\ufffd.png")
        self.assertEqual(bytes.fromhex(skipped["file_hex"]),
                         os.path.join(os.fsencode(folder), b"\xff.png"))

    def test_names_that_cannot_be_read_as_given_are_refused_or_named(self):
        photo = self.photo("chelsea.png")
        # A NUL byte: the system would read up to it, the manifest name all.
        listed = os.path.join(self.dir, "list")
        with open(listed, "wb") as f:
            f.write(os.fsencode(photo) + b"\n" + os.fsencode(photo) + b"\0evil.png\n")
        run = self.run_letterbox("--files-from", listed, "-s", "16", "-o", self.out)
        self.assertEqual((run.returncode, run.stderr),
                         (1, PROGRAM + listed + ": line 2 holds a NUL byte\n"))
        self.assertEqual(self.names(), ["list"])
        # A link loop is one, not a dangling link; an entry past PATH_MAX
        # is counted skipped with the system's reason, not dropped.
        folder = self.folder(["coffee.png"])
        os.symlink("loop.png", os.path.join(folder, "loop.png"))
        parts, fd = [folder], os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        while len("/".join(parts)) <= os.pathconf(folder, "PC_PATH_MAX"):
            os.mkdir("d" * 200, dir_fd=fd)
            deeper = os.open("d" * 200, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = deeper
            parts.append("d" * 200)
        os.close(fd)
        deep = "/".join(parts)
        run = self.run_letterbox(folder, "-r", "-s", "16", "-o", self.out)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn(PROGRAM + "skipped " + folder + "/loop.png: symbolic link loop\n",
                      run.stderr)
        self.assertIn(PROGRAM + "skipped " + deep + ": File name too long\n", run.stderr)
        manifest = read_manifest(self.out + ".json")
        self.assertEqual(manifest["skipped"], [{"file": deep, "reason": "File name too long"}])

    def test_write_errors_name_the_file_and_the_reason(self):
        # A file size limit makes the tensor's writes fail (ignoring SIGXFSZ,
        # as the limit's signal would otherwise end the program).
        def limit_file_size():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

        run = self.run_letterbox(self.photo("chelsea.png"), "-s", "256", "-o", self.out,
                                 preexec_fn=limit_file_size)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr, PROGRAM + self.out + ".npy: File too large\n")
        self.assertEqual(self.names(), [])

    def test_full_disk_names_the_file_and_the_reason(self):
        # A 64 KiB tmpfs in a mount namespace of its own, gone with the shell.
        mount = os.path.join(self.dir, "small")
        os.mkdir(mount)
        script = ('mount -t tmpfs -o size=64k tmpfs "$1" || exit 99\n'
                  '"$2" "$3" -s 256 -o "$1/out"; status=$?\n'
                  'ls -A "$1"; exit $status\n')
        command = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]
        if shutil.which("unshare") is None:
            self.skipTest("no unshare")
        run = subprocess.run([*command, "sh", "-c", script, "sh", mount, LETTERBOX,
                              self.photo("chelsea.png")], capture_output=True, text=True)
        if run.returncode == 99 or "unshare:" in run.stderr:
            self.skipTest("cannot mount a tmpfs here: " + run.stderr.strip())
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertEqual(run.stderr,
                         PROGRAM + mount + "/out.npy: No space left on device\n")
        self.assertEqual(run.stdout, "")  # nothing left on the tmpfs

    def test_jobs_default_to_the_cpus_the_process_may_use(self):
        allowed = sorted(os.sched_getaffinity(0))
        if len(allowed) < 2:
            self.skipTest("one CPU: nothing to narrow")
        cpus = allowed[:min(2, len(allowed) - 1)]
        folder = self.folder(["chelsea.png", "coffee.png", "rocket.jpg"])
        shutil.copy(self.photo("chelsea.png"), os.path.join(folder, "again.png"))
        taskset = shutil.which("taskset")
        if taskset:
            run = subprocess.run([taskset, "-c", ",".join(map(str, cpus)), LETTERBOX,
                                  folder, "-s", "16", "-o", self.out],
                                 capture_output=True, text=True)
        else:
            run = self.run_letterbox(folder, "-s", "16", "-o", self.out,
                                     preexec_fn=lambda: os.sched_setaffinity(0, cpus))
        self.assertEqual(run.returncode, 0, run.stderr)
        threads = "1 thread)" if len(cpus) == 1 else "%d threads)" % len(cpus)
        self.assertIn("letterboxed 4 of 4 images", run.stdout)
        self.assertIn(threads, run.stdout)


if __name__ == "__main__":
    unittest.main()
