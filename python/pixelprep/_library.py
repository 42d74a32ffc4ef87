"""Finds and loads libpixelprep and declares the entry points' C types."""
import ctypes
import os
import re
from typing import Callable, List

from .records import ExtractParams, ImageBuffer, ImageRect

# The environment variable that names the library file to load.
LIBRARY_ENV = "PIXELPREP_LIBRARY"
_SONAME = "libpixelprep.so.1"

# The C++ statistics functions by name, with the type-encoded names the
# library exports them under (cmake/pixelprep.map; the tests compare).
MANGLED_NAMES = {
    "PixelRGBToGray": "_Z14PixelRGBToGrayfff",
    "CalcMean": "_Z8CalcMeanPKhiRfS1_S1_S1_",
    "CalcStd": "_Z7CalcStdPKhiffffRfS1_S1_S1_",
    "CalcMinMax": "_Z10CalcMinMaxPKhiRfS1_S1_S1_S1_S1_S1_S1_",
}


def candidates(env: str, soname: str) -> List[str]:
    """Where to look for a library, in order: the file the environment
    variable env names, the library next to this package (soname, or its
    unversioned name), then soname on the system's library search path."""
    named = os.environ.get(env)
    if named:
        return [named]
    here = os.path.dirname(os.path.abspath(__file__))
    beside = [os.path.join(here, name) for name in (soname, soname.rsplit(".", 1)[0])]
    return [path for path in beside if os.path.exists(path)] + [soname]


def open_first(env: str, soname: str, declare: Callable[[ctypes.CDLL], ctypes.CDLL]) -> ctypes.CDLL:
    """The first candidate that loads, typed by declare. Raises OSError
    naming the places tried when none works."""
    errors = []
    for candidate in candidates(env, soname):
        try:
            return declare(ctypes.CDLL(candidate))
        except (OSError, AttributeError) as error:
            errors.append(f"{candidate}: {error}")
    raise OSError(f"cannot load {soname.split('.so')[0]} (set {env} to its path): "
                  + "; ".join(errors))


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    u8p = ctypes.POINTER(ctypes.c_uint8)
    f32p = ctypes.POINTER(ctypes.c_float)
    image_p = ctypes.POINTER(ImageBuffer)
    rect_p = ctypes.POINTER(ImageRect)
    params_p = ctypes.POINTER(ExtractParams)
    signatures = {
        "FillWithPadValue": [image_p, u8p],
        "CropRect": [image_p, rect_p, image_p],
        "PasteRect": [image_p, rect_p, image_p],
        "ResizeBilinear": [image_p, image_p],
        "ResizeBilinearParallel": [image_p, image_p],
        "ExtractRGB24AsGray": [image_p, f32p, params_p],
        "ExtractRGB24AsColor": [image_p, f32p, params_p],
    }
    for name, argtypes in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = ctypes.c_int
    f32 = ctypes.c_float
    statistics = {
        "PixelRGBToGray": ([f32, f32, f32], f32),
        "CalcMean": ([u8p, ctypes.c_int] + [f32p] * 4, None),
        "CalcStd": ([u8p, ctypes.c_int] + [f32] * 4 + [f32p] * 4, None),
        "CalcMinMax": ([u8p, ctypes.c_int] + [f32p] * 8, None),
    }
    for name, (argtypes, restype) in statistics.items():
        function = getattr(lib, MANGLED_NAMES[name])
        function.argtypes = argtypes
        function.restype = restype
        setattr(lib, name, function)
    return lib


def load() -> ctypes.CDLL:
    """The loaded library, with every entry point typed."""
    return open_first(LIBRARY_ENV, _SONAME, _declare)


def version_of(lib: ctypes.CDLL) -> str:
    """MAJOR.MINOR.PATCH from the name of the file lib was loaded from
    (libpixelprep.so.1.0.0, as CMake names it), or "unknown"."""
    found = re.search(r"\.so\.(\d+\.\d+\.\d+)$", os.path.realpath(lib._name))
    return found.group(1) if found else "unknown"
