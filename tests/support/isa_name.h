// Names of the kernel sets for tests parameterised over them.
#ifndef PIXELPREP_TESTS_SUPPORT_ISA_NAME_H_
#define PIXELPREP_TESTS_SUPPORT_ISA_NAME_H_

#include <gtest/gtest.h>

#include <string>

#include "dispatch.h"

namespace pixelprep::test {

inline std::string IsaName(
    const ::testing::TestParamInfo<pixelprep::detail::Isa>& info) {
  switch (info.param) {
    case pixelprep::detail::Isa::kScalar:
      return "Scalar";
    case pixelprep::detail::Isa::kSse2:
      return "SSE2";
    case pixelprep::detail::Isa::kAvx2:
      return "AVX2";
  }
  return "Unknown";
}

// Every kernel set, for INSTANTIATE_TEST_SUITE_P.
inline auto AllIsas() {
  return ::testing::Values(pixelprep::detail::Isa::kScalar,
                           pixelprep::detail::Isa::kSse2,
                           pixelprep::detail::Isa::kAvx2);
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTS_SUPPORT_ISA_NAME_H_
