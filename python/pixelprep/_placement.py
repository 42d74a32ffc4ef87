"""Where an image landed on its canvas, and the mapping of boxes and points
between the canvas and the image."""
from dataclasses import dataclass
from typing import Any, Optional, Tuple

import numpy

from . import _pipeline


@dataclass(frozen=True)
class Placement:
    """Where an image landed on the canvas: it was resized to `resized`
    (width, height); the part of that from `crop` (x, y; (0, 0) unless
    fit="crop" cut it) was pasted with its top-left corner at `offset` (x, y)
    of a `canvas` (width, height) canvas. `scale` is the fit's canvas pixels
    per original pixel, (x, y), as the program's manifest records it;
    `original` is the image's (width, height)."""
    scale: Tuple[float, float]
    offset: Tuple[int, int]
    resized: Tuple[int, int]
    original: Tuple[int, int]
    crop: Tuple[int, int] = (0, 0)
    canvas: Optional[Tuple[int, int]] = None

    @classmethod
    def from_record(cls, p: _pipeline.Placement) -> "Placement":
        return cls((p.scale_x, p.scale_y), (p.offset_x, p.offset_y),
                   (p.resized_width, p.resized_height), (p.width, p.height),
                   (p.crop_x, p.crop_y), (p.canvas_width, p.canvas_height))

    # The resize stretches the image's [0, width] onto the resized [0,
    # resized width] (likewise the height), so resized / original is the
    # exact scale of the picture on the canvas: the fit's scale differs from
    # it by the rounding of the resized extents, and mapping with it puts the
    # photo's far edges a fraction of a pixel off (300.197 on a 300-wide
    # photo). Multiplying before dividing keeps whole extents exact.

    def to_original(self, boxes: Any, clip: bool = False) -> numpy.ndarray:
        """Canvas coordinates in the image's pixels, as float64: boxes
        (x1, y1, x2, y2), an array of shape (..., 4), or points (x, y) of
        shape (..., 2). x = (x - offset_x + crop_x) * original_width /
        resized_width, y likewise, so the corners of the picture on the
        canvas map to the image's corners. Boxes over the padding map
        outside the image unless clip, which clips them to it."""
        values, shape = self._pairs(boxes)
        shift, resized, original = self._frame()
        mapped = (values - shift) * original / resized
        if clip:
            mapped = numpy.clip(mapped, 0, original)
        return mapped.reshape(shape)

    def to_canvas(self, boxes: Any) -> numpy.ndarray:
        """Image coordinates on the canvas, as float64, the inverse of
        to_original: boxes (..., 4) or points (..., 2)."""
        values, shape = self._pairs(boxes)
        shift, resized, original = self._frame()
        return (values * resized / original + shift).reshape(shape)

    def _frame(self) -> Tuple[numpy.ndarray, numpy.ndarray, numpy.ndarray]:
        """Where the resized image's origin is on the canvas, its extents
        and the original's, (x, y) each."""
        def pair(value: Tuple[int, int]) -> numpy.ndarray:
            return numpy.array(value, numpy.float64)
        return pair(self.offset) - pair(self.crop), pair(self.resized), pair(self.original)

    @staticmethod
    def _pairs(boxes: Any) -> Tuple[numpy.ndarray, Tuple[int, ...]]:
        """boxes as rows of (x, y) pairs, and their shape."""
        values = numpy.asarray(boxes, numpy.float64)
        if values.ndim == 0 or values.shape[-1] not in (2, 4):
            raise ValueError("boxes must have shape (..., 4) (x1, y1, x2, y2) or points "
                             f"(..., 2) (x, y), got {values.shape}")
        return values.reshape(-1, 2), values.shape
