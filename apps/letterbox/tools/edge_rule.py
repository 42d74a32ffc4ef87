"""Measures how pixelprep's bilinear resize differs from OpenCV's cv2.resize
(INTER_LINEAR) and Pillow's resize (BILINEAR) at the edges, prints the
manual's table and draws docs/edge_rule.png.

    PYTHONPATH=python PIXELPREP_LIBRARY=build/default/libpixelprep.so \\
        /usr/bin/python3 apps/letterbox/tools/edge_rule.py

Needs numpy, matplotlib, python3-opencv and Pillow (Debian packages).
"""
import os

import cv2
import matplotlib
import numpy
from PIL import Image

import pixelprep as pp

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
# (source width, height), (target width, height): upscales, the same size,
# downscales.
CASES = [((10, 10), (640, 640)), ((64, 64), (224, 224)), ((320, 240), (640, 480)),
         ((100, 100), (300, 300)), ((600, 400), (640, 427)), ((64, 64), (64, 64)),
         ((640, 480), (320, 240)), ((1000, 700), (640, 448)), ((1920, 1080), (1280, 720)),
         ((1920, 1080), (640, 360)), ((1920, 1080), (224, 224))]


def opencv(src, width, height):
    return cv2.resize(src, (width, height), interpolation=cv2.INTER_LINEAR)


def pillow(src, width, height):
    return numpy.asarray(Image.fromarray(src).resize((width, height), Image.BILINEAR))


def difference(src, width, height, peer):
    """|pixelprep - peer| per pixel, the largest over the channels."""
    ours = pp.resize_bilinear(src, width, height).astype(int)
    return numpy.abs(ours - peer(src, width, height).astype(int)).max(axis=2)


def bands(diff, tolerance):
    """Rows at the top and bottom and columns at the left and right, counted
    from the edge to the deepest one (within half the image) that differs by
    more than tolerance in the middle half of the other axis; then the
    largest difference in those bands and inside them."""
    height, width = diff.shape

    def depth(profile):
        deep = numpy.nonzero(profile[:len(profile) // 2] > tolerance)[0]
        return int(deep[-1]) + 1 if deep.size else 0

    rows = diff[:, width // 4:width - width // 4].max(axis=1)
    columns = diff[height // 4:height - height // 4].max(axis=0)
    top, bottom, left, right = depth(rows), depth(rows[::-1]), depth(columns), depth(columns[::-1])
    inside = diff[top:height - bottom, left:width - right]
    return top, bottom, left, right, int(diff.max()), int(inside.max(initial=0))


def row(measured, width, height):
    """The table's cells of one peer: where, largest, largest inside."""
    top, bottom, left, right, largest, inside = measured
    if 2 * max(top, bottom) >= height or 2 * max(left, right) >= width:
        return f"everywhere | {largest} | –"
    return f"{top}, {bottom}, {left}, {right} | {largest} | {inside}"


def measure(random):
    """Prints the table of CASES on random bytes against both peers."""
    print("| resize | OpenCV: rows top, bottom, columns left, right | largest | inside "
          "| Pillow: rows and columns | largest | inside |")
    print("|---|---|---:|---:|---|---:|---:|")
    maps = {}
    for (sw, sh), (w, h) in CASES:
        src = random.integers(0, 256, (sh, sw, 3), numpy.uint8)
        cv = difference(src, w, h, opencv)
        # Pillow rounds on its own as well: inside, up to 2 levels apart.
        pil = bands(difference(src, w, h, pillow), 2)
        ocv = bands(cv, 1)
        print(f"| {sw} x {sh} → {w} x {h} | {row(ocv, w, h)} | {row(pil, w, h)} |")
        maps[(sw, sh), (w, h)] = (cv, ocv)
    return maps


def photo_figures():
    photo = cv2.imread(os.path.join(ROOT, "testdata", "photos", "coffee.png"))
    t, b, l, r, largest, inside = bands(difference(photo, 640, 427, opencv), 1)
    print(f"coffee.png 600 x 400 → 640 x 427 against OpenCV: rows {t}, {b}, columns {l}, {r}, "
          f"largest {largest}, inside {inside}")


def profiles(axes):
    """4 to 8 samples 0, 100, 200, 250 down the rows and across the columns."""
    samples = numpy.array([0, 100, 200, 250], numpy.uint8)
    positions = (numpy.arange(8) + 0.5) / 2 - 0.5  # output centres in source units
    for ax, axis in zip(axes, ("rows (vertical)", "columns (horizontal)")):
        vertical = axis.startswith("rows")
        src = numpy.repeat(samples[:, None] if vertical else samples[None, :], 4,
                           axis=1 if vertical else 0)[:, :, None].repeat(3, axis=2)
        pick = (lambda a: a[:, 0, 0]) if vertical else (lambda a: a[0, :, 0])
        ours = pick(pp.resize_bilinear(src, 8, 8))
        ax.plot(numpy.arange(4), samples, "ks", markersize=8, label="source samples")
        ax.plot(positions, pick(opencv(src, 8, 8)), "o-", color="tab:blue",
                label="OpenCV INTER_LINEAR")
        ax.plot(positions, pick(pillow(src, 8, 8)), "x--", color="tab:green", markersize=9,
                label="Pillow BILINEAR")
        ax.plot(positions, ours, "D-", color="tab:red", label="pixelprep")
        for x, y in zip(positions, ours):
            ax.annotate(str(y), (x, y), textcoords="offset points", xytext=(0, -14),
                        ha="center", fontsize=7, color="tab:red")
        print(axis, "pixelprep", ours.tolist())
        ax.set_title("4 to 8, " + axis)
        ax.set_xlabel("position in source pixels")
        ax.set_xticks(range(4))
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("value")
    axes[0].legend(fontsize=7, loc="upper left")


def difference_maps(axes, maps):
    shown = [((10, 10), (640, 640)), ((64, 64), (224, 224)), ((64, 64), (64, 64))]
    for ax, case in zip(axes, shown):
        diff, (t, b, l, r, largest, _) = maps[case]
        image = ax.imshow(diff, cmap="magma_r", vmin=0, vmax=255, interpolation="nearest")
        (sw, sh), (w, h) = case
        ax.set_title(f"{sw}x{sh} to {w}x{h}, up to {largest}\nrows top {t}, bottom {b}\n"
                     f"columns left {l}, right {r}", fontsize=9)
        ax.set_xticks([0, w - 1])
        ax.set_yticks([0, h - 1])
    plt.colorbar(image, ax=axes, shrink=0.8, label="|pixelprep - OpenCV|, random bytes")


def main():
    maps = measure(numpy.random.default_rng(0))
    photo_figures()
    figure = plt.figure(figsize=(10, 7.6), layout="constrained")
    top, bottom = figure.subfigures(2, 1, height_ratios=[1, 1.1])
    profiles(top.subplots(1, 2, sharey=True))
    difference_maps(bottom.subplots(1, 3), maps)
    out = os.path.join(ROOT, "docs", "edge_rule.png")
    figure.savefig(out, dpi=80)
    print("wrote", out)


if __name__ == "__main__":
    main()
