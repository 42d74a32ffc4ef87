"""read_image: photos decoded by the letterbox program's own reader, from
libpixelprep_reader (loaded from $PIXELPREP_READER_LIBRARY, else from this
package's folder, else from the system's library path) on first use."""
import ctypes
import os
import threading
from typing import Any, Optional, Union

from . import _library

READER_ENV = "PIXELPREP_READER_LIBRARY"
_SONAME = "libpixelprep_reader.so.1"
_ERROR_BYTES = 1024


class DecodedImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("pixels", ctypes.POINTER(ctypes.c_uint8)), ("owner", ctypes.c_void_p)]


class ImageReadError(OSError):
    """A photo that cannot be read: missing, unreadable, damaged, or in a
    form the reader refuses. The message is the reader's one-line reason."""


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    lib.PixelprepReadImage.argtypes = [ctypes.c_char_p, ctypes.POINTER(DecodedImage),
                                       ctypes.c_char_p, ctypes.c_size_t]
    lib.PixelprepReadImage.restype = ctypes.c_int
    lib.PixelprepReleaseImage.argtypes = [ctypes.POINTER(DecodedImage)]
    lib.PixelprepReleaseImage.restype = None
    return lib


_lib: Optional[ctypes.CDLL] = None
_loading = threading.Lock()


def _reader() -> ctypes.CDLL:
    global _lib
    with _loading:
        if _lib is None:
            _lib = _library.open_first(READER_ENV, _SONAME, _declare)
        return _lib


def read_image(path: Union[str, bytes, "os.PathLike[Any]"]) -> Any:
    """The PNG or JPEG file at path as a (height, width, 3) uint8 numpy array
    in blue, green, red order: the pixels pixelprep-letterbox would
    letterbox. Raises ImageReadError (an OSError) with the reader's reason."""
    import numpy

    lib = _reader()
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("path must not contain a NUL character")
    decoded = DecodedImage()
    error = ctypes.create_string_buffer(_ERROR_BYTES)
    if lib.PixelprepReadImage(name, ctypes.byref(decoded), error, _ERROR_BYTES) != 0:
        raise ImageReadError(error.value.decode("utf-8", "replace"))
    try:
        image = numpy.empty((decoded.height, decoded.width, 3), numpy.uint8)
        ctypes.memmove(image.ctypes.data, decoded.pixels, image.nbytes)
    finally:
        lib.PixelprepReleaseImage(ctypes.byref(decoded))
    return image
