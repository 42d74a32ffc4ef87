// The NaN bits the rules give: x86-64's, on every machine. A float operation
// whose result is NaN gives its first NaN operand (in the order written),
// made quiet, and an invalid operation on numbers gives the default NaN
// 0xFFC00000 (0xFFF8000000000000 in double). The models pass every
// operation that can meet or make a NaN through these.
#ifndef PIXELPREP_TESTKIT_REFERENCE_NAN_RULE_H_
#define PIXELPREP_TESTKIT_REFERENCE_NAN_RULE_H_

#include <cmath>
#include <cstdint>
#include <cstring>

namespace pixelprep::reference {

template <typename F, typename Bits>
F RuleResult(F result, F a, F b, Bits quiet_bit, Bits default_nan) {
  if (!std::isnan(result)) return result;
  Bits bits = default_nan;
  if (std::isnan(a)) {
    std::memcpy(&bits, &a, sizeof bits);
  } else if (std::isnan(b)) {
    std::memcpy(&bits, &b, sizeof bits);
  }
  bits = bits | quiet_bit;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

inline float RuleNan(float result, float a, float b) {
  return RuleResult<float, uint32_t>(result, a, b, 0x00400000u, 0xFFC00000u);
}
inline double RuleNan(double result, double a, double b) {
  return RuleResult<double, uint64_t>(result, a, b, uint64_t{1} << 51, 0xFFF8000000000000u);
}

inline float Add(float a, float b) { return RuleNan(a + b, a, b); }
inline float Sub(float a, float b) { return RuleNan(a - b, a, b); }
inline float Div(float a, float b) { return RuleNan(a / b, a, b); }
inline double Div(double a, double b) { return RuleNan(a / b, a, b); }

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_NAN_RULE_H_
