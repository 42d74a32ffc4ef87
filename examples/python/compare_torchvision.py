"""How far pixelprep's letterbox is from the same job in torchvision
(Resize, Pad, ToTensor, Normalize from the same decoded pixels), in 8-bit
steps, for each photo given:

    python3 examples/python/compare_torchvision.py PHOTO... [--size 640]
"""
import argparse
from typing import Any, Dict, Sequence

import numpy
import torch

import pixelprep as pp

IMAGENET = {"mean": (0.485, 0.456, 0.406), "std": (0.229, 0.224, 0.225)}


def torchvision_letterbox(image: numpy.ndarray, placement: "pp.Placement", size: int,
                          pad: int = 114, mean: Sequence[float] = (0, 0, 0),
                          std: Sequence[float] = (1, 1, 1)) -> torch.Tensor:
    """The same job in torchvision, from the same blue-green-red pixels:
    Resize to the placement's size, Pad to the canvas, ToTensor, Normalize."""
    from PIL import Image
    from torchvision import transforms

    (width, height), (left, top) = placement.resized, placement.offset
    pipeline = transforms.Compose([
        transforms.Resize((height, width)),
        transforms.Pad((left, top, size - width - left, size - height - top), fill=(pad,) * 3),
        transforms.ToTensor(),
        transforms.Normalize(mean, std),
    ])
    return pipeline(Image.fromarray(numpy.ascontiguousarray(image[:, :, ::-1])))


def compare_with_torchvision(path: str, size: int = 640) -> Dict[str, Any]:
    """How far pixelprep's letterbox and torchvision's are apart for the
    photo at path, ImageNet-normalised, in 8-bit steps of the [0, 1] scale
    (a difference times 255 * std): the largest and the mean over the
    canvas, the same inside the photo two pixels away from its edges, and the
    share of values that differ at all."""
    image = pp.read_image(path)
    ours, placement = pp.letterbox(image, size, **IMAGENET)
    theirs = torchvision_letterbox(image, placement, size, **IMAGENET).numpy()
    std = numpy.array(IMAGENET["std"], numpy.float32).reshape(3, 1, 1)
    steps = numpy.abs(ours[0] - theirs) * std * 255
    (width, height), (x, y) = placement.resized, placement.offset
    inner = steps[:, y + 2:y + height - 2, x + 2:x + width - 2]
    return {"resized": placement.resized, "max": float(steps.max()), "mean": float(steps.mean()),
            "interior_max": float(inner.max(initial=0)),
            "interior_mean": float(inner.mean()) if inner.size else 0.0,
            "share_differing": float((steps > 0).mean())}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--size", type=int, default=640)
    args = parser.parse_args()
    print("| photo | resized | max | mean | interior max | interior mean | share differing |")
    print("|---|---|---|---|---|---|---|")
    for path in args.photos:
        f = compare_with_torchvision(path, args.size)
        print(f"| {path} | {f['resized'][0]}x{f['resized'][1]} | {f['max']:.2f} "
              f"| {f['mean']:.3f} | {f['interior_max']:.2f} | {f['interior_mean']:.3f} "
              f"| {f['share_differing']:.3f} |")


if __name__ == "__main__":
    main()
