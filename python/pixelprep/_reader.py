"""read_image: photos decoded by the pipeline library's reader, the one
pixelprep-letterbox reads them with."""
import ctypes
import os
from dataclasses import dataclass
from typing import Any, Sequence, Tuple, Union

from . import _checks, _pipeline
from ._pipeline import DecodedImage, MESSAGE_BYTES

# The reader's limits: 2^28 pixels (16384 x 16384) unless told otherwise,
# at most three bytes per pixel below 2^31.
DEFAULT_MAX_PIXELS = 1 << 28
LARGEST_MAX_PIXELS = (1 << 31) // 3 - 1
_ALPHA = {"drop": 0, "pad": 1}


@dataclass(frozen=True)
class ReadInfo:
    """What reading a photo found besides its pixels: its size as stored
    (width, height), before the EXIF orientation (1 for none, to 8) was
    applied, and whether it was kept although damaged, with the decoder's
    message."""
    stored: Tuple[int, int]
    orientation: int
    damaged: bool
    damage: str


class ImageReadError(OSError):
    """A photo that cannot be read: missing, unreadable, damaged, or in a
    form the reader refuses. The message is the reader's one-line reason."""


def _read_options(ignore_orientation: Any, alpha: Any, pad: Any, allow_damaged: Any,
                  max_pixels: Any, sixteen_bit: Any) -> _pipeline.ReadOptions:
    for name, value in (("ignore_orientation", ignore_orientation),
                        ("allow_damaged", allow_damaged)):
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be True or False, got {type(value).__name__}")
    if alpha not in _ALPHA:
        raise ValueError(f"alpha must be 'drop' or 'pad', got {alpha!r}")
    if isinstance(pad, int) and not isinstance(pad, bool):
        pad = (pad, pad, pad)
    pad = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    max_pixels = _checks.integer(max_pixels, "max_pixels", ("int64", -2 ** 63, 2 ** 63 - 1))
    if not 1 <= max_pixels <= LARGEST_MAX_PIXELS:
        raise ValueError(f"max_pixels must be 1 to {LARGEST_MAX_PIXELS}, got {max_pixels}")
    if sixteen_bit not in _pipeline.SIXTEEN_BIT:
        raise ValueError(f"sixteen_bit must be one of "
                         f"{', '.join(map(repr, _pipeline.SIXTEEN_BIT))}, got {sixteen_bit!r}")
    return _pipeline.ReadOptions(not ignore_orientation, _ALPHA[alpha], (ctypes.c_uint8 * 3)(*pad),
                                 allow_damaged, max_pixels, _pipeline.SIXTEEN_BIT[sixteen_bit])


def read_image_with_info(path: Union[str, bytes, "os.PathLike[Any]"], *,
                         ignore_orientation: bool = False, alpha: str = "drop",
                         pad: Union[int, Sequence[int]] = 114, allow_damaged: bool = False,
                         max_pixels: int = DEFAULT_MAX_PIXELS,
                         sixteen_bit: str = "scale") -> Tuple[Any, ReadInfo]:
    """read_image's array and the ReadInfo of what reading found."""
    import numpy

    options = _read_options(ignore_orientation, alpha, pad, allow_damaged, max_pixels,
                            sixteen_bit)
    lib = _pipeline.library()
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("path must not contain a NUL character")
    decoded = DecodedImage()
    info = _pipeline.ReadInfo()
    damage = ctypes.create_string_buffer(MESSAGE_BYTES)
    error = ctypes.create_string_buffer(MESSAGE_BYTES)
    if lib.PixelprepReadImage(name, ctypes.byref(options), ctypes.byref(decoded),
                              ctypes.byref(info), damage, MESSAGE_BYTES, error,
                              MESSAGE_BYTES) != 0:
        raise ImageReadError(error.value.decode("utf-8", "replace"))
    try:
        image = numpy.empty((decoded.height, decoded.width, 3), numpy.uint8)
        ctypes.memmove(image.ctypes.data, decoded.pixels, image.nbytes)
    finally:
        lib.PixelprepReleaseImage(ctypes.byref(decoded))
    return image, ReadInfo((info.stored_width, info.stored_height), info.orientation,
                           bool(info.damaged), damage.value.decode("utf-8", "replace"))


def read_image(path: Union[str, bytes, "os.PathLike[Any]"], *,
               ignore_orientation: bool = False, alpha: str = "drop",
               pad: Union[int, Sequence[int]] = 114, allow_damaged: bool = False,
               max_pixels: int = DEFAULT_MAX_PIXELS, sixteen_bit: str = "scale") -> Any:
    """The PNG or JPEG file at path as a (height, width, 3) uint8 numpy array
    in blue, green, red order: the pixels pixelprep-letterbox would
    letterbox with the same options. Photos are turned upright by their
    EXIF orientation unless ignore_orientation; alpha is dropped, or with
    alpha="pad" composited onto pad (red, green, blue, or one value);
    16-bit samples v become round(v * 255 / 65535) (sixteen_bit="scale"),
    v >> 8 as cv2.imread reads them ("high-byte"), or as PIL's
    Image.open(path).convert("RGB") gives them ("pil": 16-bit gray without
    alpha min(v, 255), the others v >> 8); CMYK JPEGs converted. A damaged
    file (one the decoder recovered from) is refused unless allow_damaged,
    and an image of more than max_pixels pixels from its header. Raises
    ImageReadError (an OSError) with the reader's reason."""
    return read_image_with_info(path, ignore_orientation=ignore_orientation, alpha=alpha,
                                pad=pad, allow_damaged=allow_damaged,
                                max_pixels=max_pixels, sixteen_bit=sixteen_bit)[0]
