"""pixelprep-letterbox against an OpenCV-Python loop doing the same, in one run.

The loop is the usual one: cv2.imread, cv2.resize (INTER_LINEAR) to the
letterbox size, cv2.copyMakeBorder with the pad colour, cv2.dnn.blobFromImage
(1/255, red first), on a thread pool of --jobs threads, the items stacked in
input order and saved as one float32 .npy. Both write to the same folder.
The program's time is its whole run; the loop's is what it measures itself,
from before the first imread to after the save, leaving out the start of
Python and the import of OpenCV. Peak resident sizes are /usr/bin/time's. Figures
are the median of --repeat runs, the two programs alternating.

    /usr/bin/python3 bench/letterbox_vs_opencv.py PROGRAM [--jobs 8]
        [--size 640 --size 224] [--copies 100] [--repeat 3] [--out /dev/shm]

PROGRAM is the built pixelprep-letterbox. The photos are --copies copies of
each of the three bundled.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PHOTOS = os.path.join(HERE, "..", "testdata", "photos")

LOOP = r'''
import sys
import time
from concurrent.futures import ThreadPoolExecutor
import cv2
import numpy

start = time.perf_counter()
folder, size, jobs, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
files = sorted(os.path.join(folder, n) for n in os.listdir(folder))

def letterbox(path):
    image = cv2.imread(path, cv2.IMREAD_COLOR)
    h, w = image.shape[:2]
    r = min(size / w, size / h)
    nw, nh = max(1, round(w * r)), max(1, round(h * r))
    if (nw, nh) != (w, h):
        image = cv2.resize(image, (nw, nh), interpolation=cv2.INTER_LINEAR)
    top, left = (size - nh) // 2, (size - nw) // 2
    image = cv2.copyMakeBorder(image, top, size - nh - top, left, size - nw - left,
                               cv2.BORDER_CONSTANT, value=(114, 114, 114))
    return cv2.dnn.blobFromImage(image, 1 / 255.0, swapRB=True)

with ThreadPoolExecutor(jobs) as pool:
    blobs = list(pool.map(letterbox, files))
numpy.save(out, numpy.concatenate(blobs))
print(time.perf_counter() - start)
'''


def timed(command, own_time=False):
    """(seconds, peak resident kB) of command; with own_time the seconds it
    prints itself (the loop without Python's and OpenCV's start)."""
    run = subprocess.run(["/usr/bin/time", "-f", "%e %M", *command],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(" ".join(command) + " failed:\n" + run.stderr)
    seconds, kilobytes = run.stderr.strip().splitlines()[-1].split()
    if own_time:
        seconds = run.stdout.split()[-1]
    return float(seconds), int(kilobytes)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--size", type=int, action="append")
    parser.add_argument("--copies", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--out", default="/dev/shm")
    args = parser.parse_args()
    sizes = args.size or [640, 224]
    work = tempfile.mkdtemp(prefix="letterbox_bench_", dir=args.out)
    try:
        folder = os.path.join(work, "photos")
        os.mkdir(folder)
        count = 0
        for name in ("coffee.png", "chelsea.png", "rocket.jpg"):
            for i in range(args.copies):
                shutil.copy(os.path.join(PHOTOS, name),
                            os.path.join(folder, "%s-%04d%s" % (name[:-4], i, name[-4:])))
                count += 1
        loop = ["/usr/bin/python3", "-c", "import os\n" + LOOP]
        print("%d photos, %d jobs, median of %d runs" % (count, args.jobs, args.repeat))
        print("| `--size` | pixelprep images/s | OpenCV-Python images/s | ratio "
              "| pixelprep peak RSS | OpenCV-Python peak RSS | ratio |")
        print("|---:|---:|---:|---:|---:|---:|---:|")
        for size in sizes:
            ours, theirs = [], []
            for _ in range(args.repeat):
                ours.append(timed([args.program, "-q", "-j", str(args.jobs), "-s", str(size),
                                   "-o", os.path.join(work, "ours"), folder]))
                theirs.append(timed([*loop, folder, str(size), str(args.jobs),
                                     os.path.join(work, "theirs.npy")], own_time=True))
            t_ours = statistics.median(t for t, _ in ours)
            t_theirs = statistics.median(t for t, _ in theirs)
            m_ours = statistics.median(m for _, m in ours) / 1024
            m_theirs = statistics.median(m for _, m in theirs) / 1024
            print("| %d | %.0f | %.0f | %.2f x | %.0f MB | %.0f MB | 1/%.0f |" % (
                size, count / t_ours, count / t_theirs, t_theirs / t_ours,
                m_ours, m_theirs, m_theirs / m_ours))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
