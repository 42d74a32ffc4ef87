"""The library's records, modes and status codes, as in pixelprep.h.

The records check what they are given: every field keeps its C type's range
(OverflowError otherwise, where ctypes alone would wrap), arrays must have
their length, and an unknown keyword is a TypeError.
"""
import ctypes
from typing import Any, Callable, Dict, Tuple

from . import _checks


def _float_triple(value: Any, name: str) -> "ctypes.Array[ctypes.c_float]":
    return (ctypes.c_float * 3)(*_checks.reals(value, name, 3, "red, green, blue"))


def _int32(value: Any, name: str) -> int:
    return _checks.integer(value, name, _checks.INT32)


def _uint8(value: Any, name: str) -> int:
    return _checks.integer(value, name, _checks.UINT8)


class _Record(ctypes.Structure):
    """A ctypes record whose fields are checked when set."""

    _checks_: Dict[str, Callable[[Any, str], Any]] = {}
    # Whether every field must be given when the record is made.
    _all_given_ = False

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        cls = type(self).__name__
        names = [field[0] for field in self._fields_]
        listing = ", ".join(names)
        if len(args) > len(names):
            raise ValueError(f"{cls} takes {len(names)} values ({listing}), got {len(args)}")
        for key in kwargs:
            if key not in names:
                raise TypeError(f"{cls} got an unexpected keyword argument {key!r} "
                                f"(its fields: {listing})")
            if key in names[:len(args)]:
                raise TypeError(f"{cls} got two values for {key!r}")
        values = dict(zip(names, args), **kwargs)
        if self._all_given_ and len(values) != len(names):
            raise ValueError(f"{cls} needs {len(names)} values ({listing}), got {len(values)}")
        super().__init__()
        for key, value in values.items():
            setattr(self, key, value)

    def __setattr__(self, name: str, value: Any) -> None:
        if name not in self._checks_:
            raise AttributeError(f"{type(self).__name__} has no field {name!r}")
        check = self._checks_[name]
        super().__setattr__(name, check(value, name) if check else value)

    def __repr__(self) -> str:
        def shown(value: Any) -> Any:
            return list(value) if isinstance(value, ctypes.Array) else value
        fields = ", ".join(f"{name}={shown(getattr(self, name))!r}"
                           for name, _type in self._fields_ if name != "data")
        return f"{type(self).__name__}({fields})"


class ImageBuffer(_Record):
    """An 8-bit image in caller memory; three channels are blue, green, red."""
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("channels", ctypes.c_int32),
                ("data", ctypes.POINTER(ctypes.c_uint8))]
    _checks_ = {"width": _int32, "height": _int32, "channels": _int32, "data": None}
    _all_given_ = True


class ImageRect(_Record):
    """Columns x .. x + width - 1 and rows y .. y + height - 1."""
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32),
                ("width", ctypes.c_int32), ("height", ctypes.c_int32)]
    _checks_ = {"x": _int32, "y": _int32, "width": _int32, "height": _int32}
    _all_given_ = True


class ExtractParams(_Record):
    """Normalisation of the float extraction; triples are red, green, blue.
    All zero (the default) means plain sample values, planar, red first."""
    _fields_ = [("meanMode", ctypes.c_int32), ("mean", ctypes.c_float * 3),
                ("stdMode", ctypes.c_int32), ("stdDev", ctypes.c_float * 3),
                ("rangeMode", ctypes.c_int32),
                ("keepChannelOrder", ctypes.c_uint8),
                ("layout", ctypes.c_int32)]
    _checks_ = {"meanMode": _int32, "mean": _float_triple, "stdMode": _int32,
                "stdDev": _float_triple, "rangeMode": _int32,
                "keepChannelOrder": _uint8, "layout": _int32}


def rect_record(value: Any, name: str = "rect") -> ImageRect:
    """value, an ImageRect or a sequence (x, y, width, height), as an
    ImageRect; the errors name the argument."""
    if isinstance(value, ImageRect):
        return value
    return ImageRect(*_checks.integers(value, name, 4, "x, y, width, height"))


# PixelprepStatMode
StatNone, StatGiven, StatImageGray, StatImagePerChannel = 0, 1, 2, 3
# PixelprepRangeMode
RangeNone, RangeGlobal, RangePerChannel = 0, 1, 2
# PixelprepLayout
LayoutPlanar, LayoutInterleaved = 0, 1

PIXELPREP_OK = 0
PIXELPREP_ERR_NO_MEMORY = 101
PIXELPREP_ERR_CHANNELS = 102

# PixelprepFamily: codes 103 to 107 mean different checks in different
# families of entry points.
_FAMILY_FILL, _FAMILY_REGION, _FAMILY_RESIZE, _FAMILY_EXTRACT = 0, 1, 2, 3
_FAMILY_OF = {
    "FillWithPadValue": _FAMILY_FILL,
    "CropRect": _FAMILY_REGION, "PasteRect": _FAMILY_REGION,
    "ResizeBilinear": _FAMILY_RESIZE, "ResizeBilinearParallel": _FAMILY_RESIZE,
    "ExtractRGB24AsGray": _FAMILY_EXTRACT, "ExtractRGB24AsColor": _FAMILY_EXTRACT,
}
# The header's PixelprepDescribeStatus, row for row (the tests compare them).
_NO_MEMORY = ("PIXELPREP_ERR_NO_MEMORY", "scratch memory could not be obtained")
_STATUS_TEXT = {
    (_FAMILY_REGION, 102): ("PIXELPREP_ERR_CHANNELS",
                            "channel counts differ, or the shared count is negative"),
    (_FAMILY_REGION, 103): ("PIXELPREP_ERR_RECT_X", "rect.x outside the larger image"),
    (_FAMILY_REGION, 104): ("PIXELPREP_ERR_RECT_RIGHT",
                            "right edge outside the larger image, or a negative width"),
    (_FAMILY_REGION, 105): ("PIXELPREP_ERR_RECT_Y", "rect.y outside the larger image"),
    (_FAMILY_REGION, 106): ("PIXELPREP_ERR_RECT_BOTTOM",
                            "bottom edge outside the larger image"),
    (_FAMILY_REGION, 107): ("PIXELPREP_ERR_RECT_SIZE",
                            "the smaller image's size differs from the rectangle's"),
    (_FAMILY_RESIZE, 101): _NO_MEMORY,
    (_FAMILY_RESIZE, 102): ("PIXELPREP_ERR_CHANNELS", "channel counts differ"),
    (_FAMILY_RESIZE, 103): ("PIXELPREP_ERR_EMPTY_SOURCE",
                            "the source has no pixels but the destination has"),
    (_FAMILY_EXTRACT, 101): _NO_MEMORY,
    (_FAMILY_EXTRACT, 102): ("PIXELPREP_ERR_CHANNELS", "the image does not have 3 channels"),
    (_FAMILY_EXTRACT, 103): ("PIXELPREP_ERR_MEAN_MODE",
                             "meanMode outside StatNone..StatImagePerChannel"),
    (_FAMILY_EXTRACT, 104): ("PIXELPREP_ERR_STD_MODE",
                             "stdMode outside StatNone..StatImagePerChannel"),
    (_FAMILY_EXTRACT, 105): ("PIXELPREP_ERR_RANGE_MODE",
                             "rangeMode outside RangeNone..RangePerChannel"),
    (_FAMILY_EXTRACT, 106): ("PIXELPREP_ERR_LAYOUT",
                             "layout outside LayoutPlanar..LayoutInterleaved"),
}


def _describe_status(family: int, code: int) -> Tuple[str, str]:
    """(constant name, meaning) of code as the entry points of family
    return it, as the header's PixelprepDescribeStatus gives them."""
    if code == PIXELPREP_OK and _FAMILY_FILL <= family <= _FAMILY_EXTRACT:
        return ("PIXELPREP_OK", "success")
    return _STATUS_TEXT.get((family, code), ("unknown status", "not a status of this family"))


def status_name(function: str, code: int) -> Tuple[str, str]:
    """(constant name, meaning) of a status returned by function."""
    return _describe_status(_FAMILY_OF.get(function, -1), code)


class PixelprepError(ValueError):
    """A non-zero status from an entry point: the library refused its
    arguments (a ValueError, like the refusals the binding makes itself), or
    with code 101 found no scratch memory."""

    def __init__(self, function: str, code: int) -> None:
        self.function = function
        self.code = code
        self.name, self.meaning = status_name(function, code)
        super().__init__(f"{function} returned {code} ({self.name}: {self.meaning})")
