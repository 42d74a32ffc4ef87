"""python3 -m pixelprep.dask on a LocalCluster of two worker processes: the
shards and the manifest it writes are byte for byte the program's
($LETTERBOX --shard-size) for copies of the bundled photos with a damaged
file among them, and a run killed after its first shards resumes, keeping
the shards that are whole, to the same bytes. Skipped without numpy, dask,
distributed, Pillow or the program (failed under CI)."""
import contextlib
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.join(HERE, "..")
sys.path.insert(0, PACKAGE_ROOT)
from requires import require, skip  # noqa: E402  (this folder)

np, PIL_Image, _, distributed = require("numpy", "PIL.Image", "dask", "distributed")

PHOTOS = os.path.join(HERE, "..", "..", "testdata", "photos")
PROGRAM = os.environ.get("LETTERBOX")
if not PROGRAM:
    skip("LETTERBOX does not name the pixelprep-letterbox program")

# Copies of the photos in name order, a cut JPEG at position 3: it takes no
# place, so shard 1 is put together from two part files while shard 0 is a
# whole one renamed. a6 is where the stopped run waits. The last, alone in
# its shard, is 1627 pixels wide: its scale 96 / 1627 is a double whose
# shortest text in Python (0.05900430239704978) is not the program's.
CUT, STRIP = "cut", "strip"
NAMES = [("a0.png", "chelsea.png"), ("a1.png", "coffee.png"), ("a2.jpg", "rocket.jpg"),
         ("a3.jpg", CUT), ("a4.png", "chelsea.png"), ("a5.png", "coffee.png"),
         ("a6.jpg", "rocket.jpg"), ("a7.png", "chelsea.png"), ("a8.png", "coffee.png"),
         ("a9.png", STRIP)]
OPTIONS = ["--size", "96", "--pad", "0,64,255", "--mean", "0.485,0.456,0.406",
           "--std", "0.229,0.224,0.225", "--shard-size", "2"]
STOP_AT = "a6.jpg"


def make_inputs(folder, fifo_at=None):
    os.makedirs(folder)
    for name, source in NAMES:
        path = os.path.join(folder, name)
        if name == fifo_at:
            os.mkfifo(path)
        elif source == CUT:
            with open(os.path.join(PHOTOS, "rocket.jpg"), "rb") as f:
                head = f.read(20000)
            with open(path, "wb") as f:
                f.write(head)
        elif source == STRIP:
            pixels = np.random.default_rng(1).integers(0, 256, (40, 1627, 3), np.uint8)
            PIL_Image.fromarray(pixels).save(path)
        else:
            shutil.copyfile(os.path.join(PHOTOS, source), path)


def job_command(scheduler, inputs, output, *extra):
    """The job on the folder inputs, or on the list of files inputs."""
    return [sys.executable, "-m", "pixelprep.dask", "--scheduler", scheduler, *OPTIONS,
            *extra, "-o", output, *([inputs] if isinstance(inputs, str) else inputs)]


def job_environment():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_ROOT, env.get("PYTHONPATH")]))
    return env


def hold_reading(name, hold):
    """Run on each worker: its job waits before reading a file called name
    while the file hold exists."""
    from pixelprep import _dask_tasks
    read = _dask_tasks.read_image_with_info

    def held(path, **options):
        while os.path.basename(path) == name and os.path.exists(hold):
            time.sleep(0.05)
        return read(path, **options)
    _dask_tasks.read_image_with_info = held


def files_of(folder):
    """Every file in folder, hidden ones too, by name: its bytes."""
    result = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            result[name] = f.read()
    return result


class Cluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = distributed.LocalCluster(
            n_workers=2, processes=True, threads_per_worker=1, host="127.0.0.1",
            dashboard_address=None, silence_logs=50)
        cls.scheduler = cls.cluster.scheduler_address
        cls.client = distributed.Client(cls.cluster)
        cls.temp = tempfile.TemporaryDirectory()
        cls.inputs = os.path.join(cls.temp.name, "photos")
        make_inputs(cls.inputs)
        cls.expected_folder = os.path.join(cls.temp.name, "program")
        os.makedirs(cls.expected_folder)
        program = subprocess.run([PROGRAM, *OPTIONS, "-o",
                                  os.path.join(cls.expected_folder, "out"), cls.inputs],
                                 capture_output=True, text=True)
        assert program.returncode == 1, program.stderr  # one file skipped
        cls.expected = files_of(cls.expected_folder)

    @classmethod
    def tearDownClass(cls):
        cls.client.close()
        cls.cluster.close()
        cls.temp.cleanup()

    def output_folder(self, name):
        folder = os.path.join(self.temp.name, name)
        os.makedirs(folder)
        return folder

    def assert_same_as_the_program(self, folder):
        written = files_of(folder)
        self.assertEqual(sorted(written), sorted(self.expected))
        for name, data in self.expected.items():
            self.assertEqual(written[name], data, name)

    def test_the_shards_and_manifest_are_the_programs(self):
        folder = self.output_folder("whole")
        run = subprocess.run(job_command(self.scheduler, self.inputs,
                                         os.path.join(folder, "out")),
                             capture_output=True, text=True, env=job_environment(), timeout=120)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("skipped " + os.path.join(self.inputs, "a3.jpg") + ": damaged JPEG",
                      run.stderr)
        self.assertIn("100% Completed", run.stdout)  # the progress line reaches the end
        self.assert_same_as_the_program(folder)
        manifest = json.loads(self.expected["out.json"])
        self.assertEqual([s["images"] for s in manifest["shards"]], [2, 2, 2, 2, 1])
        self.assertIn('"scale": 0.059004302397049783,', self.expected["out.json"].decode())

    def assert_options_write_the_programs_files(self, cases):
        """For each (name, options) of cases: the job's files with options
        are the program's, byte for byte."""
        for name, options in cases.items():
            with self.subTest(case=name):
                expected = self.output_folder(f"{name}-program")
                arguments = [*options, "--shard-size", "3", "-q"]
                program = subprocess.run([PROGRAM, *arguments, "-o",
                                          os.path.join(expected, "out"), self.inputs],
                                         capture_output=True, text=True)
                self.assertEqual(program.returncode, 1, program.stderr)
                folder = self.output_folder(f"{name}-job")
                run = subprocess.run(
                    [sys.executable, "-m", "pixelprep.dask", "--scheduler", self.scheduler,
                     *arguments, "-o", os.path.join(folder, "out"), self.inputs],
                    capture_output=True, text=True, env=job_environment(), timeout=120)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertEqual(files_of(folder), files_of(expected))

    def test_presets_write_the_programs_files(self):
        # The options job and program share: a preset, its open numbers
        # and the filter; and the building blocks without one.
        self.assert_options_write_the_programs_files({
            "torchvision": ["--preset", "torchvision", "--resize", "72", "-s", "64",
                            "--filter", "pil-bicubic", "--mean", "0.48145466,0.4578275,0.40821073",
                            "--std", "0.26862954,0.26130258,0.27577711"],
            "ultralytics": ["--preset", "ultralytics", "-s", "96"],
            "blocks": ["--fit", "crop", "--resize", "40", "-s", "32", "--normalize", "torch",
                       "--filter", "cv-area", "--sixteen-bit", "high-byte"],
            # Tar shards of samples, their keys and entries.
            "webdataset": ["--webdataset", "-s", "48", "--dtype", "float16"],
            "sha256": ["--digest", "sha256", "-s", "32"],
        })

    def test_canvas_and_sample_options_write_the_programs_files(self):
        # Rectangles both ways, each fit, both alignments, the scale held
        # at 1 (the 1627 x 40 strip is cropped at its own height, the
        # photos pasted at their own size) and uint8 canvases.
        self.assert_options_write_the_programs_files({
            "crop-top-left": ["-s", "64x48", "--fit", "crop", "--align", "top-left"],
            "crop-no-upscale": ["-s", "96", "--fit", "crop", "--no-upscale", "--gray"],
            "letterbox-uint8": ["-s", "700x500", "--no-upscale", "--dtype", "uint8",
                                "--align", "top-left"],
            "stretch-uint8-nhwc": ["-s", "40x72", "--fit", "stretch", "--dtype", "uint8",
                                   "--interleaved"],
            "bgr": ["-s", "48", "--bgr", "--mean", "0.5,0.4,0.3"],
            # The 1627 x 40 strip is fitted to 6508 x 160 before the cut:
            # over the limit, skipped for that reason; the photos are not.
            "crop-strip-over-the-limit": ["-s", "160", "--fit", "crop", "--max-pixels", "300000"],
            # The 640 x 427 JPEGs decoded at 1/4, placed by their
            # full size; the PNGs in full.
            "shrink-on-load-letterbox": ["-s", "96", "--shrink-on-load"],
            "shrink-on-load-crop": ["-s", "120x64", "--fit", "crop", "--shrink-on-load"],
        })

    def test_names_that_are_not_utf8_are_written_as_the_program_writes_them(self):
        # Bad bytes replaced, the name beside in hex; cut, overlong and
        # surrogate sequences are replaced each in the JSON library's way.
        folder = os.fsencode(self.output_folder("names"))
        inputs = os.path.join(folder, b"in")
        os.makedirs(inputs)
        for name in (b"\xff\xfe.png", b"a\xe2\x82.png", b"c\xc0\xaf.png", b"d\xed\xa0\x80.png"):
            shutil.copyfile(os.path.join(PHOTOS, "chelsea.png"), os.path.join(inputs, name))
        # One skipped, its reason given without its name.
        with open(os.path.join(inputs, b"e\xff.png"), "wb") as f:
            f.write(b"junk")
        outputs = {}
        for who in ("program", "job"):
            os.makedirs(os.path.join(folder, os.fsencode(who)))
            output = os.path.join(os.fsdecode(folder), who, "out")
            command = ([PROGRAM, "--size", "32", "--shard-size", "3", "-o", output,
                        os.fsdecode(inputs)] if who == "program" else
                       [sys.executable, "-m", "pixelprep.dask", "--scheduler", self.scheduler,
                        "--size", "32", "--shard-size", "3", "-q", "-o", output,
                        os.fsdecode(inputs)])
            run = subprocess.run(command, capture_output=True, env=job_environment(),
                                 timeout=120)
            self.assertEqual(run.returncode, 1, run.stderr)
            with open(output + ".json", "rb") as f:
                outputs[who] = f.read()
        self.assertIn(b'"file_hex": "', outputs["program"])
        self.assertIn(b'"reason": "not a PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file', outputs["program"])
        self.assertEqual(outputs["job"], outputs["program"])

    def test_a_worker_lost_in_the_middle_changes_nothing(self):
        # The worker given the piece of a6 (piece 3: pieces are a shard's
        # two files) is killed while it waits; Dask gives the piece to a
        # worker again, which reads it.
        folder = self.output_folder("lost")
        with self.reading_held() as release:
            job = subprocess.Popen(job_command(self.scheduler, self.inputs,
                                               os.path.join(folder, "out"), "--quiet"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=job_environment())
            os.kill(self.worker_on_piece(folder, 3), signal.SIGKILL)
            release()
            _, stderr = job.communicate(timeout=120)
        self.assertEqual(job.returncode, 1, stderr)
        self.assert_same_as_the_program(folder)

    def test_a_fifo_among_the_inputs_is_skipped_as_the_program_skips_it(self):
        inputs = os.path.join(self.temp.name, "with-fifo")
        make_inputs(inputs, fifo_at=STOP_AT)
        files = [os.path.join(inputs, name) for name, _ in NAMES]
        outputs = {}
        for name in ("program", "job"):
            folder = self.output_folder("fifo-" + name)
            command = [PROGRAM, *OPTIONS, "-o", os.path.join(folder, "out"), *files] \
                if name == "program" else job_command(self.scheduler, files,
                                                      os.path.join(folder, "out"))
            run = subprocess.run(command, capture_output=True, text=True,
                                 env=job_environment(), timeout=120)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn(os.path.join(inputs, STOP_AT) + ": not a regular file", run.stderr)
            outputs[name] = files_of(folder)
        self.assertEqual(outputs["job"], outputs["program"])

    @contextlib.contextmanager
    def reading_held(self):
        """Makes the workers wait before reading a6 until release() is
        called (or the block ends)."""
        hold = os.path.join(self.temp.name, "hold")
        open(hold, "w").close()
        self.client.run(hold_reading, STOP_AT, hold)

        def release():
            if os.path.exists(hold):
                os.unlink(hold)
        try:
            yield release
        finally:
            release()

    def worker_on_piece(self, folder, piece):
        """The process of the worker given the piece numbered piece, once
        the job has recorded two shards."""
        journal = os.path.join(folder, ".out.dask.json")
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            time.sleep(0.05)
            if not os.path.exists(journal):
                continue
            with open(journal) as f:
                if len(json.load(f)["shards"]) < 2:
                    continue
            pids = self.client.run(os.getpid)
            for address, keys in self.client.processing().items():
                if any(str(key).startswith(f"letterbox-piece-{piece}-") for key in keys):
                    return pids[address]
        self.fail(f"no worker took piece {piece}")

    def test_one_run_at_a_time_holds_an_output_jobs_and_the_program_alike(self):
        folder = self.output_folder("held")
        out = os.path.join(folder, "out")
        refusal = f"{out}: another run is writing these outputs; nothing done\n"
        with self.reading_held() as release:
            job = subprocess.Popen(job_command(self.scheduler, self.inputs, out, "--quiet"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=job_environment())
            self.worker_on_piece(folder, 3)  # the job is under way
            for who, command in [("pixelprep.dask", job_command(self.scheduler, self.inputs,
                                                                out, "--quiet")),
                                 ("pixelprep-letterbox", [PROGRAM, *OPTIONS, "-o", out,
                                                          self.inputs])]:
                with self.subTest(second=who):
                    run = subprocess.run(command, capture_output=True, text=True,
                                         env=job_environment(), timeout=120)
                    self.assertEqual((run.returncode, run.stderr), (1, f"{who}: {refusal}"))
            release()
            _, stderr = job.communicate(timeout=120)
        self.assertEqual(job.returncode, 1, stderr)
        self.assert_same_as_the_program(folder)
        # And the job is refused while the program (or anyone) holds it.
        from pixelprep import _pipeline
        hold = _pipeline.hold_outputs(out)
        try:
            run = subprocess.run(job_command(self.scheduler, self.inputs, out), text=True,
                                 capture_output=True, env=job_environment(), timeout=120)
            self.assertEqual((run.returncode, run.stderr), (1, "pixelprep.dask: " + refusal))
        finally:
            _pipeline.release_outputs(hold)
        self.assert_same_as_the_program(folder)

    def test_what_killed_runs_left_is_removed_but_never_an_input(self):
        folder = self.output_folder("leftovers")
        left = [".out-00003.npy.0123456789abcdef.tmp", ".out.json.00000000000000aa.tmp",
                "..out.dask.json.1111111111111111.tmp", ".out-00009.npy.2222222222222222.tmp"]
        for name in left:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(b"left")
        # An input with a leftover's name is read and kept.
        named_like_one = os.path.join(folder, ".out-00001.npy.3333333333333333.tmp")
        shutil.copyfile(os.path.join(PHOTOS, "chelsea.png"), named_like_one)
        photos = [named_like_one, os.path.join(PHOTOS, "coffee.png")]
        run = subprocess.run(job_command(self.scheduler, photos, os.path.join(folder, "out"),
                                         "--quiet"),
                             capture_output=True, text=True, env=job_environment(), timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(sorted(os.listdir(folder)),
                         [".out-00001.npy.3333333333333333.tmp", "out-00000.npy", "out.json"])

    def test_a_killed_run_resumes_after_the_shards_that_are_whole(self):
        stopped = self.output_folder("stopped")
        self.stop_after_two_shards(stopped)
        self.assertFalse(os.path.exists(os.path.join(stopped, "out.json")))
        shards = ["out-00000.npy", "out-00001.npy"]
        for damaged, kept in [(None, shards), ("out-00001.npy", shards[:1])]:
            with self.subTest(damaged=damaged):
                folder = self.output_folder(f"resumed-{len(kept)}")
                for name in os.listdir(stopped):
                    shutil.copy2(os.path.join(stopped, name), folder)
                if damaged:
                    with open(os.path.join(folder, damaged), "r+b") as f:
                        f.seek(1000)
                        byte = f.read(1)[0]
                        f.seek(1000)
                        f.write(bytes([byte ^ 1]))
                inodes = {name: os.stat(os.path.join(folder, name)).st_ino
                          for name in shards}
                run = subprocess.run(
                    job_command(self.scheduler, self.inputs, os.path.join(folder, "out"),
                                "--quiet"),
                    capture_output=True, text=True, env=job_environment(), timeout=120)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn(f"keeping {len(kept)} finished shards", run.stderr)
                self.assertEqual([name for name in shards if os.stat(
                    os.path.join(folder, name)).st_ino == inodes[name]], kept)
                self.assert_same_as_the_program(folder)

    def test_a_killed_webdataset_run_resumes_to_the_programs_tar_shards(self):
        expected = self.output_folder("resumed-tar-program")
        program = subprocess.run([PROGRAM, *OPTIONS, "--webdataset", "-o",
                                  os.path.join(expected, "out"), self.inputs],
                                 capture_output=True, text=True)
        self.assertEqual(program.returncode, 1, program.stderr)
        folder = self.output_folder("resumed-tar-job")
        self.stop_after_two_shards(folder, "--webdataset")
        self.assertFalse(os.path.exists(os.path.join(folder, "out.json")))
        run = subprocess.run(
            job_command(self.scheduler, self.inputs, os.path.join(folder, "out"), "--quiet",
                        "--webdataset"),
            capture_output=True, text=True, env=job_environment(), timeout=120)
        self.assertEqual(run.returncode, 1, run.stderr)
        self.assertIn("keeping 2 finished shards", run.stderr)
        self.assertEqual(files_of(folder), files_of(expected))

    def stop_after_two_shards(self, folder, *extra):
        """Runs the job (with the options extra) until its journal holds two
        shards, then kills it."""
        journal = os.path.join(folder, ".out.dask.json")
        with self.reading_held():
            job = subprocess.Popen(job_command(self.scheduler, self.inputs,
                                               os.path.join(folder, "out"), "--quiet", *extra),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=job_environment(), start_new_session=True)
            try:
                # A worker waits before a6: shards 0 and 1 can be finished,
                # shard 2 cannot.
                deadline = time.monotonic() + 60
                recorded = 0
                while recorded < 2 and time.monotonic() < deadline and job.poll() is None:
                    time.sleep(0.05)
                    if os.path.exists(journal):
                        with open(journal) as f:
                            recorded = len(json.load(f)["shards"])
                self.assertEqual((recorded, job.poll()), (2, None))
            finally:
                os.killpg(job.pid, signal.SIGKILL)
                job.wait()
                job.stderr.close()


class Refusals(unittest.TestCase):
    """What the job refuses before it starts a cluster."""

    def test_each_is_named_and_nothing_is_written(self):
        with tempfile.TemporaryDirectory() as folder:
            photo = os.path.join(folder, "a.png")
            shutil.copyfile(os.path.join(PHOTOS, "chelsea.png"), photo)
            shutil.copyfile(photo, os.path.join(folder, "b.png"))
            out = os.path.join(folder, "out")
            cases = [  # (arguments, status, message)
                ([photo, "-o", out], 2, "one image is pixelprep-letterbox's job"),
                ([folder, "--size", "640x0", "-o", out], 2, "--size must be W or WxH"),
                ([folder, "--preset", "ultralytics", "--fit", "crop", "-o", out], 2,
                 "--preset ultralytics sets --fit"),
                ([folder, "--preset", "torchvision", "-o", out], 2,
                 "the torchvision preset needs a resize"),
                ([folder, "--dtype", "uint8", "--gray", "-o", out], 2,
                 "uint8 gives the canvas bytes, which have no gray channel"),
                ([folder, "--fit", "crop", "--resize", "40", "--no-upscale", "-o", out], 2,
                 "a resize sets the scale and centres the crop"),
                ([folder, "--std", "0,1,1", "-o", out], 2, "--std must be three positive"),
                ([folder, "--std", "1e-6,1,1", "--dtype", "float16", "-o", out], 2,
                 "the means and deviations give samples that are not finite in float16"),
                ([folder, "--mean", "1,2", "-o", out], 2, "--mean must be three"),
                ([folder, "--shard-size", "0", "-o", out], 2, "--shard-size"),
                ([photo, os.path.join(folder, "b.png"), "-o", os.path.join(folder, "b")], 2,
                 f"the output {folder}/b.png is the input {folder}/b.png"),
                ([folder, "-o", os.path.join(folder, "missing", "out")], 1,
                 "No such file or directory"),
            ]
            for arguments, status, message in cases:
                with self.subTest(arguments=arguments[1:]):
                    run = subprocess.run([sys.executable, "-m", "pixelprep.dask", *arguments],
                                         capture_output=True, text=True,
                                         env=job_environment(), timeout=60)
                    self.assertEqual(run.returncode, status, run.stderr)
                    self.assertIn(message, run.stderr)
                    self.assertEqual(sorted(os.listdir(folder)), ["a.png", "b.png"])

    def test_no_file_the_run_writes_or_removes_may_be_an_input(self):
        with tempfile.TemporaryDirectory() as folder:
            photo = os.path.join(folder, "a.png")
            shutil.copyfile(os.path.join(PHOTOS, "chelsea.png"), photo)
            out = os.path.join(folder, "out")
            names = {  # an input named as what the run touches: its bytes
                "stale": out + "-00001.npy",  # a shard beyond this run's one
                "part": os.path.join(folder, ".out.part-00007.tmp"),
                "journal": os.path.join(folder, ".out.dask.json"),
                "list": os.path.join(folder, "out.json"),
            }
            for kind, name in names.items():
                with self.subTest(kind=kind):
                    if kind == "list":
                        with open(name, "w") as f:
                            f.write(photo + "\n")
                        arguments = [photo, "--files-from", name]
                    else:
                        shutil.copyfile(photo, name)
                        arguments = [photo, name]
                    before = files_of(folder)
                    run = subprocess.run([sys.executable, "-m", "pixelprep.dask", *arguments,
                                          "-o", out], capture_output=True, text=True,
                                         env=job_environment(), timeout=60)
                    self.assertEqual(run.returncode, 2, run.stderr)
                    self.assertIn(f"the output {name} is the input {name}", run.stderr)
                    self.assertEqual(files_of(folder), before)
                    os.unlink(name)

    def test_a_nul_byte_in_a_listed_path_is_refused_as_the_program_refuses_it(self):
        with tempfile.TemporaryDirectory() as folder:
            listed = os.path.join(folder, "list")
            photo = os.path.join(PHOTOS, "chelsea.png").encode()
            with open(listed, "wb") as f:
                f.write(photo + b"\n" + photo + b"\0evil.png\n")
            out = os.path.join(folder, "out")
            for who, command in [("pixelprep.dask", [sys.executable, "-m", "pixelprep.dask"]),
                                 ("pixelprep-letterbox", [PROGRAM])]:
                with self.subTest(who=who):
                    run = subprocess.run([*command, "--files-from", listed, "-o", out],
                                         capture_output=True, text=True,
                                         env=job_environment(), timeout=60)
                    self.assertEqual((run.returncode, run.stderr),
                                     (1, f"{who}: {listed}: line 2 holds a NUL byte\n"))
                    self.assertEqual(os.listdir(folder), ["list"])

    def test_a_scheduler_that_is_not_there_or_has_no_workers_times_out(self):
        with tempfile.TemporaryDirectory() as folder, socket.socket() as closed, \
                distributed.LocalCluster(n_workers=0, host="127.0.0.1",
                                         dashboard_address=None, silence_logs=50) as empty:
            closed.bind(("127.0.0.1", 0))  # a port no one listens on
            closed_address = "tcp://127.0.0.1:%d" % closed.getsockname()[1]
            env = dict(job_environment(), DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="2s")
            cases = [  # (scheduler, message)
                (closed_address, f"no scheduler answers at {closed_address} within 2 s"),
                (empty.scheduler_address,
                 f"the scheduler at {empty.scheduler_address} has no workers after 2 s"),
            ]
            for scheduler, message in cases:
                with self.subTest(scheduler=scheduler):
                    make_inputs(os.path.join(folder, scheduler[-5:]))
                    out = os.path.join(folder, "out")
                    run = subprocess.run(job_command(scheduler, os.path.join(
                        folder, scheduler[-5:]), out), capture_output=True, text=True,
                        env=env, timeout=60)
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertEqual(run.stderr.count("\n"), 1, run.stderr)
                    self.assertIn("pixelprep.dask: " + message, run.stderr)
                    self.assertFalse(os.path.exists(out + ".json"))


if __name__ == "__main__":
    unittest.main()
