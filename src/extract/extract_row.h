// Row kernels of the float extraction, one set per instruction set, all with
// the same results to the bit. A "row" here is any run of packed pixels: the
// images have no row gaps, so an entry point passes all of its pixels at once.
// This header knows nothing of the choice between the sets; that is
// extract_kernels.h's job.
#ifndef PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_
#define PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_

#include <cstdint>

namespace pixelprep::detail {

// The normalisation of one gray value, in the order it is applied: minus
// mean when shift, divided by dev when scale, then (v - lower) / span when
// range. span is upper - lower, the same single-precision value the division
// would form for every pixel.
struct GrayNorm {
  bool shift;
  bool scale;
  bool range;
  float mean;
  float dev;
  float lower;
  float span;
};

// dst[p] = the normalised gray value of the blue-green-red pixel p.
using ToGrayRowFn = void (*)(const uint8_t* src, float* dst, int count, const GrayNorm& norm);

// table holds 3 x 256 floats: entry 256 * k + v is the output value of byte
// value v at byte position k (0 blue, 1 green, 2 red).
// Planar: byte k of pixel p goes to planek[p].
using ToFloatPlanarRowFn = void (*)(const uint8_t* src, const float* table, float* plane0,
                                    float* plane1, float* plane2, int count);
// Interleaved: byte k of pixel p goes to dst[3 * p + k], or, reversed, to
// dst[3 * p + 2 - k].
using ToFloatInterleavedRowFn = void (*)(const uint8_t* src, const float* table, float* dst,
                                         int count);

// The color values computed in lanes rather than looked up: for byte b at
// position k, v = b - mean[k] when shift; v = v / dev[k]; then
// v = (v - lower[k]) / span[k], in that order in single precision. Each
// division is computed as its tier says:
//   kNone: the stage is left out (its mode is off);
//   kReciprocal: v * inv, with inv the rounded 1 / divisor;
//   kCorrected: q0 = v * inv, r = fma(-q0, divisor, v), q = fma(r, inv, q0);
//   kDivided: v / divisor, the rounded quotient itself, on the divider.
// Neither of the first two is the rounded quotient for every dividend, so a
// caller uses these rows only after it has seen every one of the 3 x 256
// possible values come out with the same bits as the literal operations
// (all of them finite, constants too).
enum class Quotient : uint8_t { kNone, kReciprocal, kCorrected, kDivided };

struct ColorLanes {
  bool shift;
  Quotient scale;
  Quotient range;
  float mean[3];
  float dev[3];
  float inv_dev[3];
  float lower[3];
  float span[3];
  float inv_span[3];
};

// The same outputs as the table rows below, the values from lanes.
using ToFloatPlanarLanesRowFn = void (*)(const uint8_t* src, const ColorLanes& lanes, float* plane0,
                                         float* plane1, float* plane2, int count);
using ToFloatInterleavedLanesRowFn = void (*)(const uint8_t* src, const ColorLanes& lanes,
                                              float* dst, int count);

void ToGrayRow_C(const uint8_t* src, float* dst, int count, const GrayNorm& norm);
void ToGrayRow_SSE2(const uint8_t* src, float* dst, int count, const GrayNorm& norm);
void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count, const GrayNorm& norm);

void ToFloatPlanarRow_C(const uint8_t* src, const float* table, float* plane0, float* plane1,
                        float* plane2, int count);
void ToFloatPlanarRow_SSE2(const uint8_t* src, const float* table, float* plane0, float* plane1,
                           float* plane2, int count);

void ToFloatInterleavedRow_C(const uint8_t* src, const float* table, float* dst, int count);
void ToFloatInterleavedRow_SSE2(const uint8_t* src, const float* table, float* dst, int count);

void ToFloatInterleavedReversedRow_C(const uint8_t* src, const float* table, float* dst, int count);
void ToFloatInterleavedReversedRow_SSE2(const uint8_t* src, const float* table, float* dst,
                                        int count);

void ToFloatPlanarLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes, float* plane0,
                                float* plane1, float* plane2, int count);
void ToFloatInterleavedLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes, float* dst,
                                     int count);
void ToFloatInterleavedReversedLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes,
                                             float* dst, int count);

// The NEON row (aarch64).
void ToGrayRow_NEON(const uint8_t* src, float* dst, int count, const GrayNorm& norm);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_EXTRACT_EXTRACT_ROW_H_
