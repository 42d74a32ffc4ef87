"""Draws docs/edge_rule.png: how pixelprep's bilinear resize treats the
edges, beside OpenCV's cv2.resize (INTER_LINEAR) and Pillow's resize
(BILINEAR), and prints the figures the manual quotes.

    /usr/bin/python3 apps/letterbox/tools/edge_rule.py build/default/libpixelprep.so

Needs numpy, matplotlib, python3-opencv and Pillow (Debian packages).
"""
import ctypes
import os
import sys

import cv2
import matplotlib
import numpy
from PIL import Image

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


class ImageBuffer(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("channels", ctypes.c_int32), ("data", ctypes.c_void_p)]


def pixelprep_resize(lib, src, width, height):
    src = numpy.ascontiguousarray(src, numpy.uint8)
    channels = 1 if src.ndim == 2 else src.shape[2]
    dst = numpy.zeros((height, width) + src.shape[2:], numpy.uint8)
    s = ImageBuffer(src.shape[1], src.shape[0], channels, src.ctypes.data)
    d = ImageBuffer(width, height, channels, dst.ctypes.data)
    status = lib.ResizeBilinear(ctypes.byref(s), ctypes.byref(d))
    assert status == 0, status
    return dst


def pillow_resize(src, width, height):
    return numpy.asarray(Image.fromarray(src).resize((width, height), Image.BILINEAR))


def main():
    lib = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "libpixelprep.so.1")
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    samples = numpy.array([0, 100, 200, 250], numpy.uint8)
    # A 4 x 4 source whose rows and columns both step 0, 100, 200, 250: the
    # first output column shows the vertical rule, the first row the horizontal.
    src = numpy.repeat(samples[:, None], 4, axis=1)
    src_h = numpy.repeat(samples[None, :], 4, axis=0)
    results = {}
    for axis, image in (("rows (vertical)", src), ("columns (horizontal)", src_h)):
        ours = pixelprep_resize(lib, image, 8, 8)
        cv = cv2.resize(image, (8, 8), interpolation=cv2.INTER_LINEAR)
        pil = pillow_resize(image, 8, 8)
        pick = (lambda a: a[:, 0]) if axis.startswith("rows") else (lambda a: a[0, :])
        results[axis] = (pick(ours), pick(cv), pick(pil))
        print(axis, "pixelprep", pick(ours).tolist(), "OpenCV", pick(cv).tolist(),
              "Pillow", pick(pil).tolist())

    # A letterboxed upscale of a photo against OpenCV's resize of it.
    photo = cv2.imread(os.path.join(root, "testdata", "photos", "coffee.png"))
    ours = pixelprep_resize(lib, photo, 640, 427).astype(int)
    cv = cv2.resize(photo, (640, 427), interpolation=cv2.INTER_LINEAR).astype(int)
    diff = numpy.abs(ours - cv)
    inner = diff[2:-2, 2:-2]
    print("coffee.png 600x400 -> 640x427: largest difference from OpenCV %d on the "
          "outer two rows and columns, %d inside; %.2f%% of inner samples differ"
          % (max(diff[:2].max(), diff[-2:].max(), diff[:, :2].max(), diff[:, -2:].max()),
             inner.max(), 100.0 * (inner != 0).mean()))

    figure, axes = plt.subplots(1, 2, figsize=(9, 3.4), sharey=True)
    positions = (numpy.arange(8) + 0.5) / 2 - 0.5  # output centres in source units
    for ax, (axis, (ours, cv, pil)) in zip(axes, results.items()):
        ax.plot(numpy.arange(4), samples, "ks", markersize=8, label="source samples")
        ax.plot(positions, cv, "o-", color="tab:blue", label="OpenCV INTER_LINEAR")
        ax.plot(positions, pil, "x--", color="tab:green", markersize=9,
                label="Pillow BILINEAR")
        ax.plot(positions, ours, "D-", color="tab:red", label="pixelprep")
        for x, y in zip(positions, ours):
            ax.annotate(str(y), (x, y), textcoords="offset points", xytext=(0, -14),
                        ha="center", fontsize=7, color="tab:red")
        ax.set_title("4 to 8, " + axis)
        ax.set_xlabel("position in source pixels")
        ax.set_xticks(range(4))
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("value")
    axes[0].legend(fontsize=7, loc="upper left")
    figure.tight_layout()
    out = os.path.join(root, "docs", "edge_rule.png")
    figure.savefig(out, dpi=80)
    print("wrote", out)


if __name__ == "__main__":
    main()
