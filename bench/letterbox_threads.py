"""Speed-up of letterbox_batch with threads: the bundled photos, repeated to
a batch, letterboxed (640 x 640 unless --size) with ImageNet normalisation
by 1, 2 and 4 threads; the best of several runs each. Pin it to as many cores as the most
threads, e.g.

    taskset -c 8-11 python3 python/benchmarks/letterbox_threads.py

with PYTHONPATH=python and PIXELPREP_LIBRARY, PIXELPREP_PIPELINE_LIBRARY set
for a build tree, or with the package installed.
"""
import argparse
import os
import time

import pixelprep as pp

PHOTOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testdata", "photos")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--images", type=int, default=48, help="batch size (default 48)")
    parser.add_argument("--runs", type=int, default=7, help="runs per thread count (default 7)")
    parser.add_argument("--jobs", type=int, nargs="+", default=[1, 2, 4])
    parser.add_argument("--size", type=int, default=640, help="canvas side (default 640)")
    args = parser.parse_args()
    photos = [pp.read_image(os.path.join(PHOTOS, n))
              for n in ("chelsea.png", "coffee.png", "rocket.jpg")]
    images = [photos[i % len(photos)] for i in range(args.images)]
    options = dict(mean=(0.485, 0.456, 0.406), std=(0.229, 0.224, 0.225))
    reference, _ = pp.letterbox_batch(images, args.size, jobs=1, **options)
    print(f"{args.images} images to {args.size} x {args.size}, best of {args.runs} runs, "
          f"{len(os.sched_getaffinity(0))} cores allowed")
    # CPU seconds per wall second: near the thread count when the threads
    # really run at once (the library runs without Python's lock), lower
    # when they wait for the lock or for cores that other work holds.
    print("| threads | seconds per batch | images per second | speed-up | CPU / wall |")
    print("|---|---|---|---|---|")
    first = None
    for jobs in args.jobs:
        best, busy = float("inf"), 0.0
        for _ in range(args.runs):
            start, cpu = time.perf_counter(), time.process_time()
            batch, _ = pp.letterbox_batch(images, args.size, jobs=jobs, **options)
            wall = time.perf_counter() - start
            if wall < best:
                best, busy = wall, (time.process_time() - cpu) / wall
        assert batch.tobytes() == reference.tobytes()
        first = first or best
        print(f"| {jobs} | {best:.4f} | {args.images / best:.0f} | {first / best:.2f} "
              f"| {busy:.2f} |")


if __name__ == "__main__":
    main()
