"""One 1920x1080 image through each preset against the pipeline it
reproduces, in one interleaved run on one core: the torchvision preset
(prepare(..., preset="torchvision", resize=256) to 224) against
torchvision's Resize(256) + CenterCrop(224) + ToTensor() + Normalize on a
PIL image (made once, outside the timing), and the detection preset
(prepare(..., preset="ultralytics") to 640) against the letterbox in cv2
and numpy as python/tests/test_presets.py writes it (cv2.resize
INTER_LINEAR, copyMakeBorder, channel flip, CHW, float32 / 255 in numpy). Each repetition times both pairs once, ours and the peer's
in turn; the table gives medians in µs and the ratio. Pin it to one core:

    taskset -c 3 /usr/bin/python3 bench/presets_vs_peers.py [--repeat 15]

with PIXELPREP_LIBRARY and PIXELPREP_PIPELINE_LIBRARY naming the built
libraries. The image is testdata/photos/rocket.jpg resized (by cv-area) to
1920x1080. Both sides' outputs are checked equal bit for bit first.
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
import torch  # noqa: E402
from PIL import Image  # noqa: E402
from torchvision import transforms  # noqa: E402

import pixelprep  # noqa: E402
from filters_vs_peers import seconds  # noqa: E402  (this folder)

sys.path.insert(0, os.path.join(HERE, "..", "python", "tests"))
# The letterbox's rules as the test writes them with cv2.
from test_presets import detection_letterbox  # noqa: E402

MEAN, STD = (0.485, 0.456, 0.406), (0.229, 0.224, 0.225)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()
    cv2.setNumThreads(1)
    torch.set_num_threads(1)
    photo = pixelprep.read_image(os.path.join(HERE, "..", "testdata", "photos", "rocket.jpg"))
    bgr = pixelprep.resize(photo, (1920, 1080), "cv-area")
    rgb = numpy.ascontiguousarray(bgr[:, :, ::-1])
    pil_image = Image.fromarray(rgb)
    classify = transforms.Compose([transforms.Resize(256), transforms.CenterCrop(224),
                                   transforms.ToTensor(), transforms.Normalize(MEAN, STD)])
    cases = [
        ("torchvision: Resize(256) + CenterCrop(224) + ToTensor + Normalize",
         lambda: pixelprep.prepare(rgb, 224, preset="torchvision", resize=256, order="rgb")[0][0],
         lambda: classify(pil_image).numpy()),
        ("ultralytics: letterbox to 640",
         lambda: pixelprep.prepare(bgr, 640, preset="ultralytics")[0][0],
         lambda: detection_letterbox(bgr, 640)[0]),
    ]
    timed = []
    for name, ours, peer in cases:
        if not numpy.array_equal(ours().view(numpy.uint32), peer().view(numpy.uint32)):
            sys.exit(f"{name}: the preset differs from its peer")
        inner = max(1, int(0.05 / max(seconds(peer, 1), 1e-6)))
        timed.append((name, ours, peer, inner, [], []))
    for _ in range(args.repeat):
        for _, ours, peer, inner, ours_times, peer_times in timed:
            ours_times.append(seconds(ours, inner))
            peer_times.append(seconds(peer, inner))
    print("| 1920x1080, one core | pixelprep.prepare µs | peer µs | ratio |")
    print("|---|---:|---:|---:|")
    for name, _, _, _, ours_times, peer_times in timed:
        mine, theirs = statistics.median(ours_times), statistics.median(peer_times)
        print(f"| {name} | {mine * 1e6:.0f} | {theirs * 1e6:.0f} | {mine / theirs:.2f} |")


if __name__ == "__main__":
    main()
