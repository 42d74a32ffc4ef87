// A GoogleTest fixture that runs each test once per kernel set: the
// library's kernels are forced to the parameter's instruction set for the
// test (skipped where the processor lacks it) and set back afterwards.
#ifndef PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_
#define PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_

#include <string>

#include <gtest/gtest.h>

#include "dispatch.h"

namespace pixelprep::test {

class ForcedIsaTest : public ::testing::TestWithParam<detail::Isa> {
 protected:
  void SetUp() override {
    if (!detail::ForceKernelsForTest(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << IsaName(GetParam());
    }
  }
  void TearDown() override { detail::ResetKernelsForTest(); }

 public:
  static std::string IsaName(detail::Isa isa) {
    switch (isa) {
      case detail::Isa::kScalar:
        return "Scalar";
      case detail::Isa::kSse2:
        return "Sse2";
      case detail::Isa::kAvx2:
        return "Avx2";
    }
    return "Unknown";
  }
  static std::string ParamName(const ::testing::TestParamInfo<detail::Isa>& info) {
    return IsaName(info.param);
  }
};

}  // namespace pixelprep::test

// Instantiates the ForcedIsaTest-derived fixture for every instruction set.
#define PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(fixture)                      \
  INSTANTIATE_TEST_SUITE_P(                                               \
      EveryIsa, fixture,                                                  \
      ::testing::Values(::pixelprep::detail::Isa::kScalar,                \
                        ::pixelprep::detail::Isa::kSse2,                  \
                        ::pixelprep::detail::Isa::kAvx2),                 \
      ::pixelprep::test::ForcedIsaTest::ParamName)

#endif  // PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_
