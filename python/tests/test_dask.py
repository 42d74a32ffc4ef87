"""python3 -m pixelprep.dask on a LocalCluster of two worker processes: the
shards and the manifest it writes are byte for byte the program's
($LETTERBOX --shard-size) for copies of the bundled photos with a damaged
file among them, and a run killed after its first shards resumes, keeping
the shards that are whole, to the same bytes. Skipped without numpy, dask,
distributed, Pillow or the program (failed under CI)."""
import json
import os
import shutil
import signal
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

    def test_presets_write_the_programs_files(self):
        # The options job and program share: a preset, its open numbers
        # and the filter; and the building blocks without one.
        cases = {
            "torchvision": ["--preset", "torchvision", "--resize", "72", "-s", "64",
                            "--filter", "pil-bicubic", "--mean", "0.48145466,0.4578275,0.40821073",
                            "--std", "0.26862954,0.26130258,0.27577711"],
            "ultralytics": ["--preset", "ultralytics", "-s", "96"],
            "blocks": ["--fit", "crop", "--resize", "40", "-s", "32", "--normalize", "torch",
                       "--filter", "cv-area", "--sixteen-bit", "high-byte"],
        }
        for name, options in cases.items():
            with self.subTest(preset=name):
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

    def test_names_that_are_not_utf8_are_written_as_the_program_writes_them(self):
        # Bad bytes replaced, the name beside in hex; cut, overlong and
        # surrogate sequences are replaced each in the JSON library's way.
        folder = os.fsencode(self.output_folder("names"))
        inputs = os.path.join(folder, b"in")
        os.makedirs(inputs)
        for name in (b"\xff\xfe.png", b"a\xe2\x82.png", b"c\xc0\xaf.png", b"d\xed\xa0\x80.png"):
            shutil.copyfile(os.path.join(PHOTOS, "chelsea.png"), os.path.join(inputs, name))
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
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(output + ".json", "rb") as f:
                outputs[who] = f.read()
        self.assertIn(b'"file_hex": "', outputs["program"])
        self.assertEqual(outputs["job"], outputs["program"])

    def test_a_worker_lost_in_the_middle_changes_nothing(self):
        # The worker given the piece of the pipe a6 (piece 3: pieces are a
        # shard's two files) is killed; Dask gives the piece to a worker
        # again, which finds the photo at that name.
        os.rename(self.inputs, self.inputs + ".whole")
        try:
            make_inputs(self.inputs, fifo_at=STOP_AT)
            folder = self.output_folder("lost")
            files = [os.path.join(self.inputs, name) for name, _ in NAMES]
            job = subprocess.Popen(job_command(self.scheduler, files,
                                               os.path.join(folder, "out"), "--quiet"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   env=job_environment())
            pipe = os.path.join(self.inputs, STOP_AT)
            worker = self.worker_on_piece(folder, 3)
            # The photo takes the pipe's name; the waiting worker goes on
            # waiting on the pipe itself until it is killed.
            os.unlink(pipe)
            shutil.copyfile(os.path.join(PHOTOS, "rocket.jpg"), pipe)
            os.kill(worker, signal.SIGKILL)
            _, stderr = job.communicate(timeout=120)
            self.assertEqual(job.returncode, 1, stderr)
            self.assert_same_as_the_program(folder)
        finally:
            shutil.rmtree(self.inputs)
            os.rename(self.inputs + ".whole", self.inputs)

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

    def test_a_killed_run_resumes_after_the_shards_that_are_whole(self):
        # The stopped run reads inputs of the same names as the program's.
        os.rename(self.inputs, self.inputs + ".whole")
        try:
            make_inputs(self.inputs, fifo_at=STOP_AT)
            stopped = self.output_folder("stopped")
            self.stop_after_two_shards(stopped)
            self.assertFalse(os.path.exists(os.path.join(stopped, "out.json")))
            os.unlink(os.path.join(self.inputs, STOP_AT))
            shutil.copyfile(os.path.join(PHOTOS, "rocket.jpg"),
                            os.path.join(self.inputs, STOP_AT))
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
        finally:
            shutil.rmtree(self.inputs)
            os.rename(self.inputs + ".whole", self.inputs)

    def stop_after_two_shards(self, folder):
        """Runs the job until its journal holds two shards, then kills it."""
        journal = os.path.join(folder, ".out.dask.json")
        # Named one by one, as a folder's listing passes over the pipe; the
        # same list as the folder's.
        files = [os.path.join(self.inputs, name) for name, _ in NAMES]
        job = subprocess.Popen(job_command(self.scheduler, files,
                                           os.path.join(folder, "out"), "--quiet"),
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               env=job_environment(), start_new_session=True)
        try:
            # A worker waits on the pipe until someone opens it: shards 0
            # and 1 can be finished, shard 2 cannot.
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
            try:  # lets the waiting worker go on
                os.close(os.open(os.path.join(self.inputs, STOP_AT),
                                 os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass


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
                ([folder, "--size", "640x384", "-o", out], 2, "--size must be"),
                ([folder, "--preset", "ultralytics", "--fit", "crop", "-o", out], 2,
                 "--preset ultralytics sets --fit"),
                ([folder, "--preset", "torchvision", "-o", out], 2,
                 "the torchvision preset needs a resize"),
                ([folder, "--dtype", "uint8", "-o", out], 2, "--dtype"),
                ([folder, "--std", "0,1,1", "-o", out], 2, "--std must be three positive"),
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

if __name__ == "__main__":
    unittest.main()
