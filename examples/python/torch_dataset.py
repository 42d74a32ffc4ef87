"""Photos for a PyTorch model: a Dataset that reads image files with
pixelprep.read_image and letterboxes them with pixelprep.letterbox, batched
by a DataLoader with two worker processes.

    python3 examples/python/torch_dataset.py PHOTO... [--size 640]
    python3 examples/python/torch_dataset.py --compare-torchvision PHOTO...

The second form letterboxes each photo with torchvision too (Resize, Pad,
ToTensor, Normalize from the same decoded pixels) and prints how far the two
tensors are apart, in 8-bit steps.
"""
import argparse
from typing import Any, Dict, Sequence

import numpy
import torch
from torch.utils.data import DataLoader, Dataset

import pixelprep as pp

IMAGENET = {"mean": (0.485, 0.456, 0.406), "std": (0.229, 0.224, 0.225)}


class LetterboxDataset(Dataset):
    """The photos at paths, each letterboxed to size x size with the options
    of pixelprep.letterbox. An item is a dict: "image", a (3, size, size)
    float32 tensor; "scale" (x, y) and "offset" (x, y), which map the
    model's canvas boxes back to the photo as (box - offset) / scale; and
    "index", the photo's place in paths."""

    def __init__(self, paths: Sequence[str], size: int = 640, **options: Any) -> None:
        self.paths = list(paths)
        self.size = size
        self.options = options
        pp.letterbox(numpy.zeros((1, 1, 3), numpy.uint8), size, **options)  # checks options

    def __len__(self) -> int:
        return len(self.paths)

    def __getitem__(self, index: int) -> Dict[str, Any]:
        image = pp.read_image(self.paths[index])
        tensor, placement = pp.letterbox(image, self.size, **self.options)
        return {"image": torch.from_numpy(tensor[0]),
                "scale": torch.tensor(placement.scale, dtype=torch.float64),
                "offset": torch.tensor(placement.offset),
                "index": index}


def loader(paths: Sequence[str], size: int = 640, batch_size: int = 4, workers: int = 2,
           **options: Any) -> DataLoader:
    """Batches of LetterboxDataset items in path order, decoded and
    letterboxed by worker processes."""
    return DataLoader(LetterboxDataset(paths, size, **options), batch_size=batch_size,
                      num_workers=workers, shuffle=False)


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
    parser.add_argument("--compare-torchvision", action="store_true")
    args = parser.parse_args()
    if args.compare_torchvision:
        print("| photo | resized | max | mean | interior max | interior mean | share differing |")
        print("|---|---|---|---|---|---|---|")
        for path in args.photos:
            f = compare_with_torchvision(path, args.size)
            print(f"| {path} | {f['resized'][0]}x{f['resized'][1]} | {f['max']:.2f} "
                  f"| {f['mean']:.3f} | {f['interior_max']:.2f} | {f['interior_mean']:.3f} "
                  f"| {f['share_differing']:.3f} |")
        return
    for batch in loader(args.photos, args.size, **IMAGENET):
        print(tuple(batch["image"].shape), batch["index"].tolist(),
              batch["offset"].tolist())


if __name__ == "__main__":
    main()
