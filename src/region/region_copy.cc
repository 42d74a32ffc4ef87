// CropRect and PasteRect: one validation sequence and one row-copy loop, the
// two entry points differing only in which image gives the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixelprep.h"

namespace pixelprep::detail {
namespace {

// Which of the two images is read; the other is written.
enum class Direction { kLargeToSmall, kSmallToLarge };

// The checks in their fixed order, the first failing one deciding. The
// extents are summed in 64 bits: x = 5 with width 2^31 - 1 is past the edge,
// not a wrapped negative number.
int CheckRegion(const ImageBuffer& large, const ImageRect& rect, const ImageBuffer& small) {
  // A shared negative count would make every copy length negative.
  if (large.channels != small.channels || large.channels < 0) {
    return PIXELPREP_ERR_CHANNELS;
  }
  if (rect.x < 0 || rect.x >= large.width) return PIXELPREP_ERR_RECT_X;
  const int64_t x2 = int64_t{rect.x} + rect.width;
  // A negative width with x2 still inside would give negative row lengths.
  if (x2 < 0 || x2 > large.width || rect.width < 0) {
    return PIXELPREP_ERR_RECT_RIGHT;
  }
  if (rect.y < 0 || rect.y >= large.height) return PIXELPREP_ERR_RECT_Y;
  const int64_t y2 = int64_t{rect.y} + rect.height;
  if (y2 < 0 || y2 > large.height) return PIXELPREP_ERR_RECT_BOTTOM;
  if (small.width != rect.width || small.height != rect.height) {
    return PIXELPREP_ERR_RECT_SIZE;
  }
  return PIXELPREP_OK;
}

// Copies bytes from one image to the other. A zero length skips the call, so
// that an image without bytes may come with a null data pointer.
void CopyBytes(Direction direction, uint8_t* large, uint8_t* small, size_t bytes) {
  if (bytes == 0) return;
  if (direction == Direction::kLargeToSmall) {
    std::memcpy(small, large, bytes);
  } else {
    std::memcpy(large, small, bytes);
  }
}

// Validates, then copies the rectangle's rows between the larger image (its
// own stride) and the packed smaller one. The records come by value: they are
// read once, before any pixel is written. Offsets are formed in size_t: the
// checks make every term non-negative and image sizes stay below 2^31.
int CopyRegion(Direction direction, const ImageBuffer large, const ImageRect rect,
               const ImageBuffer small) {
  const int status = CheckRegion(large, rect, small);
  if (status != PIXELPREP_OK) return status;
  const size_t channels = static_cast<size_t>(large.channels);
  const size_t large_stride = static_cast<size_t>(large.width) * channels;
  if (rect.x == 0 && rect.y == 0 && rect.width == large.width && rect.height == large.height) {
    CopyBytes(direction, large.data, small.data, large_stride * static_cast<size_t>(large.height));
    return PIXELPREP_OK;
  }
  const size_t row_bytes = static_cast<size_t>(rect.width) * channels;
  // A negative height that passed the checks, like an empty row, copies
  // nothing.
  if (rect.height <= 0 || row_bytes == 0) return PIXELPREP_OK;
  uint8_t* large_row = large.data + static_cast<size_t>(rect.y) * large_stride +
                       static_cast<size_t>(rect.x) * channels;
  uint8_t* small_row = small.data;
  for (int32_t r = 0; r < rect.height; ++r) {
    CopyBytes(direction, large_row, small_row, row_bytes);
    large_row += large_stride;
    small_row += row_bytes;
  }
  return PIXELPREP_OK;
}

}  // namespace
}  // namespace pixelprep::detail

extern "C" PIXELPREP_API int CropRect(const ImageBuffer* src, const ImageRect* rect,
                                      ImageBuffer* dst) {
  using pixelprep::detail::Direction;
  return pixelprep::detail::CopyRegion(Direction::kLargeToSmall, *src, *rect, *dst);
}

extern "C" PIXELPREP_API int PasteRect(const ImageBuffer* src, const ImageRect* rect,
                                       ImageBuffer* dst) {
  using pixelprep::detail::Direction;
  return pixelprep::detail::CopyRegion(Direction::kSmallToLarge, *dst, *rect, *src);
}
