// The floating-point environment the library computes in. Every result is
// defined for round to nearest with subnormals kept and every exception
// masked; a host may run with other MXCSR controls (fesetround, or the
// flush-to-zero and denormals-are-zero that code built with -ffast-math
// switches on for the whole process). x86-64 does all float and double
// arithmetic, libm's included, in SSE under MXCSR; the library uses no long
// double, so the x87 control word plays no part.
#ifndef PIXELPREP_SRC_FP_ENVIRONMENT_H_
#define PIXELPREP_SRC_FP_ENVIRONMENT_H_

#include <xmmintrin.h>

#include <cstdint>

namespace pixelprep::detail {

// MXCSR bits 0-5 are the exception flags; the others are the controls:
// denormals-are-zero (6), the exception masks (7-12), the rounding mode
// (13-14) and flush-to-zero (15).
inline constexpr uint32_t kMxcsrFlags = 0x003F;
inline constexpr uint32_t kMxcsrDefaultControls = 0x1F80;

// For its lifetime, the calling thread computes under the default controls;
// then the caller's controls are back, on every path out of the scope. The
// common case, a caller already at the default, costs one read of the
// register. Flags the work raised stay raised, as after any floating-point
// code; the caller's own flags are kept.
class DefaultFpEnvironment {
 public:
  DefaultFpEnvironment() : caller_(_mm_getcsr()) {
    if (Differs()) _mm_setcsr(kMxcsrDefaultControls | (caller_ & kMxcsrFlags));
  }
  ~DefaultFpEnvironment() {
    if (Differs()) _mm_setcsr(caller_ | (_mm_getcsr() & kMxcsrFlags));
  }
  DefaultFpEnvironment(const DefaultFpEnvironment&) = delete;
  DefaultFpEnvironment& operator=(const DefaultFpEnvironment&) = delete;

 private:
  bool Differs() const { return (caller_ & ~kMxcsrFlags) != kMxcsrDefaultControls; }

  uint32_t caller_;
};

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_FP_ENVIRONMENT_H_
