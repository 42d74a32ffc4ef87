"""Photos for a PyTorch model, letterboxed as pixelprep-letterbox does:
LetterboxDataset over image files, and collate to batch its items in a
DataLoader. Needs torch; `import pixelprep` alone does not import it.

    from torch.utils.data import DataLoader
    from pixelprep.torch import LetterboxDataset, collate

    loader = DataLoader(LetterboxDataset(paths, 640), batch_size=8,
                        num_workers=4, collate_fn=collate)
    for tensors, placements in loader:
        ...  # boxes back in each photo: placements[i].to_original(boxes)
"""
from typing import Any, List, Sequence, Tuple

import numpy
import torch
from torch.utils.data import Dataset

from . import _letterbox, _reader
from ._placement import Placement

# The options read_image takes; pad and alpha are the program's --pad and
# --alpha, which the reader applies (alpha onto the pad colour).
_READ_OPTIONS = ("ignore_orientation", "alpha", "allow_damaged", "max_pixels")


class LetterboxDataset(Dataset):
    """The photos at paths, each read with read_image and letterboxed with
    letterbox to size (an integer or (width, height)) under options (any of
    both calls' keywords, as the program's options of the same names): item
    i is (tensor, placement), the tensor (C, height, width) (or (height,
    width, C) with layout="nhwc") the program's item i for the same files
    and options, bit for bit. Wrong options fail when the dataset is made."""

    def __init__(self, paths: Sequence[str], size: Any = 640, **options: Any) -> None:
        self.paths = list(paths)
        self.read_options = {k: v for k, v in options.items() if k in _READ_OPTIONS}
        if "pad" in options:
            self.read_options["pad"] = options["pad"]
        self.letterbox_options = {k: v for k, v in options.items() if k not in _READ_OPTIONS}
        self.size = size
        # Checks both sets of options now rather than in a worker.
        _reader.check_alpha(self.read_options.get("alpha", "drop"))
        _letterbox.letterbox(numpy.zeros((1, 1, 3), numpy.uint8), size, **self.letterbox_options)

    def __len__(self) -> int:
        return len(self.paths)

    def __getitem__(self, index: int) -> Tuple[torch.Tensor, Placement]:
        image = _reader.read_image(self.paths[index], **self.read_options)
        tensor, placement = _letterbox.letterbox(image, self.size, output="torch",
                                                 **self.letterbox_options)
        return tensor[0], placement


def collate(items: Sequence[Tuple[torch.Tensor, Placement]]) -> Tuple[torch.Tensor,
                                                                       List[Placement]]:
    """A DataLoader's collate_fn for LetterboxDataset: the items' tensors
    stacked into one (N, ...) batch, and their placements in a list."""
    tensors, placements = zip(*items)
    return torch.stack(tensors), list(placements)


__all__: List[str] = ["LetterboxDataset", "collate"]
