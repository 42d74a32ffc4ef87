"""pixelprep.resize with each filter against its peer's Python call on the
same image, in one interleaved run: Pillow's Image.resize (the image
converted to a PIL image once, outside the timing) and cv2.resize with
cv2.setNumThreads(1). Each repetition times every (workload, filter) pair
once, ours and the peer's in turn; the table gives medians in µs and the
ratio. Pin it to one core:

    taskset -c 3 /usr/bin/python3 bench/filters_vs_peers.py [--repeat 15] [--filters all]

with PIXELPREP_LIBRARY and PIXELPREP_PIPELINE_LIBRARY naming the built
libraries. The image is testdata/photos/rocket.jpg resized (by cv-area) to
1920x1080, three channels.
"""
import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python"))

import cv2  # noqa: E402
import numpy  # noqa: E402
from PIL import Image  # noqa: E402

import pixelprep  # noqa: E402

PIL_FILTERS = {"pil-nearest": Image.NEAREST, "pil-box": Image.BOX,
               "pil-bilinear": Image.BILINEAR, "pil-hamming": Image.HAMMING,
               "pil-bicubic": Image.BICUBIC, "pil-lanczos": Image.LANCZOS}
CV_FILTERS = {"cv-nearest": cv2.INTER_NEAREST, "cv-linear": cv2.INTER_LINEAR,
              "cv-linear-exact": cv2.INTER_LINEAR_EXACT, "cv-area": cv2.INTER_AREA,
              "cv-cubic": cv2.INTER_CUBIC}
TARGETED = ["pil-bilinear", "pil-bicubic", "cv-linear", "cv-area"]
SIZES = [(224, 224), (640, 360)]


def seconds(call, inner):
    start = time.perf_counter()
    for _ in range(inner):
        call()
    return (time.perf_counter() - start) / inner


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    parser.add_argument("--filters", default="targeted", choices=["targeted", "all"])
    args = parser.parse_args()
    cv2.setNumThreads(1)
    photo = pixelprep.read_image(os.path.join(HERE, "..", "testdata", "photos", "rocket.jpg"))
    image = pixelprep.resize(photo, (1920, 1080), "cv-area")
    pil_image = Image.fromarray(image)
    filters = TARGETED if args.filters == "targeted" else [*PIL_FILTERS, *CV_FILTERS]
    cases = []
    for size in SIZES:
        for name in filters:
            ours = (lambda s=size, n=name: pixelprep.resize(image, s, n))
            if name in PIL_FILTERS:
                peer = (lambda s=size, f=PIL_FILTERS[name]: pil_image.resize(s, f))
            else:
                peer = (lambda s=size, f=CV_FILTERS[name]: cv2.resize(image, s, interpolation=f))
            expected = numpy.asarray(peer())
            if not numpy.array_equal(expected, ours()):
                sys.exit(f"{name} to {size} differs from its peer")
            inner = max(1, int(0.02 / max(seconds(peer, 1), 1e-6)))
            cases.append((f"1920x1080 -> {size[0]}x{size[1]}", name, ours, peer, inner, [], []))
    for _ in range(args.repeat):
        for _, _, ours, peer, inner, ours_times, peer_times in cases:
            ours_times.append(seconds(ours, inner))
            peer_times.append(seconds(peer, inner))
    print("| workload | filter | pixelprep.resize µs | peer µs | ratio |")
    print("|---|---|---:|---:|---:|")
    for workload, name, _, _, _, ours_times, peer_times in cases:
        mine, theirs = statistics.median(ours_times), statistics.median(peer_times)
        print(f"| {workload} | {name} | {mine * 1e6:.1f} | {theirs * 1e6:.1f} | "
              f"{mine / theirs:.2f} |")


if __name__ == "__main__":
    main()
