"""Resident memory of pixelprep-letterbox over a long sharded run.

Makes a folder of --images hard links to the three bundled photos, runs
the program on it with the given options, samples its VmRSS from
/proc/PID/status every --every seconds, and prints the samples with the
images done so far (from the shards on disk) and the peak (VmHWM).

    /usr/bin/python3 bench/letterbox_memory.py PROGRAM --images 20000
        --out /tmp -- --shard-size 1000 --size 224 --jobs 8
"""
import argparse
import glob
import os
import shutil
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = os.path.join(HERE, "..", "testdata", "photos")
NAMES = ("coffee.png", "chelsea.png", "rocket.jpg")


def status(pid, key):
    """A line of /proc/PID/status in kB, or None once the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--images", type=int, default=20000)
    parser.add_argument("--every", type=float, default=2.0)
    parser.add_argument("--out", default="/tmp")
    args, options = parser.parse_known_args()
    args.options = [o for o in options if o != "--"]
    work = tempfile.mkdtemp(prefix="letterbox_memory_", dir=args.out)
    try:
        folder = os.path.join(work, "photos")
        os.mkdir(folder)
        for i in range(args.images):
            name = NAMES[i % 3]
            os.link(os.path.join(PHOTOS, name) if i < 3 else
                    os.path.join(folder, "%06d%s" % (i % 3, name[-4:])),
                    os.path.join(folder, "%06d%s" % (i, name[-4:])))
        out = os.path.join(work, "out")
        start = time.monotonic()
        process = subprocess.Popen([args.program, "-q", "-o", out, *args.options, folder])
        print("| seconds | written | VmRSS |")
        print("|---:|---:|---:|")
        peak = None
        while process.poll() is None:
            rss = status(process.pid, "VmRSS")
            peak = status(process.pid, "VmHWM") or peak
            if rss is not None:
                # Shards are anonymous until the commit; count the bytes the
                # process has written instead.
                with open("/proc/%d/io" % process.pid) as f:
                    written = dict(l.split(": ") for l in f.read().splitlines())
                print("| %.0f | %.2f GB written | %.0f MB |" % (
                    time.monotonic() - start, int(written["wchar"]) / 1e9, rss / 1024))
            time.sleep(args.every)
        seconds = time.monotonic() - start
        shards = sorted(glob.glob(out + "-*.npy"))
        print("exit %d after %.1f s, %d shards, %.2f GB, peak resident (VmHWM) %.0f MB" % (
            process.returncode, seconds, len(shards),
            sum(os.path.getsize(s) for s in shards) / 1e9, (peak or 0) / 1024))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
