"""The digests pixelprep-letterbox's manifests give of items and files
(xxh3-128 or sha256), computed by the pipeline library, so that the Dask
job's manifests are the program's."""
import ctypes
from typing import Any, List

import numpy

from ._pipeline import library


def digest_names() -> List[str]:
    """Every digest's name, in the header's order (the default first)."""
    names = []
    while library().PixelprepDigestName(len(names)) is not None:
        names.append(library().PixelprepDigestName(len(names)).decode())
    return names


class Digest:
    """A digest fed piece by piece, like hashlib's: update(data) with any
    contiguous buffer, then hexdigest() once."""

    def __init__(self, name: str, data: Any = b"") -> None:
        names = digest_names()
        if name not in names:
            raise ValueError(f"digest must be one of {', '.join(names)}, got {name!r}")
        self._state = library().PixelprepDigestBegin(names.index(name))
        if not self._state:
            raise MemoryError("no memory for a digest")
        self.update(data)

    def update(self, data: Any) -> None:
        block = numpy.frombuffer(data, numpy.uint8)
        if library().PixelprepDigestUpdate(self._state, block.ctypes.data, block.size) != 0:
            raise RuntimeError("the digest failed")

    def hexdigest(self) -> str:
        """The digest of all that was fed, in lowercase hex; ends it."""
        hex_text = ctypes.create_string_buffer(65)
        state, self._state = self._state, None
        if library().PixelprepDigestEnd(state, hex_text) != 0:
            raise RuntimeError("the digest failed")
        return hex_text.value.decode("ascii")

    def __del__(self) -> None:
        if getattr(self, "_state", None):
            library().PixelprepDigestEnd(self._state, None)
