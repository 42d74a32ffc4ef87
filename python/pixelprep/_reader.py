"""read_image and decode_image: photos, from files or from memory, decoded by
the pipeline library's reader, the one pixelprep-letterbox reads them with."""
import ctypes
import os
from dataclasses import dataclass
from typing import Any, Dict, Optional, Sequence, Tuple, Union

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
    message; shrink, the scale 1 / shrink (1, 2, 4 or 8) a JPEG was decoded
    at with shrink_to."""
    stored: Tuple[int, int]
    orientation: int
    damaged: bool
    damage: str
    shrink: int = 1

    @property
    def full_size(self) -> Tuple[int, int]:
        """(width, height) of the photo at full scale, upright: what to
        place an image decoded smaller by (prepare's original_size)."""
        width, height = self.stored
        return (height, width) if self.orientation >= 5 else (width, height)


class ImageReadError(OSError):
    """A photo that cannot be read: missing, unreadable, damaged, or in a
    form the reader refuses. The message is the reader's one-line reason."""


def check_alpha(alpha: Any) -> None:
    """alpha names one of the reader's rules for alpha ("drop", "pad")."""
    if alpha not in _ALPHA:
        raise ValueError(f"alpha must be 'drop' or 'pad', got {alpha!r}")


def _shrink_fit(shrink_to: Any) -> Any:
    """The tensor options whose fit a shrunk JPEG must cover: those given,
    or for (width, height) a stretch to that size; None for a full decode."""
    if shrink_to is None or isinstance(shrink_to, _pipeline.TensorOptions):
        return shrink_to
    width, height = _checks.integers(shrink_to, "shrink_to", 2, "width, height")
    record = _pipeline.library().PixelprepDefaultTensorOptions()
    record.fit = _pipeline.FITS["stretch"]
    record.width, record.height = _checks.count(width, "shrink_to"), _checks.count(height, "shrink_to")
    reason = ctypes.create_string_buffer(MESSAGE_BYTES)
    if _pipeline.library().PixelprepCheckTensorOptions(ctypes.byref(record), reason,
                                                       len(reason)) != 0:
        raise ValueError(f"shrink_to: {reason.value.decode()}")
    return record


def _read_options(ignore_orientation: Any, alpha: Any, pad: Any, allow_damaged: Any,
                  max_pixels: Any, sixteen_bit: Any,
                  shrink_to: Any = None) -> _pipeline.ReadOptions:
    for name, value in (("ignore_orientation", ignore_orientation),
                        ("allow_damaged", allow_damaged)):
        if not isinstance(value, bool):
            raise TypeError(f"{name} must be True or False, got {type(value).__name__}")
    check_alpha(alpha)
    if isinstance(pad, int) and not isinstance(pad, bool):
        pad = (pad, pad, pad)
    pad = _checks.integers(pad, "pad", 3, "red, green, blue", _checks.UINT8)
    max_pixels = _checks.integer(max_pixels, "max_pixels", _checks.INT64)
    if not 1 <= max_pixels <= LARGEST_MAX_PIXELS:
        raise ValueError(f"max_pixels must be 1 to {LARGEST_MAX_PIXELS}, got {max_pixels}")
    if sixteen_bit not in _pipeline.SIXTEEN_BIT:
        raise ValueError(f"sixteen_bit must be one of "
                         f"{', '.join(map(repr, _pipeline.SIXTEEN_BIT))}, got {sixteen_bit!r}")
    fit = _shrink_fit(shrink_to)
    return _pipeline.ReadOptions(not ignore_orientation, _ALPHA[alpha], (ctypes.c_uint8 * 3)(*pad),
                                 allow_damaged, max_pixels, _pipeline.SIXTEEN_BIT[sixteen_bit],
                                 None if fit is None else ctypes.pointer(fit))


def preset_read_options(preset: Any, **read: Any) -> Dict[str, Any]:
    """read_image's keywords read, with the reading rules of the pipeline
    preset names (prepare's preset) put over them: how that pipeline's own
    loader reads its files (torchvision: no EXIF orientation, 16-bit as PIL
    converts it; the detection letterbox: v >> 8)."""
    from ._letterbox import preset_number

    options = _read_options(read.get("ignore_orientation", False), read.get("alpha", "drop"),
                            read.get("pad", 114), read.get("allow_damaged", False),
                            read.get("max_pixels", DEFAULT_MAX_PIXELS),
                            read.get("sixteen_bit", "scale"))
    _pipeline.library().PixelprepApplyPreset(preset_number(preset), None, ctypes.byref(options))
    return {**read, "ignore_orientation": not options.apply_orientation,
            "alpha": ("drop", "pad")[options.alpha_pad],
            "sixteen_bit": list(_pipeline.SIXTEEN_BIT)[options.sixteen_bit]}


def _decoded(call: Any, name: Optional[bytes]) -> Tuple[Any, ReadInfo]:
    """The array and ReadInfo of a reader entry point: call(image, info,
    damage, error, error_size) makes the library call, returning its status;
    name is what the reasons start with."""
    import numpy

    lib = _pipeline.library()
    decoded = DecodedImage()
    info = _pipeline.ReadInfo()
    damage = ctypes.create_string_buffer(MESSAGE_BYTES)
    # Room for the whole name before the reason, however long.
    error = ctypes.create_string_buffer(MESSAGE_BYTES + len(name or b""))
    if call(ctypes.byref(decoded), ctypes.byref(info), damage, error, len(error)) != 0:
        # Decoded as the name was given, so the reason's start is the name.
        raise ImageReadError(os.fsdecode(error.value))
    try:
        image = numpy.empty((decoded.height, decoded.width, 3), numpy.uint8)
        ctypes.memmove(image.ctypes.data, decoded.pixels, image.nbytes)
    finally:
        lib.PixelprepReleaseImage(ctypes.byref(decoded))
    return image, ReadInfo((info.stored_width, info.stored_height), info.orientation,
                           bool(info.damaged), damage.value.decode("utf-8", "replace"),
                           info.shrink)


def _no_nul(text: bytes, what: str) -> bytes:
    if b"\0" in text:
        raise ValueError(f"{what} must not contain a NUL character")
    return text


def read_image_with_info(path: Union[str, bytes, "os.PathLike[Any]"], *,
                         ignore_orientation: bool = False, alpha: str = "drop",
                         pad: Union[int, Sequence[int]] = 114, allow_damaged: bool = False,
                         max_pixels: int = DEFAULT_MAX_PIXELS,
                         sixteen_bit: str = "scale",
                         shrink_to: Any = None) -> Tuple[Any, ReadInfo]:
    """read_image's array and the ReadInfo of what reading found."""
    options = _read_options(ignore_orientation, alpha, pad, allow_damaged, max_pixels,
                            sixteen_bit, shrink_to)
    name = _no_nul(os.fsencode(path), "path")
    lib = _pipeline.library()
    return _decoded(lambda image, info, damage, error, error_size: lib.PixelprepReadImage(
        name, ctypes.byref(options), image, info, damage, MESSAGE_BYTES, error, error_size), name)


def decode_image_with_info(data: Any, *, name: Optional[str] = None,
                           ignore_orientation: bool = False, alpha: str = "drop",
                           pad: Union[int, Sequence[int]] = 114, allow_damaged: bool = False,
                           max_pixels: int = DEFAULT_MAX_PIXELS,
                           sixteen_bit: str = "scale",
                           shrink_to: Any = None) -> Tuple[Any, ReadInfo]:
    """decode_image's array and the ReadInfo of what decoding found."""
    options = _read_options(ignore_orientation, alpha, pad, allow_damaged, max_pixels,
                            sixteen_bit, shrink_to)
    label = None if name is None else _no_nul(os.fsencode(name), "name")
    if isinstance(data, (str, os.PathLike)):
        raise TypeError("data must be a bytes-like object (read_image takes a path)")
    buffer: Any = data
    if not isinstance(data, bytes):
        try:
            view = memoryview(data)
        except TypeError:
            raise TypeError("data must be a bytes-like object, got "
                            f"{type(data).__name__}") from None
        if not view.c_contiguous:
            raise ValueError("data must be contiguous")
        view = view.cast("B")
        # ctypes points into a writable buffer, or a bytes object.
        buffer = view.tobytes() if view.readonly else (ctypes.c_char * view.nbytes).from_buffer(view)
    size = len(buffer) if isinstance(buffer, bytes) else ctypes.sizeof(buffer)
    pointer = buffer if isinstance(buffer, bytes) else ctypes.addressof(buffer)
    lib = _pipeline.library()
    return _decoded(lambda image, info, damage, error, error_size: lib.PixelprepDecodeImage(
        pointer, size, label, ctypes.byref(options), image, info, damage, MESSAGE_BYTES, error,
        error_size), label)


def decode_image(data: Any, *, name: Optional[str] = None, ignore_orientation: bool = False,
                 alpha: str = "drop", pad: Union[int, Sequence[int]] = 114,
                 allow_damaged: bool = False, max_pixels: int = DEFAULT_MAX_PIXELS,
                 sixteen_bit: str = "scale", shrink_to: Any = None) -> Any:
    """read_image for an encoded photo held in memory: data is a bytes-like
    object (bytes, bytearray, memoryview, a contiguous numpy array) with a
    file's bytes, decoded with read_image's options into the same array, or
    refused with the same ImageReadError, its reason starting with name (by
    default "image data") where read_image's starts with the path."""
    return decode_image_with_info(data, name=name, ignore_orientation=ignore_orientation,
                                  alpha=alpha, pad=pad, allow_damaged=allow_damaged,
                                  max_pixels=max_pixels, sixteen_bit=sixteen_bit,
                                  shrink_to=shrink_to)[0]


def read_image(path: Union[str, bytes, "os.PathLike[Any]"], *,
               ignore_orientation: bool = False, alpha: str = "drop",
               pad: Union[int, Sequence[int]] = 114, allow_damaged: bool = False,
               max_pixels: int = DEFAULT_MAX_PIXELS, sixteen_bit: str = "scale",
               shrink_to: Any = None) -> Any:
    """The PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC file at path (told by
    its content) as a (height, width, 3) uint8 numpy array
    in blue, green, red order: the pixels pixelprep-letterbox would
    letterbox with the same options. Photos are turned upright by their
    EXIF orientation unless ignore_orientation; alpha is dropped, or with
    alpha="pad" composited onto pad (red, green, blue, or one value);
    deeper samples are scaled to 8 bits: 16-bit PNG samples v become
    round(v * 255 / 65535) (sixteen_bit="scale"), v >> 8 as cv2.imread
    reads them ("high-byte"), or as PIL's Image.open(path).convert("RGB")
    gives them ("pil": 16-bit gray without alpha min(v, 255), the others
    v >> 8); CMYK JPEGs converted. A damaged
    file (one the decoder recovered from) is refused unless allow_damaged,
    and an image of more than max_pixels pixels from its header. With
    shrink_to=(width, height) a JPEG is decoded at the smallest of 1/8, 1/4
    and 1/2 scale (in the DCT domain, other bytes than a full decode) whose
    upright result is still at least that size, as the program's
    --shrink-on-load; read_image_with_info's ReadInfo gives the scale and
    the full size to place it by (prepare's original_size). Raises
    ImageReadError (an OSError) with the reader's reason."""
    return read_image_with_info(path, ignore_orientation=ignore_orientation, alpha=alpha,
                                pad=pad, allow_damaged=allow_damaged,
                                max_pixels=max_pixels, sixteen_bit=sixteen_bit,
                                shrink_to=shrink_to)[0]
