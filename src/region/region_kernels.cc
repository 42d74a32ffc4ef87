/*
 * Keeps one fill-row table per variant in function statics, so the reference returned outlives the
 * call.
 */
#include "region/region_kernels.h"

namespace pixelprep::detail {

const RegionKernels& RegionKernelsFor(Isa isa) {
  static const RegionKernels kScalar{FillRow_C};
  static const RegionKernels kSse2{FillRow_SSE2};
  static const RegionKernels kAvx2{FillRow_AVX2};
  static const RegionKernels kAvx2StringCopy{FillRowStringCopy_AVX2};
  // Evaluated once, on the first call; it changes only which table fills the AVX2 slot.
  static const bool string_copy = StringCopyOutrunsStores();
  return KernelsForIsa(isa, kScalar, kSse2, string_copy ? kAvx2StringCopy : kAvx2);
}

}  // namespace pixelprep::detail
