// The floating-point environment the library computes in. Every result is
// defined for round to nearest with subnormals kept and every exception
// masked; a host may run with other MXCSR controls (fesetround, or the
// flush-to-zero and denormals-are-zero that code built with -ffast-math
// switches on for the whole process). x86-64 does all float and double
// arithmetic, libm's included, in SSE under MXCSR; the library uses no long
// double, so the x87 control word plays no part.
#ifndef PIXELPREP_SRC_FP_ENVIRONMENT_H_
#define PIXELPREP_SRC_FP_ENVIRONMENT_H_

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
//
// A compiler assumes the default controls and may move arithmetic across a
// write of the register. Reads and writes here are volatile asm with a
// memory clobber, so work that takes its inputs from memory and leaves its
// results in memory stays between them. Inputs that arrive in registers are
// given to the constructor and results that leave in one go through
// Result(): both are pinned in order with the register accesses.
class DefaultFpEnvironment {
 public:
  template <typename... RegisterInputs>
  explicit DefaultFpEnvironment(RegisterInputs&... inputs) : caller_(Read()) {
    if (Differs()) Write(kMxcsrDefaultControls | (caller_ & kMxcsrFlags));
    (Pin(inputs), ...);
  }
  ~DefaultFpEnvironment() {
    if (Differs()) Write(caller_ | (Read() & kMxcsrFlags));
  }
  DefaultFpEnvironment(const DefaultFpEnvironment&) = delete;
  DefaultFpEnvironment& operator=(const DefaultFpEnvironment&) = delete;

  // A result computed in a register, complete before the controls go back.
  float Result(float v) const {
    Pin(v);
    return v;
  }

 private:
  static uint32_t Read() {
    uint32_t mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return mxcsr;
  }
  static void Write(uint32_t mxcsr) {
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
  }
  static void Pin(float& v) { asm volatile("" : "+x"(v)); }
  static void Pin(int& v) { asm volatile("" : "+r"(v)); }

  bool Differs() const { return (caller_ & ~kMxcsrFlags) != kMxcsrDefaultControls; }

  uint32_t caller_;
};

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_FP_ENVIRONMENT_H_
