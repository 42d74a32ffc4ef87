// The gray extraction row written once for any vector width. A kernel file
// instantiates it with its own operations, compiled for its own instruction
// set; the operations type V provides:
//   Floats, kPixels, LoadPixels (blue, green and red of kPixels pixels as
//   floats, reading exactly their 3 * kPixels bytes), Set, Add, Sub, Mul,
//   Div, Store.
// The weighting and normalisation run lane by lane in the scalar order, with
// no fused multiply-add.
//
// Every function here is static: each kernel file is compiled for its own
// instruction set and must keep its own copy, never share one built for
// another.
#ifndef PIXELPREP_SRC_EXTRACT_GRAY_VECTOR_ROW_H_
#define PIXELPREP_SRC_EXTRACT_GRAY_VECTOR_ROW_H_

#include <cstdint>
#include <type_traits>

#include "extract/extract_row.h"

namespace pixelprep::detail {

// Calls body(shift, scale, range) with std::true_type / std::false_type
// arguments matching n, so that a vector loop is compiled once per mode
// combination with no test inside it.
template <typename Body>
static void WithGrayModes(const GrayNorm& n, Body body) {
  using T = std::true_type;
  using F = std::false_type;
  if (n.shift) {
    if (n.scale) {
      n.range ? body(T{}, T{}, T{}) : body(T{}, T{}, F{});
    } else {
      n.range ? body(T{}, F{}, T{}) : body(T{}, F{}, F{});
    }
  } else {
    if (n.scale) {
      n.range ? body(F{}, T{}, T{}) : body(F{}, T{}, F{});
    } else {
      n.range ? body(F{}, F{}, T{}) : body(F{}, F{}, F{});
    }
  }
}

template <class V>
static void ToGrayRowVector(const uint8_t* src, float* dst, int count, const GrayNorm& norm) {
  using Floats = typename V::Floats;
  constexpr int kPixels = V::kPixels;
  const int blocks = count / kPixels;
  WithGrayModes(norm, [&](auto shift, auto scale, auto range) {
    const Floats weight_r = V::Set(0.299f);
    const Floats weight_g = V::Set(0.587f);
    const Floats weight_b = V::Set(0.114f);
    const Floats mean = V::Set(norm.mean);
    const Floats dev = V::Set(norm.dev);
    const Floats lower = V::Set(norm.lower);
    const Floats span = V::Set(norm.span);
    // Inlined by force: a kernel file that instantiates the row more than once
    // would otherwise get it as a call per block.
    const auto block = [&](int64_t i) __attribute__((always_inline)) {
      Floats b, g, r;
      V::LoadPixels(src + 3 * kPixels * i, b, g, r);
      Floats t = V::Mul(r, weight_r);
      t = V::Add(t, V::Mul(g, weight_g));
      Floats v = V::Add(V::Mul(b, weight_b), t);
      if constexpr (decltype(shift)::value) v = V::Sub(v, mean);
      if constexpr (decltype(scale)::value) v = V::Div(v, dev);
      if constexpr (decltype(range)::value) v = V::Div(V::Sub(v, lower), span);
      V::Store(dst + kPixels * i, v);
    };
    // Two blocks per iteration keep more divisions in flight; four were
    // slower (docs/performance.md).
    int64_t i = 0;
    for (; i + 2 <= blocks; i += 2) {
      block(i);
      block(i + 1);
    }
    if (i < blocks) block(i);
  });
  const int64_t done = int64_t{kPixels} * blocks;
  ToGrayRow_C(src + 3 * done, dst + done, count - done, norm);
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_GRAY_VECTOR_ROW_H_
