// The library's kernel sets as tests and fuzzers name and visit them.
#ifndef PIXELPREP_TESTKIT_SUPPORT_KERNEL_SETS_H_
#define PIXELPREP_TESTKIT_SUPPORT_KERNEL_SETS_H_

#include "dispatch.h"

namespace pixelprep::test {

// Every kernel set, the scalar one (the plain rows) first. Those of another
// architecture than the build's are skipped like those the processor lacks.
inline constexpr detail::Isa kEveryIsa[] = {detail::Isa::kScalar, detail::Isa::kSse2,
                                            detail::Isa::kAvx2, detail::Isa::kNeon};
// The vector sets, which tests of single rows compare with the scalar one.
inline constexpr detail::Isa kVectorIsas[] = {detail::Isa::kSse2, detail::Isa::kAvx2,
                                              detail::Isa::kNeon};

// The set's name in test names and failure messages.
inline const char* IsaName(detail::Isa isa) {
  switch (isa) {
    case detail::Isa::kScalar:
      return "Scalar";
    case detail::Isa::kSse2:
      return "SSE2";
    case detail::Isa::kAvx2:
      return "AVX2";
    case detail::Isa::kNeon:
      return "NEON";
  }
  return "Unknown";
}

// Runs fn(isa) with the library's kernels forced to each set the processor
// supports, scalar first, then returns to the detected one.
template <typename Fn>
void ForEachIsa(Fn&& fn) {
  for (const detail::Isa isa : kEveryIsa) {
    if (!detail::ForceKernelsForTest(isa)) continue;
    fn(isa);
  }
  detail::ResetKernelsForTest();
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_KERNEL_SETS_H_
