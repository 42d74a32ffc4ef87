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

// GatherPixels's vector row of three channels for processors with AVX2:
// does the first outputs, a whole number of steps, and returns how many.
int GatherPixels3Avx2(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets, int count,
                      uint8_t* out);

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_NEAREST_ROW_H_
