#include "reference/region_checks_model.h"

#include <cstdint>

namespace pixelprep::reference {

int ModelRegionStatus(const ImageBuffer& large, const ImageRect& rect, const ImageBuffer& small) {
  // A negative channel count would make every copy length negative.
  if (large.channels != small.channels || large.channels < 0) return PIXELPREP_ERR_CHANNELS;
  if (rect.x < 0 || rect.x >= large.width) return PIXELPREP_ERR_RECT_X;
  const int64_t right = int64_t{rect.x} + rect.width;
  // A negative width that ends inside the image is no rectangle either.
  if (right < 0 || right > large.width || rect.width < 0) return PIXELPREP_ERR_RECT_RIGHT;
  if (rect.y < 0 || rect.y >= large.height) return PIXELPREP_ERR_RECT_Y;
  const int64_t bottom = int64_t{rect.y} + rect.height;
  if (bottom < 0 || bottom > large.height) return PIXELPREP_ERR_RECT_BOTTOM;
  if (small.width != rect.width || small.height != rect.height) return PIXELPREP_ERR_RECT_SIZE;
  return PIXELPREP_OK;
}

}  // namespace pixelprep::reference
