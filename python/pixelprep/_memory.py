"""Image and float memory handed to the library without copies: numpy
arrays when numpy is there, plain buffers (bytearray, array.array) always."""
import array
import ctypes
import struct
from typing import Any, Optional, Tuple

try:
    import numpy
except ImportError:  # plain buffers still work
    numpy = None

from . import _checks
from .records import ImageBuffer

U8P = ctypes.POINTER(ctypes.c_uint8)
F32P = ctypes.POINTER(ctypes.c_float)
# Every image record must hold fewer than 2^31 bytes.
_MAX_BYTES = 2**31 - 1
# ImageBuffer's fields as C lays them out: an array's record is packed
# directly, its values checked here (the checked setters cost microseconds
# on every call).
_IMAGE_LAYOUT = struct.Struct("@iiiP")


class Image:
    """An 8-bit image in a plain buffer, for use without numpy: width *
    height * channels bytes, rows packed, three channels blue, green, red.
    data may be any buffer (bytearray when omitted); a read-only one such
    as bytes can only be a source and is copied once per call."""

    def __init__(self, width: int, height: int, channels: int, data: Any = None) -> None:
        width, height, channels = (_checks.integer(v, name) for v, name in (
            (width, "width"), (height, "height"), (channels, "channels")))
        size = width * height * channels
        if min(width, height, channels) < 0 or size > _MAX_BYTES:
            raise ValueError(f"image {width}x{height}x{channels} is not a valid size")
        if data is None:
            data = bytearray(size)
        if memoryview(data).nbytes < size:
            raise ValueError(f"buffer of {memoryview(data).nbytes} bytes is too small "
                             f"for {width}x{height}x{channels}")
        self.width, self.height, self.channels, self.data = width, height, channels, data

    def __repr__(self) -> str:
        return f"Image({self.width}, {self.height}, {self.channels})"


def is_array(value: Any) -> bool:
    return numpy is not None and isinstance(value, numpy.ndarray)


def _check_array(value: Any, what: str, dtype: Any, writable: bool) -> None:
    if value.dtype != dtype:
        raise TypeError(f"{what} must have dtype {numpy.dtype(dtype).name}, "
                        f"got {value.dtype}")
    if not value.flags.c_contiguous:
        raise ValueError(f"{what} must be C-contiguous "
                         "(numpy.ascontiguousarray makes a copy that is)")
    if writable and not value.flags.writeable:
        raise ValueError(f"{what} must be writable")


def _buffer_pointer(data: Any, size: int, ctype: Any, what: str,
                    writable: bool) -> Tuple[Any, Any]:
    """A pointer into data, and the object that keeps it alive."""
    view = memoryview(data)
    if view.readonly:
        if writable:
            raise TypeError(f"{what} must be writable, got a read-only "
                            f"{type(data).__name__}")
        block = (ctype * size).from_buffer_copy(view.cast("B")[:size * ctypes.sizeof(ctype)])
    else:
        block = (ctype * size).from_buffer(data)
    return ctypes.cast(block, ctypes.POINTER(ctype)), block


def image_record(image: Any, what: str, writable: bool = False) -> Tuple[ImageBuffer, Any]:
    """(ImageBuffer, keep-alive) for a (H, W, C) or (H, W) uint8 array or an
    Image."""
    if is_array(image):
        _check_array(image, what, numpy.uint8, writable)
        if image.ndim not in (2, 3):
            raise ValueError(f"{what} must have shape (height, width, channels) "
                             f"or (height, width), got {image.shape}")
        if image.nbytes > _MAX_BYTES:
            raise ValueError(f"{what} holds 2^31 bytes or more")
        height, width = image.shape[:2]
        channels = image.shape[2] if image.ndim == 3 else 1
        if max(image.shape) > _MAX_BYTES:  # an empty array: the setters refuse it
            return ImageBuffer(width, height, channels, image.ctypes.data_as(U8P)), image
        return ImageBuffer.from_buffer_copy(
            _IMAGE_LAYOUT.pack(width, height, channels, image.ctypes.data)), image
    if isinstance(image, Image):
        size = image.width * image.height * image.channels
        pointer, keep = _buffer_pointer(image.data, size, ctypes.c_uint8, what, writable)
        return ImageBuffer(image.width, image.height, image.channels, pointer), keep
    raise TypeError(f"{what} must be a numpy uint8 array of shape (height, width, "
                    f"channels) or a pixelprep.Image, got {type(image).__name__}")


def new_image(like: Any, width: int, height: int, channels: int) -> Any:
    """A zeroed image of the given size, of the same kind as like."""
    if is_array(like):
        shape = (height, width) if like.ndim == 2 and channels == 1 else (height, width, channels)
        return numpy.zeros(shape, numpy.uint8)
    return Image(width, height, channels)


def float_output(like: Any, shape: Tuple[int, ...], out: Optional[Any],
                 what: str = "out") -> Tuple[Any, Any, Any]:
    """(output, float pointer, keep-alive) for prod(shape) floats: out
    itself when given (checked), else a new float32 array of shape when like
    is a numpy array, else an array.array('f')."""
    count = 1
    for extent in shape:
        count *= extent
    if out is None:
        out = numpy.empty(shape, numpy.float32) if is_array(like) else array.array(
            "f", bytes(4 * count))
    if is_array(out):
        _check_array(out, what, numpy.float32, writable=True)
        if out.size != count:
            raise ValueError(f"{what} must hold {count} floats {shape}, got {out.shape}")
        return out, out.ctypes.data_as(F32P), out
    view = memoryview(out)
    if view.format != "f" or view.nbytes < 4 * count:
        raise ValueError(f"{what} must be a float32 buffer of at least {count} items")
    pointer, keep = _buffer_pointer(out, count, ctypes.c_float, what, writable=True)
    return out, pointer, keep


def check_apart(first: ImageBuffer, second: Tuple[Any, int], names: str) -> None:
    """Refuses two memory blocks that share a byte: first an image record,
    second a (pointer, byte count) pair. The library's results are only
    defined for separate input and output memory."""
    def span(pointer: Any, size: int) -> Tuple[int, int]:
        start = ctypes.cast(pointer, ctypes.c_void_p).value or 0
        return start, start + max(size, 0)
    a0, a1 = span(first.data, image_bytes(first))
    b0, b1 = span(*second)
    if a0 < a1 and b0 < b1 and a0 < b1 and b0 < a1:
        raise ValueError(f"{names} overlap in memory; the library needs them apart "
                         "(pass a copy)")


def image_bytes(record: ImageBuffer) -> int:
    """Bytes of the pixel memory record describes (0 when it has none)."""
    return max(record.width, 0) * max(record.height, 0) * max(record.channels, 0)
