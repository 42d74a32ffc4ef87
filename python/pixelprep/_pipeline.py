"""libpixelprep_pipeline, loaded once on first use (from
$PIXELPREP_PIPELINE_LIBRARY, else from this package's folder, else from the
system's library path), with its records and entry points typed: the photo
reader, the resize filters, the fit and tensor of an image, the manifests'
number text, the program's option table, the hold on an output set and the
CPUs a process may use. Its rules are the program's
because they are the same code."""
import ctypes
import os
import threading
from typing import Any, Dict, List, Optional

from . import _library
from .records import ImageBuffer

PIPELINE_ENV = "PIXELPREP_PIPELINE_LIBRARY"
_SONAME = "libpixelprep_pipeline.so.1"
# Room for a reason or a decoder's message.
MESSAGE_BYTES = 4096

# The pipeline header's enumerations (include/pixelprep/pipeline.h).
FITS = {"letterbox": 0, "crop": 1, "stretch": 2}
ALIGNS = {"center": 0, "top-left": 1}
DTYPES = {"float32": 0, "float16": 1, "uint8": 2}
NORMALIZE = {"pixelprep": 0, "torch": 1}
SIXTEEN_BIT = {"scale": 0, "high-byte": 1, "pil": 2}
# PixelprepOptionKind and PixelprepOptionDask.
(OPTION_SWITCH, OPTION_WHOLE, OPTION_SIZE, OPTION_CHOICE, OPTION_BYTES, OPTION_REALS,
 OPTION_POSITIVES, OPTION_PATH) = range(8)
DASK_REFUSES, DASK_TAKES, DASK_OWN = range(3)


class DecodedImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("pixels", ctypes.POINTER(ctypes.c_uint8)), ("owner", ctypes.c_void_p)]


class ReadInfo(ctypes.Structure):
    _fields_ = [("stored_width", ctypes.c_int32), ("stored_height", ctypes.c_int32),
                ("orientation", ctypes.c_int32), ("damaged", ctypes.c_int32),
                ("shrink", ctypes.c_int32)]


class TensorOptions(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("fit", ctypes.c_int32), ("align", ctypes.c_int32),
                ("no_upscale", ctypes.c_int32), ("minimal", ctypes.c_int32),
                ("stride", ctypes.c_int32), ("pad_rgb", ctypes.c_uint8 * 3),
                ("subtract_mean", ctypes.c_int32), ("mean_rgb", ctypes.c_float * 3),
                ("std_rgb", ctypes.c_float * 3), ("gray", ctypes.c_int32),
                ("interleaved", ctypes.c_int32), ("bgr", ctypes.c_int32),
                ("dtype", ctypes.c_int32), ("filter", ctypes.c_int32),
                ("normalize", ctypes.c_int32), ("resize", ctypes.c_int32),
                ("half_even", ctypes.c_int32), ("rgb_image", ctypes.c_int32),
                ("max_pixels", ctypes.c_int64)]


class ReadOptions(ctypes.Structure):
    _fields_ = [("apply_orientation", ctypes.c_int32), ("alpha_pad", ctypes.c_int32),
                ("pad_rgb", ctypes.c_uint8 * 3), ("allow_damaged", ctypes.c_int32),
                ("max_pixels", ctypes.c_int64), ("sixteen_bit", ctypes.c_int32),
                ("shrink_fit", ctypes.POINTER(TensorOptions))]


class Placement(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("canvas_width", ctypes.c_int32), ("canvas_height", ctypes.c_int32),
                ("scale_x", ctypes.c_double), ("scale_y", ctypes.c_double),
                ("resized_width", ctypes.c_int32), ("resized_height", ctypes.c_int32),
                ("crop_x", ctypes.c_int32), ("crop_y", ctypes.c_int32),
                ("crop_width", ctypes.c_int32), ("crop_height", ctypes.c_int32),
                ("offset_x", ctypes.c_int32), ("offset_y", ctypes.c_int32)]


class SourceImage(ctypes.Structure):
    """An image as the caller holds it (PixelprepSourceImage), its
    ImageBuffer's fields inline and unchecked: a batch fills one per image."""
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("channels", ctypes.c_int32), ("data", ctypes.c_void_p),
                ("rgb", ctypes.c_int32), ("alpha_pad", ctypes.c_int32),
                ("pad_rgb", ctypes.c_uint8 * 3), ("placed_width", ctypes.c_int32),
                ("placed_height", ctypes.c_int32)]


class Normalisation(ctypes.Structure):
    _fields_ = [("subtract", ctypes.c_int32), ("divide", ctypes.c_int32),
                ("mean", ctypes.c_float * 3), ("std", ctypes.c_float * 3),
                ("gray_mean", ctypes.c_float), ("gray_std", ctypes.c_float),
                ("normalize", ctypes.c_int32)]


class Option(ctypes.Structure):
    """One of pixelprep-letterbox's options (PixelprepOption)."""
    _fields_ = [("name", ctypes.c_char_p), ("short_name", ctypes.c_int32),
                ("kind", ctypes.c_int32), ("metavar", ctypes.c_char_p),
                ("help", ctypes.c_char_p), ("default_text", ctypes.c_char_p),
                ("choices", ctypes.c_char_p), ("example", ctypes.c_char_p),
                ("low", ctypes.c_int64), ("high", ctypes.c_int64), ("dask", ctypes.c_int32)]


class OptionValue(ctypes.Structure):
    _fields_ = [("whole", ctypes.c_int64 * 3), ("real", ctypes.c_float * 3)]


def _declare(lib: ctypes.CDLL) -> ctypes.CDLL:
    c_int, size_t, text = ctypes.c_int, ctypes.c_size_t, ctypes.c_char_p
    options_p, placement_p = ctypes.POINTER(TensorOptions), ctypes.POINTER(Placement)
    signatures = {
        "PixelprepReadImage": ([text, ctypes.POINTER(ReadOptions), ctypes.POINTER(DecodedImage),
                                ctypes.POINTER(ReadInfo), text, size_t, text, size_t], c_int),
        "PixelprepDecodeImage": ([ctypes.c_void_p, size_t, text, ctypes.POINTER(ReadOptions),
                                  ctypes.POINTER(DecodedImage), ctypes.POINTER(ReadInfo), text,
                                  size_t, text, size_t], c_int),
        "PixelprepReleaseImage": ([ctypes.POINTER(DecodedImage)], None),
        "PixelprepDecoderCount": ([], ctypes.c_int32),
        "PixelprepDecoderVersion": ([ctypes.c_int32, ctypes.POINTER(text), ctypes.POINTER(text)],
                                    c_int),
        "PixelprepDefaultTensorOptions": ([], TensorOptions),
        "PixelprepCheckTensorOptions": ([options_p, text, size_t], c_int),
        "PixelprepPlace": ([ctypes.c_int32, ctypes.c_int32, options_p, placement_p], c_int),
        "PixelprepTensorBytes": ([placement_p, options_p], size_t),
        "PixelprepAppliedNormalisation": ([options_p, ctypes.POINTER(Normalisation)], c_int),
        "PixelprepTensor": ([ctypes.POINTER(ImageBuffer), options_p, placement_p,
                             ctypes.c_void_p, size_t, text, size_t], c_int),
        "PixelprepSourceToBgr": ([ctypes.POINTER(SourceImage), ctypes.c_void_p, size_t, text,
                                  size_t], c_int),
        "PixelprepTensorBatch": ([ctypes.POINTER(SourceImage), size_t, options_p, ctypes.c_int32,
                                  placement_p, ctypes.c_void_p, size_t, ctypes.POINTER(size_t),
                                  text, size_t], c_int),
        "PixelprepFilterName": ([ctypes.c_int32], text),
        "PixelprepFilterByName": ([text, ctypes.POINTER(ctypes.c_int32)], c_int),
        "PixelprepResize": ([ctypes.POINTER(ImageBuffer), ctypes.POINTER(ImageBuffer),
                             ctypes.c_int32, ctypes.c_int32, text, size_t], c_int),
        "PixelprepPresetName": ([ctypes.c_int32], text),
        "PixelprepPresetFixes": ([ctypes.c_int32], text),
        "PixelprepApplyPreset": ([ctypes.c_int32, options_p, ctypes.POINTER(ReadOptions)], c_int),
        "PixelprepCheckPreset": ([ctypes.c_int32, options_p, text, size_t], c_int),
        "PixelprepJsonNumber": ([ctypes.c_double, text, size_t], size_t),
        "PixelprepShortestDecimal": ([ctypes.c_float], ctypes.c_double),
        "PixelprepProgramOptions": ([ctypes.POINTER(size_t)], ctypes.POINTER(Option)),
        "PixelprepParseOption": ([ctypes.POINTER(Option), text, ctypes.POINTER(OptionValue),
                                  text, size_t], c_int),
        "PixelprepHoldOutputs": ([text, ctypes.POINTER(ctypes.c_int32), text, size_t], c_int),
        "PixelprepReleaseOutputs": ([ctypes.c_int32], None),
        "PixelprepRemoveLeftovers": ([text, ctypes.POINTER(text), size_t, text, size_t], c_int),
        "PixelprepTarMemberHeader": ([text, ctypes.c_uint64, ctypes.c_void_p, text, size_t],
                                     c_int),
        "PixelprepAvailableCpus": ([], ctypes.c_int32),
        "PixelprepDigestBegin": ([ctypes.c_int32], ctypes.c_void_p),
        "PixelprepDigestUpdate": ([ctypes.c_void_p, ctypes.c_void_p, size_t], c_int),
        "PixelprepDigestEnd": ([ctypes.c_void_p, text], c_int),
        "PixelprepDigestName": ([ctypes.c_int32], text),
    }
    for name, (argtypes, restype) in signatures.items():
        function = getattr(lib, name)
        function.argtypes = argtypes
        function.restype = restype
    return lib


_lib: Optional[ctypes.CDLL] = None
_loading = threading.Lock()


def library() -> ctypes.CDLL:
    """The loaded pipeline library."""
    global _lib
    with _loading:
        if _lib is None:
            _lib = _library.open_first(PIPELINE_ENV, _SONAME, _declare)
        return _lib


# The numbers of the filter names asked for so far (a look-up per call
# otherwise costs a library call).
_filter_numbers: Dict[str, int] = {}


def filter_number(name: Any) -> int:
    """The PixelprepFilter called name; ValueError naming every filter when
    there is none."""
    known = _filter_numbers.get(name) if isinstance(name, str) else None
    if known is not None:
        return known
    number = ctypes.c_int32()
    if not isinstance(name, str) or library().PixelprepFilterByName(
            name.encode(), ctypes.byref(number)) != 0:
        names = ", ".join(filter_names())
        raise ValueError(f"filter must be one of {names}, got {name!r}")
    _filter_numbers[name] = number.value
    return number.value


def filter_names() -> List[str]:
    """Every filter's name, in the header's order."""
    names = []
    while library().PixelprepFilterName(len(names)) is not None:
        names.append(library().PixelprepFilterName(len(names)).decode())
    return names


def decoder_versions() -> Dict[str, str]:
    """The reader's decoding libraries and their versions, as the program's
    manifests name them, in their order."""
    lib = library()
    versions: Dict[str, str] = {}
    for index in range(lib.PixelprepDecoderCount()):
        name, version = ctypes.c_char_p(), ctypes.c_char_p()
        lib.PixelprepDecoderVersion(index, ctypes.byref(name), ctypes.byref(version))
        versions[name.value.decode()] = version.value.decode()
    return versions


def preset_names() -> List[str]:
    """Every preset's name, in the header's order ("none" first)."""
    names = []
    while library().PixelprepPresetName(len(names)) is not None:
        names.append(library().PixelprepPresetName(len(names)).decode())
    return names


def json_number(value: float) -> str:
    """value as the program's manifests write it."""
    text = ctypes.create_string_buffer(40)
    library().PixelprepJsonNumber(value, text, len(text))
    return text.value.decode("ascii")


def shortest_decimal(value: float) -> float:
    """The shortest decimal that reads back to the single-precision value,
    read as a double: what the program's manifests record for its options."""
    return library().PixelprepShortestDecimal(value)


def program_options() -> List[Option]:
    """pixelprep-letterbox's options, in the order of its --help."""
    count = ctypes.c_size_t()
    records = library().PixelprepProgramOptions(ctypes.byref(count))
    return [records[i] for i in range(count.value)]


def parse_option(option: Option, text: Optional[str]) -> OptionValue:
    """text read as option's value, as the program reads it; ValueError
    with the program's one-line reason otherwise."""
    value = OptionValue()
    data = None if text is None else os.fsencode(text)
    error = ctypes.create_string_buffer(MESSAGE_BYTES + (0 if data is None else len(data)))
    if library().PixelprepParseOption(ctypes.byref(option), data, ctypes.byref(value), error,
                                      len(error)) != 0:
        raise ValueError(os.fsdecode(error.value))
    return value


def _error_buffer(*paths: bytes) -> Any:
    """Room for a reason that names paths."""
    return ctypes.create_string_buffer(MESSAGE_BYTES + sum(len(p) for p in paths))


def hold_outputs(stem: str) -> int:
    """Holds the output set of stem as pixelprep-letterbox's runs do: the
    handle for release_outputs; OSError with the reason when another run
    holds it."""
    name = os.fsencode(stem)
    handle = ctypes.c_int32(-1)
    error = _error_buffer(name)
    if library().PixelprepHoldOutputs(name, ctypes.byref(handle), error, len(error)) != 0:
        raise OSError(os.fsdecode(error.value))
    return handle.value


def release_outputs(handle: int) -> None:
    library().PixelprepReleaseOutputs(handle)


def remove_leftovers(stem: str, keep: List[str]) -> None:
    """Removes what killed runs left beside stem, never a file of keep;
    OSError with the reason when one cannot be removed."""
    name = os.fsencode(stem)
    paths = [os.fsencode(k) for k in keep]
    array = (ctypes.c_char_p * len(paths))(*paths)
    error = _error_buffer(name)
    if library().PixelprepRemoveLeftovers(name, array, len(paths), error, len(error)) != 0:
        raise OSError(os.fsdecode(error.value))


TAR_BLOCK = 512


def tar_member_header(name: str, size: int) -> bytes:
    """The ustar header of a webdataset shard's member called name of size
    bytes, as pixelprep-letterbox --webdataset writes it; ValueError with
    the reason for a name or size it refuses."""
    header = ctypes.create_string_buffer(TAR_BLOCK)
    error = _error_buffer(name.encode())
    if library().PixelprepTarMemberHeader(name.encode(), size, header, error, len(error)) != 0:
        raise ValueError(os.fsdecode(error.value))
    return header.raw


def available_cpus() -> int:
    """The CPUs this process may use, as taskset and a cgroup CPU quota
    allow: the program's default --jobs."""
    return library().PixelprepAvailableCpus()
