// Row kernels of the float extraction, one set per instruction set, all with
// the same results to the bit. A "row" here is any run of packed pixels: the
// images have no row gaps, so an entry point passes all of its pixels at once.
#ifndef PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_
#define PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_

#include <cstdint>
#include <type_traits>

#include "dispatch.h"

namespace pixelprep::detail {

// The normalisation of one gray value, in the order it is applied. span is
// upper - lower, the same single-precision value the division would form for
// every pixel.
struct GrayNorm {
  bool shift;
  bool scale;
  bool range;
  float mean;
  float dev;
  float lower;
  float span;
};

inline float NormaliseGray(float v, const GrayNorm& n) {
  if (n.shift) v = v - n.mean;
  if (n.scale) v = v / n.dev;
  if (n.range) v = (v - n.lower) / n.span;
  return v;
}

// Calls body(shift, scale, range) with std::true_type / std::false_type
// arguments matching n, so that a vector loop is compiled once per mode
// combination with no test inside it.
template <typename Body>
void WithGrayModes(const GrayNorm& n, Body body) {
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

// dst[p] = the normalised gray value of the blue-green-red pixel p.
using ToGrayRowFn = void (*)(const uint8_t* src, float* dst, int count,
                             const GrayNorm& norm);

// table holds 3 x 256 floats: entry 256 * k + v is the output value of byte
// value v at byte position k (0 blue, 1 green, 2 red).
// Planar: byte k of pixel p goes to planek[p].
using ToFloatPlanarRowFn = void (*)(const uint8_t* src, const float* table,
                                    float* plane0, float* plane1, float* plane2,
                                    int count);
// Interleaved: byte k of pixel p goes to dst[3 * p + k], or, reversed, to
// dst[3 * p + 2 - k].
using ToFloatInterleavedRowFn = void (*)(const uint8_t* src, const float* table,
                                         float* dst, int count);

void ToGrayRow_C(const uint8_t* src, float* dst, int count,
                 const GrayNorm& norm);
void ToGrayRow_SSE2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm);
void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count,
                    const GrayNorm& norm);

void ToFloatPlanarRow_C(const uint8_t* src, const float* table, float* plane0,
                        float* plane1, float* plane2, int count);
void ToFloatPlanarRow_SSE2(const uint8_t* src, const float* table,
                           float* plane0, float* plane1, float* plane2,
                           int count);

void ToFloatInterleavedRow_C(const uint8_t* src, const float* table, float* dst,
                             int count);
void ToFloatInterleavedRow_SSE2(const uint8_t* src, const float* table,
                                float* dst, int count);

void ToFloatInterleavedReversedRow_C(const uint8_t* src, const float* table,
                                     float* dst, int count);
void ToFloatInterleavedReversedRow_SSE2(const uint8_t* src, const float* table,
                                        float* dst, int count);

struct ExtractKernels {
  ToGrayRowFn to_gray;
  ToFloatPlanarRowFn to_float_planar;
  ToFloatInterleavedRowFn to_float_interleaved;
  ToFloatInterleavedRowFn to_float_interleaved_reversed;
};

const ExtractKernels& ExtractKernelsFor(Isa isa);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_
