"""pixelprep from Python: exact 8-bit image preparation through ctypes.

Images are numpy uint8 arrays of shape (height, width, channels), or
(height, width) for one channel, C-contiguous; three channels are blue,
green, red, as OpenCV holds them. Every colour triple (pad colours aside,
which are in the image's byte order) is red, green, blue. Without numpy,
pixelprep.Image wraps a plain buffer and float results are array('f').
Arrays are passed to the library without copies; an output may not share
memory with an input.

Arguments are checked before the library sees them: a wrong type raises
TypeError, an integer outside its C type OverflowError, a sequence of the
wrong length, memory shared between input and output or an unfit image
ValueError; a non-zero status raises PixelprepError (a ValueError) naming
the code and its meaning.

The library is loaded from $PIXELPREP_LIBRARY, else from this package's
folder, else as libpixelprep.so.1 from the system's library path.
read_image, letterbox, resize and the Dask job use a second library,
libpixelprep_pipeline (the program's photo reader, fit and tensors), found
the same way through $PIXELPREP_PIPELINE_LIBRARY.
"""
import ctypes
from typing import Any, Callable, Optional, Sequence, Tuple

from . import _checks, _library
from ._memory import Image, check_apart, float_output, image_bytes, image_record, new_image
from ._reader import (ImageReadError, ReadInfo, decode_image, decode_image_with_info,
                      read_image, read_image_with_info)
from ._version import __version__
from .records import (ExtractParams, ImageBuffer, ImageRect, LayoutInterleaved,
                      LayoutPlanar, PixelprepError, RangeGlobal, RangeNone,
                      RangePerChannel, StatGiven, StatImageGray,
                      StatImagePerChannel, StatNone, rect_record, status_name)

__all__ = [
    "__version__", "ExtractParams", "Image", "ImageBuffer", "ImageRect",
    "LayoutInterleaved", "LayoutPlanar", "PixelprepError", "RangeGlobal",
    "RangeNone", "RangePerChannel", "StatGiven", "StatImageGray",
    "StatImagePerChannel", "StatNone", "ImageReadError", "calc_mean", "calc_min_max", "calc_std",
    "crop_rect", "extract_rgb24_as_color", "extract_rgb24_as_gray",
    "fill_with_pad_value", "paste_rect", "pixel_rgb_to_gray", "read_image",
    "decode_image", "decode_image_with_info",
    "read_image_with_info", "ReadInfo",
    "resize_bilinear", "resize_bilinear_parallel", "status_name",
]

_lib = _library.load()
if __version__ is None:  # a copy of the package away from its source tree
    __version__ = _library.version_of(_lib)

# An image: a numpy uint8 array or a pixelprep.Image.
ImageLike = Any


def _call(name: str, *args: Any) -> None:
    status = getattr(_lib, name)(*args)
    if status != 0:
        raise PixelprepError(name, status)


def _apart(first: ImageBuffer, first_name: str, second: ImageBuffer, second_name: str) -> None:
    check_apart(first, (second.data, image_bytes(second)), f"{first_name} and {second_name}")


def fill_with_pad_value(image: ImageLike, value: Sequence[int]) -> None:
    """Writes the channel tuple value (the image's own byte order, so blue,
    green, red for three channels; 0 to 255 each) into every pixel of image,
    in place."""
    record, _keep = image_record(image, "image", writable=True)
    values = _checks.integers(value, "value", max(record.channels, 0),
                              "one byte per channel", _checks.UINT8)
    _call("FillWithPadValue", ctypes.byref(record), (ctypes.c_uint8 * max(len(values), 1))(*values))


def crop_rect(src: ImageLike, rect: Any, out: Optional[ImageLike] = None) -> ImageLike:
    """The pixels of rect (x, y, width, height) in src, as a new image or
    into out."""
    rect = rect_record(rect)
    source, _keep_src = image_record(src, "src")
    if out is None:
        out = new_image(src, max(rect.width, 0), max(rect.height, 0), source.channels)
    dest, _keep_dst = image_record(out, "out", writable=True)
    _apart(source, "src", dest, "out")
    _call("CropRect", ctypes.byref(source), ctypes.byref(rect), ctypes.byref(dest))
    return out


def paste_rect(src: ImageLike, rect: Any, dst: ImageLike) -> None:
    """Copies src into the pixels of rect (x, y, width, height) of dst, in
    place; src must have the rectangle's size."""
    rect = rect_record(rect)
    source, _keep_src = image_record(src, "src")
    dest, _keep_dst = image_record(dst, "dst", writable=True)
    _apart(source, "src", dest, "dst")
    _call("PasteRect", ctypes.byref(source), ctypes.byref(rect), ctypes.byref(dest))


def _resize(name: str, src: ImageLike, width: int, height: int,
            out: Optional[ImageLike]) -> ImageLike:
    width, height = _checks.integer(width, "width"), _checks.integer(height, "height")
    if width < 0 or height < 0:
        raise ValueError(f"width and height must be 0 or more, got {width}x{height}")
    source, _keep_src = image_record(src, "src")
    if out is None:
        out = new_image(src, width, height, source.channels)
    dest, _keep_dst = image_record(out, "out", writable=True)
    if (dest.width, dest.height) != (width, height):
        raise ValueError(f"out is {dest.width}x{dest.height}, not {width}x{height}")
    _apart(source, "src", dest, "out")
    _call(name, ctypes.byref(source), ctypes.byref(dest))
    return out


def resize_bilinear(src: ImageLike, width: int, height: int,
                    out: Optional[ImageLike] = None) -> ImageLike:
    """src resized to width x height with the library's fixed-point
    bilinear filter, as a new image or into out."""
    return _resize("ResizeBilinear", src, width, height, out)


def resize_bilinear_parallel(src: ImageLike, width: int, height: int,
                             out: Optional[ImageLike] = None) -> ImageLike:
    """As resize_bilinear (same bytes), with scratch memory per row."""
    return _resize("ResizeBilinearParallel", src, width, height, out)


def _three_channels(image: ImageLike, what: str) -> Tuple[ImageBuffer, Any]:
    record, keep = image_record(image, what)
    if record.channels != 3:
        raise ValueError(f"{what} must have 3 channels (blue, green, red), "
                         f"got {record.channels}")
    return record, keep


def _extract(name: str, src: ImageLike, params: Optional[ExtractParams], out: Any,
             shape_of: Callable[[ImageBuffer, ExtractParams], Tuple[int, ...]]) -> Any:
    if params is None:
        params = ExtractParams()
    elif not isinstance(params, ExtractParams):
        raise TypeError(f"params must be an ExtractParams, got {type(params).__name__}")
    source, _keep_src = image_record(src, "src")
    if source.channels != 3:
        # Refused with status 102 (a ValueError, as the statistics' own
        # refusal) before anything is written.
        _call(name, ctypes.byref(source), None, ctypes.byref(params))
    out, pointer, _keep_out = float_output(src, shape_of(source, params), out)
    check_apart(source, (pointer, 4 * _float_count(source, name)), "src and out")
    _call(name, ctypes.byref(source), pointer, ctypes.byref(params))
    return out


def _float_count(source: ImageBuffer, name: str) -> int:
    pixels = max(source.width, 0) * max(source.height, 0)
    return pixels if name == "ExtractRGB24AsGray" else 3 * pixels


def extract_rgb24_as_gray(src: ImageLike, params: Optional[ExtractParams] = None,
                          out: Any = None) -> Any:
    """Weighted gray floats of a three-channel image, normalised as params
    (an ExtractParams; default: none) says: a (height, width) float32 array
    for numpy input, else array('f'), or out."""
    return _extract("ExtractRGB24AsGray", src, params, out,
                    lambda s, p: (s.height, s.width))


def extract_rgb24_as_color(src: ImageLike, params: Optional[ExtractParams] = None,
                           out: Any = None) -> Any:
    """Three-channel floats of a three-channel image, normalised as params
    says: shape (3, height, width) for LayoutPlanar, (height, width, 3) for
    LayoutInterleaved; red, green, blue unless keepChannelOrder is set."""
    return _extract("ExtractRGB24AsColor", src, params, out,
                    lambda s, p: (s.height, s.width, 3) if p.layout == LayoutInterleaved
                    else (3, s.height, s.width))


def pixel_rgb_to_gray(r: float, g: float, b: float) -> float:
    """0.299 r + 0.587 g + 0.114 b in single precision."""
    return _lib.PixelRGBToGray(*(_checks.real(v, n) for v, n in ((r, "r"), (g, "g"), (b, "b"))))


def _pixels(image: ImageLike) -> Tuple[Any, int, Any]:
    record, keep = _three_channels(image, "image")
    return record.data, record.width * record.height, keep


def _floats(count: int) -> list:
    return [ctypes.c_float() for _ in range(count)]


def calc_mean(image: ImageLike) -> Tuple[float, float, float, float]:
    """(mean red, green, blue, gray) of a three-channel image."""
    data, count, _keep = _pixels(image)
    results = _floats(4)
    _lib.CalcMean(data, count, *map(ctypes.byref, results))
    return tuple(r.value for r in results)


def calc_std(image: ImageLike, means: Sequence[float]) -> Tuple[float, float, float, float]:
    """Population (std red, green, blue, gray) around means, a (red, green,
    blue, gray) tuple such as calc_mean gives."""
    centres = _checks.reals(means, "means", 4, "red, green, blue, gray")
    data, count, _keep = _pixels(image)
    results = _floats(4)
    _lib.CalcStd(data, count, *centres, *map(ctypes.byref, results))
    return tuple(r.value for r in results)


def calc_min_max(image: ImageLike) -> Tuple[float, ...]:
    """(min red, max red, min green, max green, min blue, max blue, min over
    all samples, max over all samples) of a three-channel image."""
    data, count, _keep = _pixels(image)
    results = _floats(8)
    _lib.CalcMinMax(data, count, *map(ctypes.byref, results))
    return tuple(r.value for r in results)


# letterbox, letterbox_batch and resize need numpy; the rest of the package does not.
try:
    from ._letterbox import Placement, letterbox, letterbox_batch, prepare
    from ._filters import resize
except ImportError as _missing:
    if getattr(_missing, "name", None) != "numpy":
        raise
else:
    __all__ += ["Placement", "letterbox", "letterbox_batch", "prepare", "resize"]
