"""Argument checks shared by the records and the calls. One mistake gets one
kind of error wherever it is made: a value of the wrong type TypeError, an
integer outside its C type OverflowError, a sequence of the wrong length or
an unfit value ValueError. Each message names the argument."""
import numbers
import operator
from typing import Any, List, Tuple

INT32 = ("int32", -2**31, 2**31 - 1)
UINT8 = ("uint8", 0, 255)
INT64 = ("int64", -2**63, 2**63 - 1)


def integer(value: Any, name: str, ctype: Tuple[str, int, int] = INT32) -> int:
    """value as a Python int that fits ctype (one of INT32, UINT8)."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, got {type(value).__name__}") from None
    type_name, low, high = ctype
    if not low <= number <= high:
        raise OverflowError(f"{name} = {number} does not fit {type_name} ({low} to {high})")
    return number


def count(value: Any, name: str) -> int:
    """integer, but True and False are no counts: a size, a colour, a
    number of threads given as a flag is a mistake."""
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an integer, got bool")
    return integer(value, name)


def real(value: Any, name: str) -> float:
    """value as a Python float; any real number is taken."""
    if isinstance(value, numbers.Real):
        return float(value)
    raise TypeError(f"{name} must be a real number, got {type(value).__name__}")


def items(value: Any, name: str, length: int, meaning: str) -> List[Any]:
    """The length items of the sequence value (meaning says what they are)."""
    if isinstance(value, (str, bytes, dict)) or not hasattr(value, "__len__"):
        raise TypeError(f"{name} must be a sequence of {length} values ({meaning}), "
                        f"got {type(value).__name__}")
    if len(value) != length:
        raise ValueError(f"{name} needs {length} values ({meaning}), got {len(value)}")
    return list(value)


def integers(value: Any, name: str, length: int, meaning: str,
             ctype: Tuple[str, int, int] = INT32) -> List[int]:
    return [integer(v, f"{name}[{i}]", ctype)
            for i, v in enumerate(items(value, name, length, meaning))]


def reals(value: Any, name: str, length: int, meaning: str) -> List[float]:
    return [real(v, f"{name}[{i}]") for i, v in enumerate(items(value, name, length, meaning))]
