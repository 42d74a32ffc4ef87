#include "region/fill.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixelprep.h"

namespace pixelprep::detail {
namespace {

// Writes bytes (a multiple of the tuple's length, at least one tuple) of the
// repeated tuple into block, doubling the replicated prefix.
void ReplicateTuple(const uint8_t* tuple, size_t tuple_bytes, uint8_t* block,
                    size_t bytes) {
  std::memcpy(block, tuple, tuple_bytes);
  for (size_t done = tuple_bytes; done < bytes;) {
    const size_t step = std::min(done, bytes - done);
    std::memcpy(block + done, block, step);
    done += step;
  }
}

}  // namespace
}  // namespace pixelprep::detail

// The image is a whole number of tuples, so it is a run of blocks of whole
// tuples followed by the first part of one more block: the same bytes as
// writing the tuple pixel by pixel, in block copies instead of tuple copies.
extern "C" PIXELPREP_API int FillWithPadValue(ImageBuffer* image,
                                              const uint8_t* value) {
  using pixelprep::detail::kFillBlockBytes;
  const int32_t width = image->width;
  const int32_t height = image->height;
  const int32_t channels = image->channels;
  // A record without a positive size owns no pixels. With both sides
  // negative the product is positive, so each side is checked on its own.
  if (width <= 0 || height <= 0 || channels <= 0) return PIXELPREP_OK;
  const size_t tuple_bytes = static_cast<size_t>(channels);
  const size_t total = static_cast<size_t>(width) * height * tuple_bytes;

  uint8_t block[kFillBlockBytes];
  const uint8_t* pattern = value;
  size_t pattern_bytes = tuple_bytes;
  if (tuple_bytes <= kFillBlockBytes) {
    pattern_bytes =
        std::min(kFillBlockBytes / tuple_bytes * tuple_bytes, total);
    pixelprep::detail::ReplicateTuple(value, tuple_bytes, block,
                                      pattern_bytes);
    pattern = block;
  }
  uint8_t* out = image->data;
  size_t left = total;
  for (; left >= pattern_bytes; left -= pattern_bytes, out += pattern_bytes) {
    std::memcpy(out, pattern, pattern_bytes);
  }
  std::memcpy(out, pattern, left);
  return PIXELPREP_OK;
}
