"""The job's parsed command line, and the manifest's account of it."""
import argparse
import os
from typing import Any, Dict, Tuple

from .. import _inputs
from .._letterbox import check_options
from .._pipeline import shortest_decimal
from . import _command_line
from ._command_line import fail


class Config:
    """The parsed command line."""

    def __init__(self, args: argparse.Namespace, parser: argparse.ArgumentParser) -> None:
        given = _command_line.values(args, parser)
        self.size, self.pad, self.mean, self.std = (
            given["size"], given["pad"], given["mean"], given["std"])
        self.shard_size, self.max_pixels = given["shard-size"], given["max-pixels"]
        self.jobs, self.workers = given["jobs"], given["workers"]
        self.gray, self.interleaved = given["gray"], given["interleaved"]
        self.scheduler, self.quiet = given["scheduler"], given["quiet"]
        self.files_from = given["files-from"]
        inputs = list(args.inputs)
        try:
            if given["files-from"] is not None:
                inputs += _inputs.read_path_list(given["files-from"])
        except OSError as error:
            fail(str(error))
        if not inputs:
            parser.error("no input images (see --help)")
        self.inputs, self.recursive, self.hidden = inputs, given["recursive"], given["hidden"]
        self.output = _output_stem(given["output"])
        self.fit, self.dtype = given["fit"], given["dtype"]
        self.letterbox = {"size": self.size, "pad": tuple(self.pad), "mean": self.mean,
                          "std": self.std, "layout": "nhwc" if self.interleaved else "nchw",
                          "gray": self.gray, "fit": self.fit, "dtype": self.dtype}
        try:  # the library's own check, which the workers would meet image by image
            check_options(**self.letterbox)
        except ValueError as error:
            parser.error(f"--mean and --std: {error}")
        self.read = {"ignore_orientation": given["ignore-orientation"],
                     "alpha": given["alpha"], "pad": tuple(self.pad),
                     "allow_damaged": given["allow-damaged"], "max_pixels": self.max_pixels}

    @property
    def item_shape(self) -> Tuple[int, int, int]:
        channels = 1 if self.gray else 3
        if self.interleaved:
            return (self.size, self.size, channels)
        return (channels, self.size, self.size)

    def settings(self) -> Dict[str, Any]:
        """The options as the manifest gives them, from dtype on."""
        from .._letterbox import applied_normalisation

        shortest = shortest_decimal
        n = applied_normalisation(**self.letterbox)
        if self.gray:
            applied = {"gray_mean": shortest(n.gray_mean) if n.subtract else None,
                       "gray_std": shortest(n.gray_std)}
        else:
            applied = {"mean": [shortest(v) for v in n.mean] if n.subtract else None,
                       "std": [shortest(v) for v in n.std]}
        return {"dtype": self.dtype, "layout": "NHWC" if self.interleaved else "NCHW",
                "channels": "gray" if self.gray else "rgb", "size": [self.size, self.size],
                "fit": self.fit, "align": "center", "no_upscale": False, "stride": None,
                "pad": self.pad,
                "mean": None if self.mean is None else [shortest(v) for v in self.mean],
                "std": [shortest(v) for v in self.std], "applied": applied}


def _output_stem(output: str) -> str:
    """What --output names: PATH-00000.npy, ..., PATH.json for PATH (a
    trailing .npy dropped), or letterbox-00000.npy, ... inside a folder."""
    if os.path.isdir(output):
        return output + ("" if output.endswith("/") else "/") + "letterbox"
    if len(output) > 4 and output.endswith(".npy") and output[-5] != "/":
        return output[:-4]
    return output
