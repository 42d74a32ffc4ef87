// FillWithPadValue: the record's checks, then the fill row of the active
// kernel set over the whole image, which is one run of whole tuples.
#include <cstddef>
#include <cstdint>

#include "pixelprep.h"
#include "region/region_kernels.h"

extern "C" PIXELPREP_API int FillWithPadValue(ImageBuffer* image, const uint8_t* value) {
  using pixelprep::detail::ActiveIsa;
  using pixelprep::detail::RegionKernelsFor;
  const int32_t width = image->width;
  const int32_t height = image->height;
  const int32_t channels = image->channels;
  // A record without a positive size owns no pixels. With both sides
  // negative the product is positive, so each side is checked on its own.
  if (width <= 0 || height <= 0 || channels <= 0) return PIXELPREP_OK;
  const size_t tuple_bytes = static_cast<size_t>(channels);
  const size_t total = static_cast<size_t>(width) * height * tuple_bytes;
  RegionKernelsFor(ActiveIsa()).fill_row(image->data, total, value, tuple_bytes);
  return PIXELPREP_OK;
}
