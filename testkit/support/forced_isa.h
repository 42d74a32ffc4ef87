// GoogleTest fixtures that run each test once per kernel set.
#ifndef PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_
#define PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_

#include <gtest/gtest.h>

#include <string>

#include "dispatch.h"
#include "support/kernel_sets.h"

namespace pixelprep::test {

// A parameterised test's name suffix: the kernel set's name.
inline std::string IsaTestName(const ::testing::TestParamInfo<detail::Isa>& info) {
  return IsaName(info.param);
}

// For tests of whole calls: the library's kernels are forced to the
// parameter's set for the test (skipped where the processor lacks it) and
// set back afterwards.
class ForcedIsaTest : public ::testing::TestWithParam<detail::Isa> {
 protected:
  void SetUp() override {
    if (!detail::ForceKernelsForTest(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << IsaName(GetParam());
    }
  }
  void TearDown() override { detail::ResetKernelsForTest(); }
};

// For tests that call one set's rows directly: nothing is forced, and the
// test is skipped where the processor lacks the set.
class KernelSetTest : public ::testing::TestWithParam<detail::Isa> {
 protected:
  void SetUp() override {
    if (!detail::CpuSupports(GetParam())) {
      GTEST_SKIP() << "this processor lacks " << IsaName(GetParam());
    }
  }
};

}  // namespace pixelprep::test

// Instantiates a ForcedIsaTest-derived fixture for every kernel set.
#define PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(fixture)                                             \
  INSTANTIATE_TEST_SUITE_P(EveryIsa, fixture, ::testing::ValuesIn(::pixelprep::test::kEveryIsa), \
                           ::pixelprep::test::IsaTestName)

// Instantiates a KernelSetTest-derived fixture for the vector kernel sets.
#define PIXELPREP_INSTANTIATE_FOR_VECTOR_ISAS(fixture)                                             \
  INSTANTIATE_TEST_SUITE_P(EveryIsa, fixture, ::testing::ValuesIn(::pixelprep::test::kVectorIsas), \
                           ::pixelprep::test::IsaTestName)

#endif  // PIXELPREP_TESTKIT_SUPPORT_FORCED_ISA_H_
