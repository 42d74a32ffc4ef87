"""pixelprep from Python: exact 8-bit image preparation through ctypes.

Images are numpy uint8 arrays of shape (height, width, channels), or
(height, width) for one channel, C-contiguous; three channels are blue,
green, red, as OpenCV holds them. Every colour triple (pad colours aside,
which are in the image's byte order) is red, green, blue. Without numpy,
pixelprep.Image wraps a plain buffer and float results are array('f').
Arrays are passed to the library without copies. A non-zero status raises
PixelprepError, naming the code and its meaning.

The library is loaded from $PIXELPREP_LIBRARY, else from this package's
folder, else as libpixelprep.so.1 from the system's library path.
"""
import ctypes

from . import _library
from ._version import __version__
from ._memory import Image, float_output, image_record, new_image
from .records import (ExtractParams, ImageBuffer, ImageRect, LayoutInterleaved,
                      LayoutPlanar, PixelprepError, RangeGlobal, RangeNone,
                      RangePerChannel, StatGiven, StatImageGray,
                      StatImagePerChannel, StatNone, status_name)

__all__ = [
    "__version__", "ExtractParams", "Image", "ImageBuffer", "ImageRect", "LayoutInterleaved",
    "LayoutPlanar", "PixelprepError", "RangeGlobal", "RangeNone",
    "RangePerChannel", "StatGiven", "StatImageGray", "StatImagePerChannel",
    "StatNone", "calc_mean", "calc_min_max", "calc_std", "crop_rect",
    "extract_rgb24_as_color", "extract_rgb24_as_gray", "fill_with_pad_value",
    "paste_rect", "pixel_rgb_to_gray", "resize_bilinear",
    "resize_bilinear_parallel", "status_name",
]

_lib = _library.load()
if __version__ is None:  # a copy of the package away from its source tree
    __version__ = _library.version_of(_lib)


def _call(name, *args):
    status = getattr(_lib, name)(*args)
    if status != 0:
        raise PixelprepError(name, status)


def _rect(rect):
    return rect if isinstance(rect, ImageRect) else ImageRect(*rect)


def fill_with_pad_value(image, value):
    """Writes the channel tuple value (the image's own byte order, so blue,
    green, red for three channels) into every pixel of image, in place."""
    record, _keep = image_record(image, "image", writable=True)
    if len(value) != record.channels:
        raise ValueError(f"value needs {record.channels} bytes, got {len(value)}")
    _call("FillWithPadValue", ctypes.byref(record), (ctypes.c_uint8 * len(value))(*value))


def crop_rect(src, rect, out=None):
    """The pixels of rect (x, y, width, height) in src, as a new image or
    into out."""
    rect = _rect(rect)
    source, _keep_src = image_record(src, "src")
    if out is None:
        out = new_image(src, max(rect.width, 0), max(rect.height, 0), source.channels)
    dest, _keep_dst = image_record(out, "out", writable=True)
    _call("CropRect", ctypes.byref(source), ctypes.byref(rect), ctypes.byref(dest))
    return out


def paste_rect(src, rect, dst):
    """Copies src into the pixels of rect (x, y, width, height) of dst, in
    place; src must have the rectangle's size."""
    rect = _rect(rect)
    source, _keep_src = image_record(src, "src")
    dest, _keep_dst = image_record(dst, "dst", writable=True)
    _call("PasteRect", ctypes.byref(source), ctypes.byref(rect), ctypes.byref(dest))


def _resize(name, src, width, height, out):
    source, _keep_src = image_record(src, "src")
    if out is None:
        out = new_image(src, width, height, source.channels)
    dest, _keep_dst = image_record(out, "out", writable=True)
    if (dest.width, dest.height) != (width, height):
        raise ValueError(f"out is {dest.width}x{dest.height}, not {width}x{height}")
    _call(name, ctypes.byref(source), ctypes.byref(dest))
    return out


def resize_bilinear(src, width, height, out=None):
    """src resized to width x height with the library's fixed-point
    bilinear filter, as a new image or into out."""
    return _resize("ResizeBilinear", src, width, height, out)


def resize_bilinear_parallel(src, width, height, out=None):
    """As resize_bilinear (same bytes), with scratch memory per row."""
    return _resize("ResizeBilinearParallel", src, width, height, out)


def _extract(name, src, params, out, shape_of):
    source, _keep_src = image_record(src, "src")
    params = params if params is not None else ExtractParams()
    if source.channels != 3:
        # Refused with status 102 before anything is written.
        _call(name, ctypes.byref(source), None, ctypes.byref(params))
    out, pointer, _keep_out = float_output(src, shape_of(source, params), out)
    _call(name, ctypes.byref(source), pointer, ctypes.byref(params))
    return out


def extract_rgb24_as_gray(src, params=None, out=None):
    """Weighted gray floats of a three-channel image, normalised as params
    (an ExtractParams; default: none) says: a (height, width) float32 array
    for numpy input, else array('f'), or out."""
    return _extract("ExtractRGB24AsGray", src, params, out,
                    lambda s, p: (s.height, s.width))


def extract_rgb24_as_color(src, params=None, out=None):
    """Three-channel floats of a three-channel image, normalised as params
    says: shape (3, height, width) for LayoutPlanar, (height, width, 3) for
    LayoutInterleaved; red, green, blue unless keepChannelOrder is set."""
    return _extract("ExtractRGB24AsColor", src, params, out,
                    lambda s, p: (s.height, s.width, 3) if p.layout == LayoutInterleaved
                    else (3, s.height, s.width))


def pixel_rgb_to_gray(r, g, b):
    """0.299 r + 0.587 g + 0.114 b in single precision."""
    return _lib.PixelRGBToGray(r, g, b)


def _pixels(image):
    record, keep = image_record(image, "image")
    if record.channels != 3:
        raise ValueError(f"image must have 3 channels, got {record.channels}")
    return record.data, record.width * record.height, keep


def _floats(count):
    return [ctypes.c_float() for _ in range(count)]


def calc_mean(image):
    """(mean red, green, blue, gray) of a three-channel image."""
    data, count, _keep = _pixels(image)
    results = _floats(4)
    _lib.CalcMean(data, count, *map(ctypes.byref, results))
    return tuple(r.value for r in results)


def calc_std(image, means):
    """Population (std red, green, blue, gray) around means, a (red, green,
    blue, gray) tuple such as calc_mean gives."""
    data, count, _keep = _pixels(image)
    results = _floats(4)
    _lib.CalcStd(data, count, *means, *map(ctypes.byref, results))
    return tuple(r.value for r in results)


def calc_min_max(image):
    """(min red, max red, min green, max green, min blue, max blue, min over
    all samples, max over all samples) of a three-channel image."""
    data, count, _keep = _pixels(image)
    results = _floats(8)
    _lib.CalcMinMax(data, count, *map(ctypes.byref, results))
    return tuple(r.value for r in results)
