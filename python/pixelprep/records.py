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


def _describe_status(family, code):
    """(constant name, meaning) of code as the entry points of family
    return it, as the header's PixelprepDescribeStatus gives them."""
    if code == PIXELPREP_OK and _FAMILY_FILL <= family <= _FAMILY_EXTRACT:
        return ("PIXELPREP_OK", "success")
    return _STATUS_TEXT.get((family, code), ("unknown status", "not a status of this family"))


def status_name(function, code):
    """(constant name, meaning) of a status returned by function."""
    return _describe_status(_FAMILY_OF.get(function, -1), code)


class PixelprepError(Exception):
    """A non-zero status from an entry point."""

    def __init__(self, function, code):
        self.function = function
        self.code = code
        self.name, self.meaning = status_name(function, code)
        super().__init__(f"{function} returned {code} ({self.name}: {self.meaning})")
