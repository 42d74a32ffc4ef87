"""prepare, letterbox and letterbox_batch: pixelprep-letterbox's job on
arrays, through the pipeline library's code for it, so the same pixels give
the same float bits as the program's .npy file."""
import ctypes
import math
from dataclasses import dataclass
from typing import Any, List, Optional, Sequence, Tuple, Union

import numpy

from . import _checks, _outputs, _pipeline, _reader, _sources
from ._placement import Placement

_LAYOUTS = ("nchw", "nhwc")
_FITS = tuple(_pipeline.FITS)
_ALIGNS = tuple(_pipeline.ALIGNS)
_ORDERS = ("bgr", "rgb")
# The tensor's colour channels, in order (the program's default, and --bgr).
_CHANNELS = ("rgb", "bgr")
# The program's names of the options whose Python names differ.
_PROGRAM_NAMES = {"layout": "interleaved", "no_upscale": "no-upscale", "channels": "bgr"}


@dataclass(frozen=True)
class _Options:
    record: _pipeline.TensorOptions
    gray: bool
    interleaved: bool
    alpha: str

    def tensor_shape(self, canvas: Tuple[int, int]) -> Tuple[int, int, int]:
        width, height = canvas
        channels = 1 if self.gray else 3
        if self.interleaved:
            return (height, width, channels)
        return (channels, height, width)

    def canvas(self, image: Any) -> Tuple[int, int]:
        """The canvas (width, height): the size asked for, or with minimal
        the one the library places the image record's pixels on."""
        record = self.record
        if not record.minimal:
            return record.width, record.height
        placement = _pipeline.Placement()
        _pipeline.library().PixelprepPlace(image.placed_width or image.width,
                                           image.placed_height or image.height,
                                           ctypes.byref(record), ctypes.byref(placement))
        return placement.canvas_width, placement.canvas_height


def _triple(value: Any, name: str) -> List[float]:
    """A triple of finite reals (one real stands for all three)."""
    values = ([value] * 3 if isinstance(value, (int, float, numpy.number))
              else value)
    triple = _checks.reals(values, name, 3, "red, green, blue")
    if not all(math.isfinite(v) for v in triple):
        raise ValueError(f"{name} must be finite, got {triple}")
    return triple


def _switch(value: Any, name: str) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, got {type(value).__name__}")
    return value


def _choice(value: Any, name: str, choices: Sequence[str]) -> str:
    if value not in choices:
        raise ValueError(f"{name} must be one of {', '.join(map(repr, choices))}, got {value!r}")
    return value


def _size(size: Any) -> Tuple[int, int]:
    """(width, height) of size: one integer for a square, or two."""
    if isinstance(size, (tuple, list)):
        width, height = _checks.integers(size, "size", 2, "width, height")
        for part in (size[0], size[1]):
            _checks.count(part, "size")
        return width, height
    side = _checks.count(size, "size")
    return side, side


def preset_number(preset: Any) -> int:
    names = _pipeline.preset_names()
    if preset is None:
        return 0
    if not isinstance(preset, str) or preset not in names[1:]:
        raise ValueError(f"preset must be one of {', '.join(map(repr, names[1:]))}, "
                         f"got {preset!r}")
    return names.index(preset)


def _options(size: Any = 640, *, preset: Any = None, fit: Any = None, resize: Any = None,
             filter: Any = None, normalize: Any = None, mean: Any = None, std: Any = None,
             pad: Any = None, layout: Any = None, gray: Any = None, align: Any = None,
             no_upscale: Any = None, minimal: Any = None, stride: Any = None,
             channels: Any = None, max_pixels: Any = None, order: Any = "bgr",
             alpha: Any = "drop", dtype: Any = numpy.float32) -> Tuple[_Options, numpy.dtype]:
    """The checked options and the dtype the library writes (dtype itself,
    or float32 for another floating-point dtype). None stands for an option
    not given: the preset's value, or the program's default."""
    number = preset_number(preset)
    named = {"fit": fit, "resize": resize, "filter": filter, "normalize": normalize,
             "mean": mean, "std": std, "pad": pad, "layout": layout, "gray": gray,
             "align": align, "no_upscale": no_upscale, "minimal": minimal, "stride": stride,
             "channels": channels}
    fixed = set(_pipeline.library().PixelprepPresetFixes(number).decode().split(","))
    refused = sorted(name for name, value in named.items()
                     if value is not None and _PROGRAM_NAMES.get(name, name) in fixed)
    if refused:
        raise ValueError(f"preset {preset!r} sets {', '.join(refused)}")
    width, height = _size(size)
    record = _pipeline.library().PixelprepDefaultTensorOptions()
    _pipeline.library().PixelprepApplyPreset(number, ctypes.byref(record), None)
    record.width, record.height = width, height
    if fit is not None:
        record.fit = _pipeline.FITS[_choice(fit, "fit", _FITS)]
    if resize is not None:
        record.resize = _checks.count(resize, "resize")
    if filter is not None:
        record.filter = _pipeline.filter_number(filter)
    if normalize is not None:
        record.normalize = _pipeline.NORMALIZE[_choice(normalize, "normalize",
                                                       tuple(_pipeline.NORMALIZE))]
    if pad is not None:
        if isinstance(pad, (int, numpy.integer)):
            pad = (_checks.count(pad, "pad"),) * 3
        else:
            for i, part in enumerate(_checks.items(pad, "pad", 3, "red, green, blue")):
                _checks.count(part, f"pad[{i}]")
        record.pad_rgb[:] = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    if mean is not None:
        record.subtract_mean = 1
        record.mean_rgb[:] = _triple(mean, "mean")
    if std is not None:
        record.std_rgb[:] = _triple(std, "std")
    if layout is not None:
        if not isinstance(layout, str):
            raise TypeError(f"layout must be 'nchw' or 'nhwc', got {type(layout).__name__}")
        if layout.lower() not in _LAYOUTS:
            raise ValueError(f"layout must be 'nchw' or 'nhwc', got {layout!r}")
        record.interleaved = layout.lower() == "nhwc"
    if gray is not None:
        record.gray = _switch(gray, "gray")
    if align is not None:
        record.align = _pipeline.ALIGNS[_choice(align, "align", _ALIGNS)]
    if no_upscale is not None:
        record.no_upscale = _switch(no_upscale, "no_upscale")
    if minimal is not None:
        record.minimal = _switch(minimal, "minimal")
    if stride is not None:
        record.stride = _checks.integer(stride, "stride")
    if channels is not None:
        record.bgr = _choice(channels, "channels", _CHANNELS) == "bgr"
    if max_pixels is not None:
        record.max_pixels = _checks.integer(max_pixels, "max_pixels", _checks.INT64)
    # Arrays in red, green, blue order are swapped on the canvas, not copied.
    record.rgb_image = _choice(order, "order", _ORDERS) == "rgb"
    _reader.check_alpha(alpha)
    sample = _outputs.sample_types(dtype, None)[0]
    record.dtype = _outputs.LIBRARY_DTYPES[sample]
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    lib = _pipeline.library()
    if lib.PixelprepCheckPreset(number, ctypes.byref(record), reason, len(reason)) != 0 or \
            lib.PixelprepCheckTensorOptions(ctypes.byref(record), reason, len(reason)) != 0:
        raise ValueError(reason.value.decode())
    return _Options(record, bool(record.gray), bool(record.interleaved), alpha), sample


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


def _sources_of(images: Sequence[Any], options: _Options, what: str,
                original_sizes: Optional[Sequence[Any]] = None) -> Tuple[Any, List[Any]]:
    """The library's records of images (what names each by its index), each
    placed by its original size where one is given (None: its own), and
    what keeps their pixels alive."""
    if original_sizes is not None and len(original_sizes) != len(images):
        raise ValueError(f"{len(original_sizes)} original sizes for {len(images)} images")
    pad, alpha_pad = options.record.pad_rgb, options.alpha == "pad"
    sources = (_pipeline.SourceImage * max(len(images), 1))()
    keep = []
    for index, image in enumerate(images):
        sources[index], pixels = _sources.source_record(image, what.format(index), alpha_pad, pad)
        if sources[index].rgb and options.record.rgb_image:
            raise ValueError(f"{what.format(index)}: order is for arrays; PIL images are read "
                             f"as red, green, blue")
        keep.append(pixels)
        size = None if original_sizes is None else original_sizes[index]
        if size is not None:
            sources[index].placed_width, sources[index].placed_height = _size(size)
    return sources, keep


def _tensors(sources: Any, count: int, options: _Options, target: numpy.ndarray, jobs: int,
             what: str) -> List[Placement]:
    """Writes the tensor of each source into target (C-contiguous, one item
    per source) in one call into the pipeline library, which runs jobs
    threads of its own without Python's lock."""
    placements = (_pipeline.Placement * max(count, 1))()
    failed = ctypes.c_size_t()
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    if _pipeline.library().PixelprepTensorBatch(
            sources, count, ctypes.byref(options.record), jobs, placements, target.ctypes.data,
            target.nbytes // max(count, 1), ctypes.byref(failed), reason, len(reason)) != 0:
        text = reason.value.decode("utf-8", "replace")
        if failed.value < count:
            text = f"{what.format(failed.value)}: {text}"
        raise (MemoryError if text.endswith("out of memory") else ValueError)(text)
    return [Placement.from_record(placements[i]) for i in range(count)]


_OPTIONS_TEXT = """size is the canvas, one integer for a square or (width, height). fit
    "letterbox" keeps the aspect ratio and pads with pad (red, green, blue,
    or one value for all); "crop" fills the canvas and cuts the overhang
    off; "stretch" resizes to the canvas. align "center" (odd slack leaves
    the extra pixel right or bottom) or "top-left" places the image or
    picks the part a crop keeps; no_upscale keeps the scale at most 1;
    minimal shrinks the canvas to the smallest multiples of stride that hold
    the letterboxed image. The samples are (v - 255 mean) / (255 std), each
    product and the quotient rounded to single precision, mean and std on
    the [0, 1] scale like the program's --mean and --std (this differs from
    (v / 255 - mean) / std in the last bits), red, green, blue (channels
    "rgb", default), blue, green, red (channels "bgr", the program's --bgr)
    or, with gray, one gray channel; dtype float32 (default), float16 (those values
    rounded to nearest even) or uint8 (the canvas bytes themselves, without
    mean, std or gray) are the program's bytes, another floating-point dtype
    is the float32 result converted. layout "nchw" or "nhwc"; filter names
    the resize, as for resize and the program's --filter. An image fitted
    beyond the canvas (a long strip cropped) to more than max_pixels pixels
    (default 2^28, the program's --max-pixels) is refused, as the resize
    has no window. The image: a
    uint8 array (height, width, 3) blue, green, red, (height, width, 4) with
    alpha, or (height, width) gray, numpy or torch (used in place when
    contiguous), or a PIL image (red, green, blue); alpha "drop" (default)
    keeps the colours, "pad" composites them onto pad, as the program's
    --alpha. The tensor is a new numpy array, a torch tensor with
    output="torch", or out (numpy or torch, of the tensor's shape and dtype)
    filled in place. original_size (width, height) places an image decoded
    smaller than its photo (read_image's shrink_to) by the photo's full size
    (ReadInfo.full_size), so that the placement maps to the photo's pixels
    and the geometry is the program's with --shrink-on-load
    (letterbox_batch: original_sizes, one per image or None)."""


_PRESETS_TEXT = """preset names a trained pipeline and sets its options; those it sets may
    not be given beside it. "torchvision": Resize(resize) +
    CenterCrop(size) + ToTensor() + Normalize(mean, std), float for float
    (resize required; filter "pil-bilinear" unless given, any filter
    allowed; mean and std ImageNet's unless given). "ultralytics": the
    detection letterbox, cv2.resize INTER_LINEAR to round(w r) x round(h r)
    (Python's round), centred on 114, float32 / 255. resize with fit="crop"
    is torchvision's Resize(resize) + CenterCrop(size) on its own; normalize
    "pixelprep" (default) or "torch" ((v / 255 - mean) / std, step by step
    as torchvision computes it); order "rgb" for arrays whose colour is red,
    green, blue (PIL images always are). Options not given take the
    preset's values, or the program's defaults."""


def prepare(image: Any, size: Union[int, Sequence[int]], *, out: Any = None,
            output: str = "numpy", original_size: Optional[Sequence[int]] = None,
            **options: Any) -> Tuple[Any, Placement]:
    options.setdefault("dtype", None)
    wanted = _outputs.sample_types(options["dtype"], out)[1]
    options["dtype"] = wanted
    prepared, sample = _options(size, **options)
    _outputs.check_output(output)
    sources, _keep = _sources_of([image], prepared, "image", [original_size])
    shape = (1,) + prepared.tensor_shape(prepared.canvas(sources[0]))
    target = _outputs.target(shape, sample, out)
    placement = _tensors(sources, 1, prepared, target, 1, "image")[0]
    return _outputs.finish(target, wanted, output, out), placement


prepare.__doc__ = f"""image as a model's input, bit for bit the program's
    (pixelprep-letterbox's) .npy for the same pixels and options: (tensor,
    placement), the tensor of shape (1, C, height, width) ("nhwc": (1,
    height, width, C)), the placement where the image landed.

    {_PRESETS_TEXT}

    {_OPTIONS_TEXT}"""


def letterbox(image: Any, size: Union[int, Sequence[int]] = 640, *,
              pad: Union[int, Sequence[int]] = 114,
              mean: Optional[Union[float, Sequence[float]]] = None,
              std: Optional[Union[float, Sequence[float]]] = None, layout: str = "nchw",
              dtype: Any = None, fit: str = "letterbox", gray: bool = False,
              filter: str = "pixelprep", align: str = "center", no_upscale: bool = False,
              minimal: bool = False, stride: int = 32, channels: str = "rgb",
              max_pixels: int = _reader.DEFAULT_MAX_PIXELS, alpha: str = "drop",
              out: Any = None, output: str = "numpy",
              original_size: Optional[Sequence[int]] = None) -> Tuple[Any, Placement]:
    # Given, not left to a preset: None is no switch here.
    for name, value in (("gray", gray), ("no_upscale", no_upscale), ("minimal", minimal)):
        _switch(value, name)
    return prepare(image, size, pad=pad, mean=mean, std=std, layout=layout, dtype=dtype,
                   fit=fit, gray=gray, filter=filter, align=align, no_upscale=no_upscale,
                   minimal=minimal, stride=stride, channels=channels, max_pixels=max_pixels,
                   alpha=alpha, out=out, output=output, original_size=original_size)


letterbox.__doc__ = f"""prepare without a preset, with the program's defaults
    given: image as a model's input, bit for bit the program's
    (pixelprep-letterbox's) .npy for the same pixels and options: (tensor,
    placement), the tensor of shape (1, C, height, width) ("nhwc": (1,
    height, width, C)), the placement where the image landed.

    {_OPTIONS_TEXT}"""


def letterbox_batch(images: Sequence[Any], size: Union[int, Sequence[int]] = 640, *,
                    out: Any = None, output: str = "numpy", jobs: Optional[int] = None,
                    original_sizes: Optional[Sequence[Any]] = None,
                    **options: Any) -> Tuple[Any, List[Placement]]:
    if options.get("minimal"):
        raise ValueError("minimal gives each image a canvas of its own: not for a batch")
    options.setdefault("dtype", None)
    wanted = _outputs.sample_types(options["dtype"], out)[1]
    options["dtype"] = wanted
    prepared, sample = _options(size, **options)
    _outputs.check_output(output)
    jobs = _pipeline.available_cpus() if jobs is None else _checks.count(jobs, "jobs")
    if jobs < 1:
        raise ValueError(f"jobs must be 1 or more, got {jobs}")
    images = list(images)
    sources, _keep = _sources_of(images, prepared, "images[{}]", original_sizes)
    shape = (len(images),) + prepared.tensor_shape(prepared.canvas(None))
    target = _outputs.target(shape, sample, out)
    placements = _tensors(sources, len(images), prepared, target, jobs, "images[{}]")
    return _outputs.finish(target, wanted, output, out), placements


letterbox_batch.__doc__ = f"""prepare of every image (with letterbox's
    defaults for the options not given), stacked into one (N, C, height,
    width) (or (N, height, width, C)) batch, with the list of placements:
    one call into the pipeline library, which works on jobs images at once
    on threads of its own (default: the CPUs this process may use, as
    taskset and a cgroup CPU quota allow), the same bits as prepare image by
    image. The options are prepare's but minimal, whose canvas is each
    image's own.

    {_PRESETS_TEXT}

    {_OPTIONS_TEXT}"""
