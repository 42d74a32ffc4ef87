"""Where letterbox writes: a new numpy array (or torch tensor, sharing its
memory), or the caller's out=, numpy or torch, which the pipeline library
fills in place. float32, float16 and uint8 are the library's own samples;
another floating-point dtype is the float32 result converted."""
import sys
from typing import Any, Optional, Tuple

import numpy

from . import _pipeline

OUTPUTS = ("numpy", "torch")
# The samples the library writes, as its PixelprepDtype numbers.
LIBRARY_DTYPES = {numpy.dtype(name): number for name, number in _pipeline.DTYPES.items()}


def _torch() -> Any:
    import torch

    return torch


def _is_tensor(value: Any) -> bool:
    torch = sys.modules.get("torch")
    return torch is not None and isinstance(value, torch.Tensor)


def _dtype_of(out: Any) -> numpy.dtype:
    if _is_tensor(out):
        return numpy.dtype(str(out.dtype).replace("torch.", ""))
    if isinstance(out, numpy.ndarray):
        return out.dtype
    raise TypeError(f"out must be a numpy array or a torch tensor, got {type(out).__name__}")


def sample_types(dtype: Any, out: Any) -> Tuple[numpy.dtype, numpy.dtype]:
    """(what the library writes, what the caller gets) for dtype (None:
    out's dtype, else float32)."""
    wanted = numpy.dtype(numpy.float32 if dtype is None and out is None else
                         _dtype_of(out) if dtype is None else dtype)
    if out is not None and _dtype_of(out) != wanted:
        raise TypeError(f"out has dtype {_dtype_of(out)}, not the dtype asked for ({wanted})")
    if wanted in LIBRARY_DTYPES:
        return wanted, wanted
    if wanted.kind != "f" or out is not None:
        raise TypeError("dtype must be float32, float16, uint8" +
                        ("" if out is not None else " or another floating-point type") +
                        f", got {wanted}")
    return numpy.dtype(numpy.float32), wanted


def check_output(output: Any) -> None:
    if output not in OUTPUTS:
        raise ValueError(f"output must be 'numpy' or 'torch', got {output!r}")


def _writable_view(out: Any, shapes: Tuple[Tuple[int, ...], ...]) -> numpy.ndarray:
    """out as a numpy array sharing its memory, checked for the library."""
    if _is_tensor(out):
        if out.device.type != "cpu" or not out.is_contiguous():
            raise ValueError("out must be a contiguous tensor on the CPU")
        view = out.detach().numpy()
    else:
        view = out
        if not view.flags.c_contiguous or not view.flags.writeable:
            raise ValueError("out must be a writable C-contiguous array")
    if view.shape not in shapes:
        raise ValueError(f"out must have shape {' or '.join(map(str, shapes))}, "
                         f"got {tuple(view.shape)}")
    return view.reshape(shapes[0])


def target(shape: Tuple[int, ...], sample: numpy.dtype, out: Optional[Any]) -> numpy.ndarray:
    """The array the library fills, of shape and the sample dtype: out's
    memory when given (a leading extent of 1 may be left out of its shape),
    else new."""
    if out is not None:
        shapes = (shape, shape[1:]) if shape[:1] == (1,) else (shape,)
        return _writable_view(out, shapes)
    return numpy.empty(shape, sample)


def finish(filled: numpy.ndarray, wanted: numpy.dtype, output: str, out: Optional[Any]) -> Any:
    """The filled target as the caller asked for it: out itself, or in the
    dtype and kind asked for."""
    if out is not None:
        return out
    result = filled.astype(wanted, copy=False)
    return _torch().from_numpy(result) if output == "torch" else result
