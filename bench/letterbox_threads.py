"""Speed-up of letterbox_batch with threads: the bundled photos (resized to
--photo WxH when given), repeated to a batch, letterboxed (640 x 640 unless
--size) with ImageNet normalisation by 1, 2 and 4 threads; the thread counts
take turns within each round, and each keeps its best of the rounds. Pin it
to as many cores as the most threads, e.g.

    taskset -c 0-3 python3 bench/letterbox_threads.py --photo 640x480 --size 224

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
    parser.add_argument("--photo", help="the photos resized to WxH first (default: as stored)")
    args = parser.parse_args()
    photos = [pp.read_image(os.path.join(PHOTOS, n))
              for n in ("chelsea.png", "coffee.png", "rocket.jpg")]
    if args.photo:
        width, height = map(int, args.photo.split("x"))
        photos = [pp.resize(photo, (width, height), "pil-bilinear") for photo in photos]
    images = [photos[i % len(photos)] for i in range(args.images)]
    options = dict(mean=(0.485, 0.456, 0.406), std=(0.229, 0.224, 0.225))
    reference, _ = pp.letterbox_batch(images, args.size, jobs=1, **options)
    shape = "x".join(map(str, photos[0].shape[1::-1])) if args.photo else "bundled"
    print(f"{args.images} {shape} images to {args.size} x {args.size}, best of {args.runs} "
          f"rounds, {len(os.sched_getaffinity(0))} cores allowed")
    for jobs in args.jobs:  # the same bytes at every thread count, checked before timing
        assert pp.letterbox_batch(images, args.size, jobs=jobs, **options)[0].tobytes() == \
            reference.tobytes()
    del reference
    best = {jobs: (float("inf"), 0.0) for jobs in args.jobs}
    for _ in range(args.runs):
        for jobs in args.jobs:
            start, cpu = time.perf_counter(), time.process_time()
            pp.letterbox_batch(images, args.size, jobs=jobs, **options)
            wall = time.perf_counter() - start
            if wall < best[jobs][0]:
                best[jobs] = wall, (time.process_time() - cpu) / wall
    # CPU seconds per wall second: near the thread count when the threads
    # really run at once (the library runs without Python's lock), lower
    # when they wait for the lock or for cores that other work holds.
    print("| threads | seconds per batch | images per second | speed-up | CPU / wall |")
    print("|---|---|---|---|---|")
    first = best[args.jobs[0]][0]
    for jobs in args.jobs:
        wall, busy = best[jobs]
        print(f"| {jobs} | {wall:.4f} | {args.images / wall:.0f} | {first / wall:.2f} "
              f"| {busy:.2f} |")

if __name__ == "__main__":
    main()
