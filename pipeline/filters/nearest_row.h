// The row both nearest filters copy their pixels with.
#ifndef PIXELPREP_PIPELINE_FILTERS_NEAREST_ROW_H_
#define PIXELPREP_PIPELINE_FILTERS_NEAREST_ROW_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixelprep::filters {

// Output pixel i of out is the pixel of `channels` bytes at byte
// offsets[i] of in, a row of in_bytes bytes.
void GatherPixels(const uint8_t* in, ptrdiff_t in_bytes, int channels,
                  const std::vector<int>& offsets, uint8_t* out);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_NEAREST_ROW_H_
