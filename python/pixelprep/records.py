"""The library's records, modes and status codes, as in pixelprep.h."""
import ctypes


class ImageBuffer(ctypes.Structure):
    """An 8-bit image in caller memory; three channels are blue, green, red."""
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("channels", ctypes.c_int32),
                ("data", ctypes.POINTER(ctypes.c_uint8))]


class ImageRect(ctypes.Structure):
    """Columns x .. x + width - 1 and rows y .. y + height - 1."""
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32),
                ("width", ctypes.c_int32), ("height", ctypes.c_int32)]


class ExtractParams(ctypes.Structure):
    """Normalisation of the float extraction; triples are red, green, blue.
    All zero (the default) means plain sample values, planar, red first."""
    _fields_ = [("meanMode", ctypes.c_int32), ("mean", ctypes.c_float * 3),
                ("stdMode", ctypes.c_int32), ("stdDev", ctypes.c_float * 3),
                ("rangeMode", ctypes.c_int32),
                ("keepChannelOrder", ctypes.c_uint8),
                ("layout", ctypes.c_int32)]


# PixelprepStatMode
StatNone, StatGiven, StatImageGray, StatImagePerChannel = 0, 1, 2, 3
# PixelprepRangeMode
RangeNone, RangeGlobal, RangePerChannel = 0, 1, 2
# PixelprepLayout
LayoutPlanar, LayoutInterleaved = 0, 1

PIXELPREP_OK = 0
PIXELPREP_ERR_NO_MEMORY = 101
PIXELPREP_ERR_CHANNELS = 102

# Codes 103 to 107 mean different checks in different entry points.
_COMMON = {
    101: ("PIXELPREP_ERR_NO_MEMORY", "scratch memory could not be obtained"),
    102: ("PIXELPREP_ERR_CHANNELS", "channel counts unfit"),
}
_REGION = {
    103: ("PIXELPREP_ERR_RECT_X", "rect.x outside the larger image"),
    104: ("PIXELPREP_ERR_RECT_RIGHT", "rectangle's right edge outside the larger image"),
    105: ("PIXELPREP_ERR_RECT_Y", "rect.y outside the larger image"),
    106: ("PIXELPREP_ERR_RECT_BOTTOM", "rectangle's bottom edge outside the larger image"),
    107: ("PIXELPREP_ERR_RECT_SIZE", "smaller image's size differs from the rectangle's"),
}
_RESIZE = {
    103: ("PIXELPREP_ERR_EMPTY_SOURCE", "source has no pixels but the destination has"),
}
_EXTRACT = {
    103: ("PIXELPREP_ERR_MEAN_MODE", "meanMode outside StatNone..StatImagePerChannel"),
    104: ("PIXELPREP_ERR_STD_MODE", "stdMode outside StatNone..StatImagePerChannel"),
    105: ("PIXELPREP_ERR_RANGE_MODE", "rangeMode outside RangeNone..RangePerChannel"),
    106: ("PIXELPREP_ERR_LAYOUT", "layout outside LayoutPlanar..LayoutInterleaved"),
}
_FAMILY = {
    "CropRect": _REGION, "PasteRect": _REGION,
    "ResizeBilinear": _RESIZE, "ResizeBilinearParallel": _RESIZE,
    "ExtractRGB24AsGray": _EXTRACT, "ExtractRGB24AsColor": _EXTRACT,
}


def status_name(function, code):
    """(constant name, meaning) of a status returned by function."""
    known = {**_COMMON, **_FAMILY.get(function, {})}
    return known.get(code, ("unknown status", "not a status this function returns"))


class PixelprepError(Exception):
    """A non-zero status from an entry point."""

    def __init__(self, function, code):
        self.function = function
        self.code = code
        self.name, self.meaning = status_name(function, code)
        super().__init__(f"{function} returned {code} ({self.name}: {self.meaning})")
