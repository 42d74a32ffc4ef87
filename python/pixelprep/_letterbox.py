"""prepare, letterbox and letterbox_batch: pixelprep-letterbox's job on
arrays, through the pipeline library's code for it, so the same pixels give
the same float bits as the program's .npy file."""
import ctypes
import math
import os
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy

from . import _checks, _pipeline
from ._memory import image_record

_LAYOUTS = ("nchw", "nhwc")
_ORDERS = {"bgr": 0, "rgb": 1}
# The program's names of the options whose Python names differ.
_PROGRAM_NAMES = {"layout": "interleaved"}


@dataclass(frozen=True)
class Placement:
    """Where an image landed on the canvas: it was resized to `resized`
    (width, height), the part of that from `crop` (x, y; (0, 0) unless
    fit="crop" cut it) was pasted with its top-left corner at `offset` (x,
    y); `scale` is canvas pixels per original pixel, (x, y) (both the same
    for fit="letterbox"; resized / original on each axis for a crop with
    resize); `original` is the image's (width, height)."""
    scale: Tuple[float, float]
    offset: Tuple[int, int]
    resized: Tuple[int, int]
    original: Tuple[int, int]
    crop: Tuple[int, int] = (0, 0)

    def to_original(self, boxes: Any) -> numpy.ndarray:
        """Canvas boxes (x0, y0, x1, y1), an (N, 4) array, mapped back to
        the image's pixel coordinates as float64: x = (x - offset_x +
        crop_x) / scale_x, y likewise. Boxes over the padding map outside
        the image; nothing is clipped."""
        boxes = numpy.asarray(boxes, numpy.float64)
        if boxes.ndim != 2 or boxes.shape[1] != 4:
            raise ValueError(f"boxes must have shape (N, 4), got {boxes.shape}")
        shift = numpy.array(self.crop * 2, numpy.float64) - self.offset * 2
        scale = numpy.array(self.scale * 2, numpy.float64)
        return (boxes + shift) / scale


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


def _preset_number(preset: Any) -> int:
    names = _pipeline.preset_names()
    if preset is None:
        return 0
    if not isinstance(preset, str) or preset not in names[1:]:
        raise ValueError(f"preset must be one of {', '.join(map(repr, names[1:]))}, "
                         f"got {preset!r}")
    return names.index(preset)


def _choice(value: Any, name: str, table: Any) -> int:
    if value not in table:
        raise ValueError(f"{name} must be one of {', '.join(map(repr, table))}, got {value!r}")
    return table[value]


def _options(size: Any, *, preset: Any = None, fit: Any = None, resize: Any = None,
             filter: Any = None, normalize: Any = None, mean: Any = None, std: Any = None,
             pad: Any = None, layout: Any = None, gray: Any = None, order: Any = "bgr",
             dtype: Any = numpy.float32) -> Tuple[_Options, numpy.dtype]:
    """The library's record of the options; None stands for an option not
    given: the preset's value, or the library's default."""
    number = _preset_number(preset)
    given = {name for name, value in (("fit", fit), ("resize", resize), ("filter", filter),
                                      ("normalize", normalize), ("mean", mean), ("std", std),
                                      ("pad", pad), ("layout", layout), ("gray", gray))
             if value is not None}
    fixed = set(_pipeline.library().PixelprepPresetFixes(number).decode().split(","))
    refused = sorted(name for name in given if _PROGRAM_NAMES.get(name, name) in fixed)
    if refused:
        raise ValueError(f"preset {preset!r} sets {', '.join(refused)}")
    size = _checks.integer(size, "size")
    record = _pipeline.library().PixelprepDefaultTensorOptions()
    _pipeline.library().PixelprepApplyPreset(number, ctypes.byref(record), None)
    record.width = record.height = max(min(size, 2**31 - 1), -2**31)
    if fit is not None:
        record.fit = _choice(fit, "fit", _pipeline.FITS)
    if resize is not None:
        record.resize = max(min(_checks.integer(resize, "resize"), 2**31 - 1), -2**31)
    if filter is not None:
        record.filter = _pipeline.filter_number(filter)
    if normalize is not None:
        record.normalize = _choice(normalize, "normalize", _pipeline.NORMALIZE)
    if pad is not None:
        if isinstance(pad, (int, numpy.integer)):
            pad = (pad, pad, pad)
        record.pad_rgb[:] = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    if mean is not None:
        record.subtract_mean = 1
        record.mean_rgb[:] = _triple(mean, "mean")
    if std is not None:
        record.std_rgb[:] = _triple(std, "std")
    if layout is not None:
        if not isinstance(layout, str) or layout.lower() not in _LAYOUTS:
            raise ValueError(f"layout must be 'nchw' or 'nhwc', got {layout!r}")
        record.interleaved = layout.lower() == "nhwc"
    if gray is not None:
        if not isinstance(gray, bool):
            raise TypeError(f"gray must be True or False, got {type(gray).__name__}")
        record.gray = gray
    record.rgb_image = _choice(order, "order", _ORDERS)
    out_type = numpy.dtype(dtype)
    if out_type.kind != "f":
        raise TypeError(f"dtype must be a floating-point type, got {out_type}")
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    lib = _pipeline.library()
    if lib.PixelprepCheckPreset(number, ctypes.byref(record), reason, len(reason)) != 0 or \
            lib.PixelprepCheckTensorOptions(ctypes.byref(record), reason, len(reason)) != 0:
        raise ValueError(reason.value.decode())
    return _Options(record, size, bool(record.gray), bool(record.interleaved)), out_type


def applied_normalisation(**options: Any) -> _pipeline.Normalisation:
    """What letterbox with these options subtracts and divides by, on the
    byte scale (the pipeline library's account, which the manifests give)."""
    record = _options(**options)[0].record
    normalisation = _pipeline.Normalisation()
    _pipeline.library().PixelprepAppliedNormalisation(ctypes.byref(record),
                                                      ctypes.byref(normalisation))
    return normalisation


def _check_image(image: Any, what: str) -> None:
    if not isinstance(image, numpy.ndarray):
        raise TypeError(f"{what} must be a numpy uint8 array of shape (height, width, 3), "
                        f"got {type(image).__name__}")
    if image.ndim != 3 or image.shape[2] != 3:
        raise ValueError(f"{what} must have shape (height, width, 3), "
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
                     (p.resized_width, p.resized_height), (p.width, p.height),
                     (p.crop_x, p.crop_y))


def prepare(image: Any, size: int, *, preset: Optional[str] = None,
            fit: Optional[str] = None, resize: Optional[int] = None,
            filter: Optional[str] = None, normalize: Optional[str] = None,
            mean: Optional[Union[float, Sequence[float]]] = None,
            std: Optional[Union[float, Sequence[float]]] = None,
            pad: Optional[Union[int, Sequence[int]]] = None, layout: Optional[str] = None,
            gray: Optional[bool] = None, order: str = "bgr",
            dtype: Any = numpy.float32) -> Tuple[numpy.ndarray, Placement]:
    """image, a (height, width, 3) uint8 array (blue, green, red; red, green,
    blue with order="rgb"), as a model's input on a size x size canvas.

    preset names a trained pipeline and sets its options; those it sets may
    not be given beside it. "torchvision": Resize(resize) +
    CenterCrop(size) + ToTensor() + Normalize(mean, std), float for float
    (resize required; filter "pil-bilinear" unless given, any filter
    allowed; mean and std ImageNet's unless given). "ultralytics": the
    detection letterbox, cv2.resize INTER_LINEAR to round(w r) x round(h r)
    (Python's round), centred on 114, float32 / 255.

    Without a preset, options not given take pixelprep-letterbox's
    defaults: fit "letterbox" (the whole image, padded with pad, red,
    green, blue or one value; "crop": the shorter side fitted and the centre
    cut out, or with resize=N torchvision's Resize(N) + CenterCrop(size);
    "stretch"), filter "pixelprep" (the core library's resize; "pil-bilinear",
    "cv-linear", ... as resize names them), normalize "pixelprep" ((v - 255
    mean) / (255 std) in single precision; "torch": (v / 255 - mean) / std,
    step by step as torchvision computes it), mean none, std 1 (on the [0, 1]
    scale), layout "nchw" ("nhwc"), gray False (one gray channel).

    Returns (tensor, placement): tensor of shape (1, C, size, size) or (1,
    size, size, C), red, green, blue, computed in float32 and converted to
    dtype; placement says where the image landed.
    """
    options, out_type = _options(size, preset=preset, fit=fit, resize=resize, filter=filter,
                                 normalize=normalize, mean=mean, std=std, pad=pad,
                                 layout=layout, gray=gray, order=order, dtype=dtype)
    tensor = numpy.empty((1,) + options.tensor_shape(), numpy.float32)
    placement = _letterbox_into(image, options, tensor[0], "image")
    return tensor.astype(out_type, copy=False), placement


def letterbox(image: Any, size: int = 640, *, pad: Union[int, Sequence[int]] = 114,
              mean: Optional[Union[float, Sequence[float]]] = None,
              std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
              dtype: Any = numpy.float32, fit: str = "letterbox",
              gray: bool = False, filter: str = "pixelprep") -> Tuple[numpy.ndarray, Placement]:
    """prepare with the letterbox fit: image, a (height, width, 3) uint8
    blue-green-red array, resized with its aspect ratio kept to fit a size x
    size canvas of the pad colour (red, green, blue, or one value for all),
    centred (odd slack leaves the extra pixel right or bottom), and turned
    into floats (v - 255 mean) / (255 std), each product and the quotient
    rounded to single precision, red, green, blue (or one gray channel),
    mean and std on the [0, 1] scale like pixelprep-letterbox's --mean and
    --std (this differs from (v / 255 - mean) / std in the last bits).

    Returns (tensor, placement): tensor has shape (1, C, size, size) for
    layout "nchw" or (1, size, size, C) for "nhwc", computed in float32 (the
    program's bits) and then converted to dtype; placement says where the
    image landed. fit="stretch" resizes to size x size, ignoring the aspect
    ratio, and pads nothing. filter names the resize, as for resize and
    pixelprep-letterbox's --filter ("pil-bilinear", "cv-linear", ...; the
    core library's "pixelprep" by default).
    """
    _letterbox_fit(fit)
    return prepare(image, size, pad=pad, mean=mean, std=std, layout=layout, dtype=dtype,
                   fit=fit, gray=gray, filter=filter)


def _letterbox_fit(fit: Any) -> None:
    if fit not in ("letterbox", "stretch"):
        raise ValueError(f"fit must be one of 'letterbox', 'stretch', got {fit!r}")


def _default_jobs() -> int:
    return len(os.sched_getaffinity(0))


def letterbox_batch(images: Sequence[Any], size: int = 640, *, jobs: Optional[int] = None,
                    **options: Any) -> Tuple[numpy.ndarray, List[Placement]]:
    """prepare of every image (letterbox's defaults: options not given are
    the library's), stacked into one (N, C, size, size) (or (N, size, size,
    C)) batch, with the list of placements. jobs threads (default: the cores
    this process may run on) work on the images at once; the library runs
    without Python's lock, so they run in parallel. Same bits as prepare,
    image by image."""
    options, out_type = _options(size, **options)
    jobs = _default_jobs() if jobs is None else _checks.integer(jobs, "jobs")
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
