"""letterbox and letterbox_batch: pixelprep-letterbox's job on arrays,
through the pipeline library's code for it, so the same pixels give the same
float bits as the program's .npy file."""
import ctypes
import math
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy

from . import _checks, _pipeline
from ._memory import image_record

_LAYOUTS = ("nchw", "nhwc")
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
    record: _pipeline.TensorOptions
    size: int
    gray: bool
    interleaved: bool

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
             gray: Any, filter: Any = "pixelprep") -> Tuple[_Options, numpy.dtype]:
    size = _checks.count(size, "size")
    if isinstance(pad, (int, numpy.integer)):
        pad = (_checks.count(pad, "pad"),) * 3
    else:
        for i, part in enumerate(_checks.items(pad, "pad", 3, "red, green, blue")):
            _checks.count(part, f"pad[{i}]")
    pad = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    if not isinstance(layout, str):
        raise TypeError(f"layout must be 'nchw' or 'nhwc', got {type(layout).__name__}")
    if layout.lower() not in _LAYOUTS:
        raise ValueError(f"layout must be 'nchw' or 'nhwc', got {layout!r}")
    if fit not in _FITS:
        raise ValueError(f"fit must be one of {', '.join(map(repr, _FITS))}, got {fit!r}")
    if not isinstance(gray, bool):
        raise TypeError(f"gray must be True or False, got {type(gray).__name__}")
    if dtype is None:  # numpy's float64, which no one asks for by None
        raise TypeError("dtype must be a floating-point type, got None")
    out_type = numpy.dtype(dtype)
    if out_type.kind != "f":
        raise TypeError(f"dtype must be a floating-point type, got {out_type}")
    record = _pipeline.library().PixelprepDefaultTensorOptions()
    record.width = record.height = max(min(size, 2**31 - 1), -2**31)
    record.fit = _pipeline.FITS[fit]
    record.filter = _pipeline.filter_number(filter)
    record.pad_rgb[:] = pad
    if mean is not None:
        record.subtract_mean = 1
        record.mean_rgb[:] = _triple(mean, "mean")
    if std is not None:
        record.std_rgb[:] = _triple(std, "std")
    record.gray = gray
    record.interleaved = layout.lower() == "nhwc"
    # The float32 samples are converted to out_type here: checked as the
    # library's float16 samples when they are to become those.
    checked = type(record).from_buffer_copy(record)
    if out_type == numpy.float16:
        checked.dtype = _pipeline.DTYPES["float16"]
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    if _pipeline.library().PixelprepCheckTensorOptions(ctypes.byref(checked), reason,
                                                       len(reason)) != 0:
        raise ValueError(reason.value.decode())
    return _Options(record, size, gray, bool(record.interleaved)), out_type


def applied_normalisation(**options: Any) -> _pipeline.Normalisation:
    """What letterbox with these options subtracts and divides by, on the
    byte scale (the pipeline library's account, which the manifests give)."""
    record = _options(**options)[0].record
    normalisation = _pipeline.Normalisation()
    _pipeline.library().PixelprepAppliedNormalisation(ctypes.byref(record),
                                                      ctypes.byref(normalisation))
    return normalisation


def check_options(**options: Any) -> None:
    """Raises as letterbox would for these keywords, without an image."""
    _options(**options)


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


def _letterbox_into(image: Any, options: _Options, tensor: numpy.ndarray,
                    what: str) -> Placement:
    """Writes image's tensor into tensor (float32, C-contiguous, of
    options.tensor_shape()) through the pipeline library, the program's
    code: one call, made without Python's lock."""
    _check_image(image, what)
    source, _keep = image_record(image, what)
    placement = _pipeline.Placement()
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    if _pipeline.library().PixelprepTensor(
            ctypes.byref(source), ctypes.byref(options.record), ctypes.byref(placement),
            tensor.ctypes.data, tensor.nbytes, reason, len(reason)) != 0:
        text = reason.value.decode("utf-8", "replace")
        if text == "out of memory":
            raise MemoryError(f"{what}: {text}")
        raise ValueError(f"{what}: {text}")
    p = placement
    return Placement((p.scale_x, p.scale_y), (p.offset_x, p.offset_y),
                     (p.resized_width, p.resized_height), (p.width, p.height))


def letterbox(image: Any, size: int = 640, *, pad: Union[int, Sequence[int]] = 114,
              mean: Optional[Union[float, Sequence[float]]] = None,
              std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
              dtype: Any = numpy.float32, fit: str = "letterbox",
              gray: bool = False, filter: str = "pixelprep") -> Tuple[numpy.ndarray, Placement]:
    """image, a (height, width, 3) uint8 blue-green-red array, as a model's
    input: resized with its aspect ratio kept to fit a size x size canvas of
    the pad colour (red, green, blue, or one value for all), centred (odd
    slack leaves the extra pixel right or bottom), and turned into floats
    (v - 255 mean) / (255 std), each product and the quotient rounded to
    single precision, red, green, blue (or one gray channel), mean and std on
    the [0, 1] scale like pixelprep-letterbox's --mean and --std (this
    differs from (v / 255 - mean) / std in the last bits).

    Returns (tensor, placement): tensor has shape (1, C, size, size) for
    layout "nchw" or (1, size, size, C) for "nhwc", computed in float32 (the
    program's bits) and then converted to dtype; placement says where the
    image landed. fit="stretch" resizes to size x size, ignoring the aspect
    ratio, and pads nothing. filter names the resize, as for resize and
    pixelprep-letterbox's --filter ("pil-bilinear", "cv-linear", ...; the
    core library's "pixelprep" by default).
    """
    options, out_type = _options(size, pad, mean, std, layout, dtype, fit, gray, filter)
    tensor = numpy.empty((1,) + options.tensor_shape(), numpy.float32)
    placement = _letterbox_into(image, options, tensor[0], "image")
    return tensor.astype(out_type, copy=False), placement


def letterbox_batch(images: Sequence[Any], size: int = 640, *,
                    pad: Union[int, Sequence[int]] = 114,
                    mean: Optional[Union[float, Sequence[float]]] = None,
                    std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
                    dtype: Any = numpy.float32, fit: str = "letterbox", gray: bool = False,
                    filter: str = "pixelprep",
                    jobs: Optional[int] = None) -> Tuple[numpy.ndarray, List[Placement]]:
    """letterbox of every image, stacked into one (N, C, size, size) (or
    (N, size, size, C)) batch, with the list of placements. jobs threads
    (default: the CPUs this process may use, as taskset and a cgroup CPU
    quota allow, pixelprep-letterbox's default --jobs) work on the images at once;
    the library runs without Python's lock, so they run in parallel. Same
    bits as letterbox, image by image."""
    options, out_type = _options(size, pad, mean, std, layout, dtype, fit, gray, filter)
    jobs = _pipeline.available_cpus() if jobs is None else _checks.count(jobs, "jobs")
    if jobs < 1:
        raise ValueError(f"jobs must be 1 or more, got {jobs}")
    images = list(images)
    batch = numpy.empty((len(images),) + options.tensor_shape(), numpy.float32)

    workers = max(min(jobs, len(images)), 1)
    placements: List[Optional[Placement]] = [None] * len(images)

    def work(first: int) -> None:
        # Every workers-th image from first: mixed sizes spread evenly.
        for index in range(first, len(images), workers):
            placements[index] = _letterbox_into(images[index], options, batch[index],
                                                f"images[{index}]")

    if workers <= 1:
        work(0)
    else:
        with ThreadPoolExecutor(max_workers=workers) as pool:
            for _ in pool.map(work, range(workers)):
                pass
    return batch.astype(out_type, copy=False), placements
