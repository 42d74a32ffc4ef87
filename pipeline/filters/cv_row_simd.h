// What OpenCV's SSE2 and AVX2 rows share.
#ifndef PIXELPREP_PIPELINE_FILTERS_CV_ROW_SIMD_H_
#define PIXELPREP_PIPELINE_FILTERS_CV_ROW_SIMD_H_

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace pixelprep::filters {

// Four bytes from p, in the low lane.
inline __m128i CvLoadWord(const uint8_t* p) {
  int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_cvtsi32_si128(word);
}

}  // namespace pixelprep::filters

#endif  // PIXELPREP_PIPELINE_FILTERS_CV_ROW_SIMD_H_
