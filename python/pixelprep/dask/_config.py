"""The job's parsed command line, and the manifest's account of it."""
import argparse
import os
from typing import Any, Dict, Tuple

from .. import _inputs, _pipeline
from .._reader import preset_read_options
from .._pipeline import shortest_decimal
from . import _command_line
from ._command_line import fail

# The program's options that are prepare's, by their names there.
_PREPARE_NAMES = {"fit": "fit", "resize": "resize", "filter": "filter",
                  "normalize": "normalize", "pad": "pad", "mean": "mean", "std": "std",
                  "gray": "gray", "align": "align", "no-upscale": "no_upscale",
                  "bgr": "channels", "max-pixels": "max_pixels"}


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
        self.files_from, self.digest = given["files-from"], given["digest"]
        self.webdataset, self.shrink_on_load = given["webdataset"], given["shrink-on-load"]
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
        self.dtype = given["dtype"]
        self.preset = given["preset"]
        number = _pipeline.preset_names().index(self.preset)
        written = _command_line.given(args)
        fixed = _pipeline.library().PixelprepPresetFixes(number).decode().split(",")
        for name in fixed:
            if name in written:
                parser.error(f"--preset {self.preset} sets --{name}")
        # A preset's options are the library's; the others as given or
        # their defaults.
        kept = [name for name in _PREPARE_NAMES if name not in fixed]
        self.letterbox = {"size": self.size, "dtype": self.dtype,
                          **{_PREPARE_NAMES[name]: _python_value(name, given[name]) for name in kept}}
        if number:
            self.letterbox["preset"] = self.preset
        if "interleaved" not in fixed:
            self.letterbox["layout"] = "nhwc" if self.interleaved else "nchw"
        if not given["resize"]:
            self.letterbox.pop("resize", None)
        from .._letterbox import _options

        try:
            self.record = _options(**self.letterbox)[0].record
        except ValueError as error:
            parser.error(str(error))
        self.fit = [n for n, v in _pipeline.FITS.items() if v == self.record.fit][0]
        self.read = preset_read_options(
            self.preset if number else None,
            ignore_orientation=given["ignore-orientation"], alpha=given["alpha"],
            pad=tuple(self.record.pad_rgb), allow_damaged=given["allow-damaged"],
            max_pixels=self.max_pixels, sixteen_bit=given["sixteen-bit"])

    @property
    def item_shape(self) -> Tuple[int, int, int]:
        width, height = self.size
        channels = 1 if self.gray else 3
        if self.interleaved:
            return (height, width, channels)
        return (channels, height, width)

    def settings(self) -> Dict[str, Any]:
        """The options as the manifest gives them, from dtype on."""
        from .._letterbox import applied_normalisation

        shortest = shortest_decimal
        r = self.record
        n = applied_normalisation(**self.letterbox)
        if r.gray:
            applied = {"gray_mean": shortest(n.gray_mean) if n.subtract else None,
                       "gray_std": shortest(n.gray_std) if n.divide else None}
        else:
            applied = {"mean": [shortest(v) for v in n.mean] if n.subtract else None,
                       "std": [shortest(v) for v in n.std] if n.divide else None}
        # The program's keys, in its order; those after "fit" only when
        # chosen or set by a preset.
        settings: Dict[str, Any] = {
            "dtype": self.dtype, "layout": "NHWC" if r.interleaved else "NCHW",
            "channels": "gray" if r.gray else "bgr" if r.bgr else "rgb",
            "size": list(self.size),
            "fit": self.fit}
        preset = self.preset != "none"
        if preset:
            settings["preset"] = self.preset
        if r.resize:
            settings["resize"] = r.resize
        if self.shrink_on_load:
            settings["shrink_on_load"] = True
        if r.filter:
            settings["filter"] = _pipeline.library().PixelprepFilterName(r.filter).decode()
        if preset or r.normalize:
            settings["normalize"] = list(_pipeline.NORMALIZE)[r.normalize]
        if preset or r.half_even:
            settings["rounding"] = "half-even" if r.half_even else "half-away"
        settings.update({
            "align": list(_pipeline.ALIGNS)[r.align], "no_upscale": bool(r.no_upscale),
            "stride": None, "pad": list(r.pad_rgb),
            "mean": [shortest(v) for v in r.mean_rgb] if r.subtract_mean else None,
            "std": [shortest(v) for v in r.std_rgb], "applied": applied})
        if preset or self.read["sixteen_bit"] != "scale":
            settings["read"] = {"orientation": not self.read["ignore_orientation"],
                                "alpha": self.read["alpha"],
                                "sixteen_bit": self.read["sixteen_bit"]}
        return settings


def _python_value(name: str, value: Any) -> Any:
    """The value of option name as prepare takes it (triples as tuples,
    --bgr as channels)."""
    if name == "bgr":
        return "bgr" if value else "rgb"
    return tuple(value) if isinstance(value, list) else value


def _output_stem(output: str) -> str:
    """What --output names: PATH-00000.npy, ..., PATH.json for PATH (a
    trailing .npy dropped), or letterbox-00000.npy, ... inside a folder."""
    if os.path.isdir(output):
        return output + ("" if output.endswith("/") else "/") + "letterbox"
    if len(output) > 4 and output.endswith(".npy") and output[-5] != "/":
        return output[:-4]
    return output
