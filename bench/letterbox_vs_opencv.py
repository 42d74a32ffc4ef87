"""pixelprep-letterbox against an OpenCV-Python loop doing the same, in one run.

The loop is the one a user writes: cv2.imread, cv2.resize (INTER_LINEAR) to
the letterbox size, cv2.copyMakeBorder with the pad colour,
cv2.dnn.blobFromImage (1/255, red first), on a thread pool of --jobs
threads, each item streamed in input order into one float32 .npy. Both run
on the same cores (--cores, through taskset), alternating, and write to the
same folder. The program's time is its whole run; the loop's is what it
measures itself, from before the first imread to after the last write,
leaving out the start of Python and the import of OpenCV. Peak resident
sizes and CPU time are /usr/bin/time's; CPU use is CPU time over wall time
and the cores. Figures are the median of --repeat runs.

    /usr/bin/python3 bench/letterbox_vs_opencv.py PROGRAM [--cores 0-3]
        [--size 640 --size 224] [--folder DIR [--min-megapixels 4] [--jpeg]]
        [--copies 100] [--repeat 3] [--out /dev/shm] [-- PROGRAM OPTIONS]

PROGRAM is the built pixelprep-letterbox. Without --folder the photos are
--copies copies of each of the three in testdata/photos; with it, the PNG
and JPEG files under DIR (any depth; symbolic links skipped so that none
counts twice) of at least --min-megapixels, or only the JPEGs with --jpeg,
copied into the output folder first. Options after -- go to the program only
(for example --shrink-on-load). docs/performance.md says where to get a
folder of large photographs.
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
import os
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

with open(out, "wb") as f, ThreadPoolExecutor(jobs) as pool:
    numpy.lib.format.write_array_header_1_0(
        f, {"descr": "<f4", "fortran_order": False, "shape": (len(files), 3, size, size)})
    for blob in pool.map(letterbox, files):
        f.write(blob.tobytes())
print(time.perf_counter() - start)
'''


def timed(command, own_time=False):
    """(seconds, peak resident kB, CPU use) of command, CPU use being CPU time
    over the whole run's wall time; with own_time the seconds are those it
    prints itself (the loop without Python's and OpenCV's start)."""
    run = subprocess.run(["/usr/bin/time", "-f", "%e %M %U %S", *command],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(" ".join(command) + " failed:\n" + run.stderr)
    wall, kilobytes, user, system = run.stderr.strip().splitlines()[-1].split()
    seconds = run.stdout.split()[-1] if own_time else wall
    return float(seconds), int(kilobytes), (float(user) + float(system)) / float(wall)


def core_count(cores):
    count = 0
    for part in cores.split(","):
        first, _, last = part.partition("-")
        count += int(last or first) - int(first) + 1
    return count


def gather(args, folder):
    """Copies the run's photos into folder; returns (count, megapixels each)."""
    import cv2  # only for the pixel counts of the copied files
    sources = []
    if args.folder:
        for top in args.folder:
            for root, _, names in os.walk(top):
                for name in names:
                    path = os.path.join(root, name)
                    kinds = (".jpg", ".jpeg") if args.jpeg else (".jpg", ".jpeg", ".png")
                    if os.path.islink(path) or not name.lower().endswith(kinds):
                        continue
                    sources.append(path)
    else:
        for name in ("coffee.png", "chelsea.png", "rocket.jpg"):
            sources += [os.path.join(PHOTOS, name)] * args.copies
    megapixels = []
    for i, path in enumerate(sorted(sources)):
        image = cv2.imread(path, cv2.IMREAD_COLOR) if args.folder else None
        mp = image.shape[0] * image.shape[1] / 1e6 if image is not None else 0
        if args.folder and mp < args.min_megapixels:
            continue
        megapixels.append(mp)
        base, ext = os.path.splitext(os.path.basename(path))
        shutil.copy(path, os.path.join(folder, "%05d-%s%s" % (i, base, ext)))
    return len(megapixels), megapixels


def main():
    argv = sys.argv[1:]
    program_options = argv[argv.index("--") + 1:] if "--" in argv else []
    argv = argv[:argv.index("--")] if "--" in argv else argv
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--cores", default="0-3")
    parser.add_argument("--size", type=int, action="append")
    parser.add_argument("--folder", action="append")
    parser.add_argument("--min-megapixels", type=float, default=0)
    parser.add_argument("--jpeg", action="store_true")
    parser.add_argument("--copies", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--out", default="/dev/shm")
    args = parser.parse_args(argv)
    sizes = args.size or [640, 224]
    jobs = core_count(args.cores)
    pin = ["taskset", "-c", args.cores]
    work = tempfile.mkdtemp(prefix="letterbox_bench_", dir=args.out)
    try:
        folder = os.path.join(work, "photos")
        os.mkdir(folder)
        count, megapixels = gather(args, folder)
        if count == 0:
            sys.exit("no photos")
        loop = ["/usr/bin/python3", "-c", LOOP]
        if args.folder:
            over = sum(mp > 4 for mp in megapixels)
            print("%d photos (median %.1f MP, %d over 4 MP), %d jobs on cores %s, median of %d"
                  % (count, statistics.median(megapixels), over, jobs, args.cores, args.repeat))
        else:
            print("%d photos, %d jobs on cores %s, median of %d runs"
                  % (count, jobs, args.cores, args.repeat))
        print("program options:", " ".join(program_options) or "(none)")
        print("| `--size` | program | OpenCV loop | program ÷ loop (time) "
              "| program peak RSS | loop peak RSS | program CPU use | loop CPU use |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|")
        for size in sizes:
            ours, theirs = [], []
            for _ in range(args.repeat):
                ours.append(timed([*pin, args.program, "-q", "-j", str(jobs), "-s", str(size),
                                   *program_options, "-o", os.path.join(work, "ours"),
                                   folder]))
                theirs.append(timed([*pin, *loop, folder, str(size), str(jobs),
                                     os.path.join(work, "theirs.npy")], own_time=True))
            row = []
            for runs in (ours, theirs):
                row.append((statistics.median(t for t, _, _ in runs),
                            statistics.median(m for _, m, _ in runs) / 1024,
                            statistics.median(c / jobs for _, _, c in runs)))
            (t_ours, m_ours, c_ours), (t_theirs, m_theirs, c_theirs) = row
            print("| %d | %.2f s | %.2f s | %.2f | %.0f MB | %.0f MB | %.0f %% | %.0f %% |" % (
                size, t_ours, t_theirs, t_ours / t_theirs, m_ours, m_theirs,
                100 * c_ours, 100 * c_theirs))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
