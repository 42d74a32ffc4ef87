"""The images letterbox takes, as the pipeline library's source records:
numpy and torch uint8 arrays (height, width), (height, width, 3) blue,
green, red, (height, width, 4) with alpha last, and PIL images (red, green,
blue). The library brings each to the blue-green-red image the program
letterboxes (gray to three equal channels, alpha dropped or composited as
the program's --alpha does), so no conversion happens here."""
import sys
from typing import Any, Tuple

import numpy

from . import _pipeline

# Pillow's modes the library reads as they are: (channels, red first).
_PIL_MODES = {"L": (1, False), "LA": (2, False), "RGB": (3, True), "RGBA": (4, True)}
_SHAPES = "(height, width, 3), (height, width, 4) or (height, width)"


def _pil_pixels(image: Any) -> Tuple[numpy.ndarray, bool]:
    """A PIL image's samples (its own copy of them; Pillow gives no view)
    and whether they are red first. Other modes are converted by Pillow to
    RGBA when they carry transparency, else to RGB."""
    if image.mode not in _PIL_MODES:
        transparent = "transparency" in image.info or image.mode.endswith(("A", "a"))
        image = image.convert("RGBA" if transparent else "RGB")
    return numpy.asarray(image), _PIL_MODES[image.mode][1]


def _pixels(image: Any, what: str) -> Tuple[numpy.ndarray, bool]:
    """image's samples as a numpy array (the caller's memory where it can
    be), and whether colour is red first."""
    torch = sys.modules.get("torch")
    if torch is not None and isinstance(image, torch.Tensor):
        if image.dtype != torch.uint8 or image.device.type != "cpu":
            raise TypeError(f"{what} must be a uint8 tensor on the CPU, got {image.dtype} "
                            f"on {image.device}")
        return _shaped(image.contiguous().numpy(), what), False  # a view where contiguous
    pil = sys.modules.get("PIL.Image")
    if pil is not None and isinstance(image, pil.Image):
        return _pil_pixels(image)  # Pillow's gray-alpha mode "LA" included
    if not isinstance(image, numpy.ndarray):
        raise TypeError(f"{what} must be a numpy uint8 array of shape {_SHAPES}, a PIL image "
                        f"or a torch uint8 tensor, got {type(image).__name__}")
    if image.dtype != numpy.uint8:
        raise TypeError(f"{what} must have dtype uint8, got {image.dtype}")
    if not image.flags.c_contiguous:
        raise ValueError(f"{what} must be C-contiguous "
                         "(numpy.ascontiguousarray makes a copy that is)")
    return _shaped(image, what), False


def _shaped(pixels: numpy.ndarray, what: str) -> numpy.ndarray:
    if pixels.ndim not in (2, 3) or (pixels.ndim == 3 and pixels.shape[2] not in (1, 3, 4)):
        raise ValueError(f"{what} must have shape {_SHAPES}, got {pixels.shape}")
    return pixels


def source_record(image: Any, what: str, alpha_pad: bool,
                  pad_rgb: Any) -> Tuple[_pipeline.SourceImage, Any]:
    """(record, keep-alive) of image, alpha dropped or (alpha_pad)
    composited onto pad_rgb (a ctypes array of red, green, blue)."""
    pixels, rgb = _pixels(image, what)
    if 0 in pixels.shape:
        raise ValueError(f"{what} has no pixels ({pixels.shape})")
    height, width = pixels.shape[:2]
    if height * width * 4 >= 2**31 - 1:
        raise ValueError(f"{what} is too large ({width}x{height})")
    channels = pixels.shape[2] if pixels.ndim == 3 else 1
    return _pipeline.SourceImage(width, height, channels, pixels.ctypes.data, rgb, alpha_pad,
                                 pad_rgb), pixels
