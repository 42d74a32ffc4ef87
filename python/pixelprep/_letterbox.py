"""letterbox and letterbox_batch: pixelprep-letterbox's job on arrays, with
its options, its geometry and its library calls in its order, so the same
pixels give the same float bits as the program's .npy file."""
import ctypes
import math
import os
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy

from . import _call, _checks
from ._memory import F32P, U8P, image_record
from .records import (ExtractParams, ImageBuffer, ImageRect, LayoutInterleaved, LayoutPlanar,
                      StatGiven, StatNone)

# As the program: a canvas of MAX_SIZE^2 three-byte pixels stays below 2^31
# bytes.
MAX_SIZE = 16384
_LAYOUTS = {"nchw": LayoutPlanar, "nhwc": LayoutInterleaved}
_FITS = ("letterbox", "stretch")


@dataclass(frozen=True)
class Placement:
    """Where an image landed on the canvas: it was resized to `resized`
    (width, height) and pasted with its top-left corner at `offset` (x, y);
    `scale` is canvas pixels per original pixel, (x, y) (both the same for
    fit="letterbox"); `original` is the image's (width, height)."""
    scale: Tuple[float, float]
    offset: Tuple[int, int]
    resized: Tuple[int, int]
    original: Tuple[int, int]

    def to_original(self, boxes: Any) -> numpy.ndarray:
        """Canvas boxes (x0, y0, x1, y1), an (N, 4) array, mapped back to
        the image's pixel coordinates as float64: x = (x - offset_x) /
        scale_x, y likewise. Boxes over the padding map outside the image;
        nothing is clipped."""
        boxes = numpy.asarray(boxes, numpy.float64)
        if boxes.ndim != 2 or boxes.shape[1] != 4:
            raise ValueError(f"boxes must have shape (N, 4), got {boxes.shape}")
        offset = numpy.array(self.offset * 2, numpy.float64)
        scale = numpy.array(self.scale * 2, numpy.float64)
        return (boxes - offset) / scale


@dataclass(frozen=True)
class _Options:
    size: int
    pad_bgr: Tuple[int, int, int]
    params: ExtractParams
    gray: bool
    interleaved: bool
    stretch: bool

    def tensor_shape(self) -> Tuple[int, int, int]:
        channels = 1 if self.gray else 3
        if self.interleaved:
            return (self.size, self.size, channels)
        return (channels, self.size, self.size)


def _triple(value: Any, name: str) -> List[float]:
    """A triple of finite reals (one real stands for all three)."""
    values = ([value] * 3 if isinstance(value, (int, float, numpy.number))
              else value)
    triple = _checks.reals(values, name, 3, "red, green, blue")
    if not all(math.isfinite(v) for v in triple):
        raise ValueError(f"{name} must be finite, got {triple}")
    return triple


def _options(size: Any, pad: Any, mean: Any, std: Any, layout: Any, dtype: Any, fit: Any,
             gray: Any) -> Tuple[_Options, numpy.dtype]:
    size = _checks.integer(size, "size")
    if not 1 <= size <= MAX_SIZE:
        raise ValueError(f"size must be 1 to {MAX_SIZE}, got {size}")
    if isinstance(pad, (int, numpy.integer)):
        pad = (pad, pad, pad)
    red, green, blue = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    if not isinstance(layout, str) or layout.lower() not in _LAYOUTS:
        raise ValueError(f"layout must be 'nchw' or 'nhwc', got {layout!r}")
    if fit not in _FITS:
        raise ValueError(f"fit must be one of {', '.join(map(repr, _FITS))}, got {fit!r}")
    if not isinstance(gray, bool):
        raise TypeError(f"gray must be True or False, got {type(gray).__name__}")
    out_type = numpy.dtype(dtype)
    if out_type.kind != "f":
        raise TypeError(f"dtype must be a floating-point type, got {out_type}")
    # (v / 255 - mean) / std on the [0, 1] scale is (v - 255 mean) / (255
    # std) on the byte scale, each product rounded to single precision.
    f = numpy.float32
    params = ExtractParams(
        meanMode=StatNone if mean is None else StatGiven,
        mean=[f(255) * f(v) for v in (_triple(mean, "mean") if mean is not None else (0, 0, 0))],
        stdMode=StatGiven,
        stdDev=[f(255) * f(v) for v in (_triple(std, "std") if std is not None else (1, 1, 1))],
        layout=_LAYOUTS[layout.lower()])
    return _Options(size, (blue, green, red), params, gray, params.layout == LayoutInterleaved,
                    fit == "stretch"), out_type


def _round_half_away(value: float) -> int:
    """std::lround of a non-negative double, exactly."""
    whole = math.floor(value)
    return whole + 1 if value - whole >= 0.5 else whole


def _place(width: int, height: int, options: _Options) -> Placement:
    size = options.size
    if options.stretch:
        return Placement((size / width, size / height), (0, 0), (size, size), (width, height))
    scale = min(size / width, size / height)
    resized = tuple(min(max(_round_half_away(extent * scale), 1), size)
                    for extent in (width, height))
    offset = ((size - resized[0]) // 2, (size - resized[1]) // 2)
    return Placement((scale, scale), offset, resized, (width, height))


def _check_image(image: Any, what: str) -> None:
    if not isinstance(image, numpy.ndarray):
        raise TypeError(f"{what} must be a numpy uint8 array of shape (height, width, 3), "
                        f"got {type(image).__name__}")
    if image.ndim != 3 or image.shape[2] != 3:
        raise ValueError(f"{what} must have shape (height, width, 3) (blue, green, red), "
                         f"got {image.shape}")
    if 0 in image.shape:
        raise ValueError(f"{what} has no pixels ({image.shape})")
    if image.nbytes >= 2**31 - 1:
        raise ValueError(f"{what} is too large ({image.shape[1]}x{image.shape[0]})")


class _Canvas:
    """One thread's canvas and resize memory, reused from image to image.
    The library is called directly, with records made once: the options were
    checked when they were made, and the memory is this object's own."""

    def __init__(self, options: _Options) -> None:
        size = options.size
        self.options = options
        self.pixels = numpy.empty((size, size, 3), numpy.uint8)
        self.scratch = numpy.empty(size * size * 3, numpy.uint8)
        self.scratch_data = self.scratch.ctypes.data_as(U8P)
        self.record, _keep = image_record(self.pixels, "canvas", writable=True)
        self.canvas = ctypes.byref(self.record)
        self.pad = (ctypes.c_uint8 * 3)(*options.pad_bgr)
        self.params = ctypes.byref(options.params)
        self.extract = "ExtractRGB24AsGray" if options.gray else "ExtractRGB24AsColor"

    def letterbox_into(self, image: Any, tensor: numpy.ndarray, what: str) -> Placement:
        """Writes image's tensor into tensor (float32, C-contiguous, of
        tensor_shape()), with the program's library calls in its order."""
        _check_image(image, what)
        source, _keep = image_record(image, what)
        placement = _place(image.shape[1], image.shape[0], self.options)
        _call("FillWithPadValue", self.canvas, self.pad)
        # At scale 1 the bilinear filter would repeat the next-to-last row
        # and column in place of the last ones, so an image that already
        # fits is pasted as it is.
        piece = source
        if placement.resized != placement.original:
            piece = ImageBuffer(*placement.resized, 3, self.scratch_data)
            _call("ResizeBilinear", ctypes.byref(source), ctypes.byref(piece))
        rect = ImageRect(*placement.offset, *placement.resized)
        _call("PasteRect", ctypes.byref(piece), ctypes.byref(rect), self.canvas)
        _call(self.extract, self.canvas, tensor.ctypes.data_as(F32P), self.params)
        return placement


def letterbox(image: Any, size: int = 640, *, pad: Union[int, Sequence[int]] = 114,
              mean: Optional[Union[float, Sequence[float]]] = None,
              std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
              dtype: Any = numpy.float32, fit: str = "letterbox",
              gray: bool = False) -> Tuple[numpy.ndarray, Placement]:
    """image, a (height, width, 3) uint8 blue-green-red array, as a model's
    input: resized with its aspect ratio kept to fit a size x size canvas of
    the pad colour (red, green, blue, or one value for all), centred (odd
    slack leaves the extra pixel right or bottom), and turned into floats
    (v / 255 - mean) / std, red, green, blue (or one gray channel), mean and
    std on the [0, 1] scale like pixelprep-letterbox's --mean and --std.

    Returns (tensor, placement): tensor has shape (1, C, size, size) for
    layout "nchw" or (1, size, size, C) for "nhwc", computed in float32 (the
    program's bits) and then converted to dtype; placement says where the
    image landed. fit="stretch" resizes to size x size, ignoring the aspect
    ratio, and pads nothing.
    """
    options, out_type = _options(size, pad, mean, std, layout, dtype, fit, gray)
    tensor = numpy.empty((1,) + options.tensor_shape(), numpy.float32)
    placement = _Canvas(options).letterbox_into(image, tensor[0], "image")
    return tensor.astype(out_type, copy=False), placement


def _default_jobs() -> int:
    return len(os.sched_getaffinity(0))


def letterbox_batch(images: Sequence[Any], size: int = 640, *,
                    pad: Union[int, Sequence[int]] = 114,
                    mean: Optional[Union[float, Sequence[float]]] = None,
                    std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
                    dtype: Any = numpy.float32, fit: str = "letterbox", gray: bool = False,
                    jobs: Optional[int] = None) -> Tuple[numpy.ndarray, List[Placement]]:
    """letterbox of every image, stacked into one (N, C, size, size) (or
    (N, size, size, C)) batch, with the list of placements. jobs threads
    (default: the cores this process may run on) work on the images at once;
    the library runs without Python's lock, so they run in parallel. Same
    bits as letterbox, image by image."""
    options, out_type = _options(size, pad, mean, std, layout, dtype, fit, gray)
    jobs = _default_jobs() if jobs is None else _checks.integer(jobs, "jobs")
    if jobs < 1:
        raise ValueError(f"jobs must be 1 or more, got {jobs}")
    images = list(images)
    batch = numpy.empty((len(images),) + options.tensor_shape(), numpy.float32)

    workers = max(min(jobs, len(images)), 1)
    placements: List[Optional[Placement]] = [None] * len(images)

    def work(first: int) -> None:
        # Every workers-th image from first: mixed sizes spread evenly, and
        # one canvas per thread.
        canvas = _Canvas(options)
        for index in range(first, len(images), workers):
            placements[index] = canvas.letterbox_into(images[index], batch[index],
                                                      f"images[{index}]")

    if workers <= 1:
        work(0)
    else:
        with ThreadPoolExecutor(max_workers=workers) as pool:
            for _ in pool.map(work, range(workers)):
                pass
    return batch.astype(out_type, copy=False), placements
