"""resize: an array resized by one of the pipeline library's filters, the
core library's rule or the bytes of Pillow's or OpenCV's resize."""
import ctypes
from typing import Any, Sequence

import numpy

from . import _checks, _pipeline
from ._memory import image_record


def resize(image: Any, size: Sequence[int], filter: str = "pixelprep", *,
           alpha: bool = True) -> numpy.ndarray:
    """image, a uint8 array (height, width) or (height, width, channels),
    resized to size (width, height) by filter, as a new array of the same
    kind: "pixelprep" (the core library's bilinear rule), "pil-nearest",
    "pil-box", "pil-bilinear", "pil-hamming", "pil-bicubic", "pil-lanczos"
    (Pillow 9.4's Image.resize with that filter), "cv-nearest", "cv-linear",
    "cv-linear-exact", "cv-area", "cv-cubic" (OpenCV 4.6's cv2.resize with
    INTER_NEAREST, INTER_LINEAR, INTER_LINEAR_EXACT, INTER_AREA,
    INTER_CUBIC). Pillow's filters take the last of 2 or 4 channels as alpha
    and premultiply by it, as Pillow resizes LA and RGBA images; alpha=False
    resizes every channel alone, as for CMYK."""
    number = _pipeline.filter_number(filter)
    if not isinstance(alpha, bool):
        raise TypeError(f"alpha must be True or False, got {type(alpha).__name__}")
    width, height = _checks.integers(size, "size", 2, "width, height")
    if width < 1 or height < 1:
        raise ValueError(f"size must be at least 1x1, got {width}x{height}")
    if not isinstance(image, numpy.ndarray) or image.ndim not in (2, 3):
        raise TypeError("image must be a numpy uint8 array of shape (height, width) or "
                        "(height, width, channels)")
    source, _keep_src = image_record(image, "image")
    out = numpy.empty((height, width) + image.shape[2:], numpy.uint8)
    dest, _keep_dst = image_record(out, "out", writable=True)
    reason = ctypes.create_string_buffer(_pipeline.MESSAGE_BYTES)
    flags = 0 if alpha else 1  # PIXELPREP_RESIZE_NO_ALPHA
    if _pipeline.library().PixelprepResize(ctypes.byref(source), ctypes.byref(dest), number,
                                           flags, reason, len(reason)) != 0:
        raise ValueError(f"image: {reason.value.decode('utf-8', 'replace')}")
    return out
