// The floating-point environment the library computes in. Every result is
// defined for round to nearest with subnormals kept, every exception masked
// and NaNs carried through the arithmetic; a host may run with other
// controls (fesetround, or the flush-to-zero and denormals-are-zero that code
// built with -ffast-math switches on for the whole process). x86-64 does all
// float and double arithmetic, libm's included, in SSE under MXCSR; the
// library uses no long double, so the x87 control word plays no part.
// aarch64 does it under FPCR, whose flags live apart, in FPSR.
#ifndef PIXELPREP_SRC_FP_ENVIRONMENT_H_
#define PIXELPREP_SRC_FP_ENVIRONMENT_H_

#include <cstdint>

#include "dispatch.h"

namespace pixelprep::detail {

#if PIXELPREP_HAS_SSE2
// MXCSR bits 0-5 are the exception flags; the others are the controls:
// denormals-are-zero (6), the exception masks (7-12), the rounding mode
// (13-14) and flush-to-zero (15).
using FpControlRegister = uint32_t;
inline constexpr FpControlRegister kFpFlags = 0x003F;
inline constexpr FpControlRegister kFpDefaultControls = 0x1F80;
#elif PIXELPREP_HAS_NEON
// FPCR holds controls alone: the trap enables (8-12, 15), flush-to-zero for
// half precision (19), the rounding mode (22-23), flush-to-zero (24), default
// NaN (25), which would replace every NaN result by one pattern, and the
// alternative half-precision format (26); FEAT_AFP adds 0-2. All clear is
// round to nearest, nothing flushed, NaNs carried, no trap.
using FpControlRegister = uint64_t;
inline constexpr FpControlRegister kFpFlags = 0;
inline constexpr FpControlRegister kFpDefaultControls = 0;
#endif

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
    if (Differs()) Write(kFpDefaultControls | (caller_ & kFpFlags));
    (Pin(inputs), ...);
  }
  ~DefaultFpEnvironment() {
    if (Differs()) Write(caller_ | (Read() & kFpFlags));
  }
  DefaultFpEnvironment(const DefaultFpEnvironment&) = delete;
  DefaultFpEnvironment& operator=(const DefaultFpEnvironment&) = delete;

  // A result computed in a register, complete before the controls go back.
  float Result(float v) const {
    Pin(v);
    return v;
  }

 private:
#if PIXELPREP_HAS_SSE2
  static FpControlRegister Read() {
    FpControlRegister mxcsr;
    asm volatile("stmxcsr %0" : "=m"(mxcsr) : : "memory");
    return mxcsr;
  }
  static void Write(FpControlRegister mxcsr) {
    asm volatile("ldmxcsr %0" : : "m"(mxcsr) : "memory");
  }
  static void Pin(float& v) { asm volatile("" : "+x"(v)); }
#elif PIXELPREP_HAS_NEON
  static FpControlRegister Read() {
    FpControlRegister fpcr;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr) : : "memory");
    return fpcr;
  }
  static void Write(FpControlRegister fpcr) {
    asm volatile("msr fpcr, %0" : : "r"(fpcr) : "memory");
  }
  static void Pin(float& v) { asm volatile("" : "+w"(v)); }
#endif
  static void Pin(int& v) { asm volatile("" : "+r"(v)); }

  bool Differs() const { return (caller_ & ~kFpFlags) != kFpDefaultControls; }

  FpControlRegister caller_;
};

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_FP_ENVIRONMENT_H_
