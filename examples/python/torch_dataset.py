"""Photos for a PyTorch model: pixelprep.torch's LetterboxDataset reads and
letterboxes them in a DataLoader's worker processes, ImageNet-normalised.

    python3 examples/python/torch_dataset.py PHOTO... [--size 640]
"""
import argparse

from torch.utils.data import DataLoader

from pixelprep.torch import LetterboxDataset, collate

IMAGENET = {"mean": (0.485, 0.456, 0.406), "std": (0.229, 0.224, 0.225)}


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("photos", nargs="+")
    parser.add_argument("--size", type=int, default=640)
    args = parser.parse_args()
    dataset = LetterboxDataset(args.photos, args.size, **IMAGENET)
    for tensors, placements in DataLoader(dataset, batch_size=4, num_workers=2,
                                          collate_fn=collate):
        # A box the model finds on the first canvas, in that photo's pixels.
        box = placements[0].to_original([0, 0, args.size, args.size], clip=True)
        print(tuple(tensors.shape), [p.offset for p in placements], box.tolist())


if __name__ == "__main__":
    main()
