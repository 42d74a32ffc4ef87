#include "region/region_kernels.h"

namespace pixelprep::detail {
namespace {

// Each set starts from the one below it and names the rows it has of its own.
constexpr RegionKernels Scalar() {
  RegionKernels k{};
  k.fill_row = FillRow_C;
  return k;
}

#if PIXELPREP_HAS_SSE2
constexpr RegionKernels Sse2() {
  RegionKernels k = Scalar();
  k.fill_row = FillRow_SSE2;
  return k;
}

constexpr RegionKernels Avx2() {
  RegionKernels k = Sse2();
  k.fill_row = FillRow_AVX2;
  return k;
}

RegionKernels Avx2Tuned(const RegionTuning& tuning) {
  RegionKernels k = Avx2();
  if (tuning.string_copy_fill) k.fill_row = FillRowStringCopy_AVX2;
  return k;
}
#endif

}  // namespace

const RegionTuning& RegionTuningFor(Isa isa) {
  static constexpr RegionTuning kPlain = {false};
#if PIXELPREP_HAS_SSE2
  static const RegionTuning kAvx2 = {StringCopyOutrunsStores()};
  return ForIsa(isa, kPlain, kPlain, kAvx2);
#else
  return ForIsa(isa, kPlain, kPlain);
#endif
}

const RegionKernels& RegionKernelsFor(Isa isa) {
  static constexpr RegionKernels kScalar = Scalar();
#if PIXELPREP_HAS_SSE2
  static constexpr RegionKernels kSse2 = Sse2();
  static const RegionKernels kAvx2 = Avx2Tuned(RegionTuningFor(Isa::kAvx2));
  return ForIsa(isa, kScalar, kSse2, kAvx2);
#else
  // NEON has no region rows of its own yet: the fill is a copy loop the
  // compiler vectorises.
  return ForIsa(isa, kScalar, kScalar);
#endif
}

}  // namespace pixelprep::detail
