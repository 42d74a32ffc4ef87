// AVX2 extraction rows: eight pixels per step, the bytes spread into 32-bit
// lanes by shuffles or widening loads. The gray row is the shared one; the
// color rows compute their values in lanes (see ColorLanes), which the
// corrected quotient does with fused multiply-adds: those functions are
// built for FMA as well, which every processor given this set has.
#include <immintrin.h>

#include <cstring>
#include <type_traits>

#include "extract/extract_row.h"
#include "extract/gray_vector_row.h"

namespace pixelprep::detail {
namespace {

// The 24 bytes of eight pixels as bytes 0-15 in the low half and 8-23 in
// the high half: two loads of exactly those bytes, broadcast to both halves
// and blended (a broadcast load takes no shuffle unit, unlike an insert).
__m256i LoadEightPixels(const uint8_t* src) {
  return _mm256_blend_epi32(
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))),
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8))),
      0xF0);
}

// The shuffle that takes byte k of pixels 0-3 from offset `low` of the low
// half and of pixels 4-7 from offset `high` of the high half, one per 32-bit
// lane; a set top bit makes the other bytes zero. LoadEightPixels puts them
// at 0 and 4, LoadEightInnerPixels at 4 and 0.
__m256i BytePositionMask(int k, int low, int high) {
  alignas(32) int8_t m[32];
  for (int j = 0; j < 32; ++j) {
    const int pixel = j / 4 % 4, start = j < 16 ? low : high;
    m[j] = j % 4 == 0 ? static_cast<int8_t>(start + 3 * pixel + k) : -1;
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
}

// The same 24 bytes with one 32-byte load from 4 bytes before them to 4
// bytes after them: no second load and no blend, for blocks with 4 readable
// bytes on either side. Pixels 0-3 are at bytes 4-15 of the low half,
// pixels 4-7 at bytes 0-11 of the high half.
__m256i LoadEightInnerPixels(const uint8_t* src) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src - 4));
}

// Eight pixels with either load, and the mask of byte position k for it.
template <bool kInner>
__m256i LoadPixelBlock(const uint8_t* src) {
  return kInner ? LoadEightInnerPixels(src) : LoadEightPixels(src);
}
template <bool kInner>
__m256i PixelBlockMask(int k) {
  return kInner ? BytePositionMask(k, 4, 0) : BytePositionMask(k, 0, 4);
}

// The operations of the shared gray row, with either load.
template <bool kInner>
struct Avx2Gray {
  using Floats = __m256;
  static constexpr int kPixels = 8;
  [[gnu::always_inline]] static void LoadPixels(const uint8_t* src, Floats& b, Floats& g,
                                                Floats& r) {
    const __m256i px = LoadPixelBlock<kInner>(src);
    b = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, PixelBlockMask<kInner>(0)));
    g = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, PixelBlockMask<kInner>(1)));
    r = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, PixelBlockMask<kInner>(2)));
  }
  static Floats Set(float x) { return _mm256_set1_ps(x); }
  static Floats Add(Floats a, Floats b) { return _mm256_add_ps(a, b); }
  static Floats Sub(Floats a, Floats b) { return _mm256_sub_ps(a, b); }
  static Floats Mul(Floats a, Floats b) { return _mm256_mul_ps(a, b); }
  static Floats Div(Floats a, Floats b) { return _mm256_div_ps(a, b); }
  static void Store(float* p, Floats v) { _mm256_storeu_ps(p, v); }
};

// The constants of one output vector, lane j holding those of the byte
// position its value comes from.
struct LaneConstants {
  __m256 mean, dev, inv_dev, lower, span, inv_span;
};

// k[j]: the byte position of lane j.
LaneConstants ConstantsOf(const ColorLanes& c, const int k[8]) {
  const auto per_lane = [k](const float* v) {
    return _mm256_setr_ps(v[k[0]], v[k[1]], v[k[2]], v[k[3]], v[k[4]], v[k[5]], v[k[6]], v[k[7]]);
  };
  return {per_lane(c.mean),  per_lane(c.dev),  per_lane(c.inv_dev),
          per_lane(c.lower), per_lane(c.span), per_lane(c.inv_span)};
}

template <Quotient kTier>
[[gnu::target("fma")]] __m256 Divide(__m256 a, __m256 divisor, __m256 inv) {
  if constexpr (kTier == Quotient::kNone) return a;
  if constexpr (kTier == Quotient::kDivided) return _mm256_div_ps(a, divisor);
  const __m256 q0 = _mm256_mul_ps(a, inv);
  if constexpr (kTier == Quotient::kCorrected) {
    const __m256 r = _mm256_fnmadd_ps(q0, divisor, a);
    return _mm256_fmadd_ps(r, inv, q0);
  }
  return q0;
}

// The values of eight bytes, one per 32-bit lane.
template <bool kShift, Quotient kScale, Quotient kRange>
[[gnu::target("fma")]] __m256 ColorValues(__m256i bytes, const LaneConstants& c) {
  __m256 v = _mm256_cvtepi32_ps(bytes);
  if constexpr (kShift) v = _mm256_sub_ps(v, c.mean);
  v = Divide<kScale>(v, c.dev, c.inv_dev);
  if constexpr (kRange != Quotient::kNone) {
    v = Divide<kRange>(_mm256_sub_ps(v, c.lower), c.span, c.inv_span);
  }
  return v;
}

// Blocks 1 to InnerEnd(count) - 1 of count pixels have 4 readable bytes on
// either side, so that LoadEightInnerPixels may load them.
int InnerEnd(int count) { return count < 2 ? 0 : static_cast<int>((3 * int64_t{count} - 4) / 24); }

// Planar: plane k takes the bytes of position k; steps 1 to inner_end - 1
// with the inner load.
template <bool kShift, Quotient kScale, Quotient kRange>
[[gnu::target("fma")]] void PlanarSteps(const uint8_t* src, const LaneConstants c[3],
                                        float* const planes[3], int steps, int inner_end) {
  // Local copies: the stores through float pointers could alias the
  // caller's arrays, which would make the compiler reload them every step.
  const LaneConstants own[3] = {c[0], c[1], c[2]};
  float* const out[3] = {planes[0], planes[1], planes[2]};
  // The lambda names FMA itself: it does not inherit the target of the
  // function around it.
  const auto step = [&](int64_t i, auto inner) __attribute__((target("fma"))) {
    constexpr bool kInner = decltype(inner)::value;
    const __m256i px = LoadPixelBlock<kInner>(src + 24 * i);
    for (int k = 0; k < 3; ++k) {
      _mm256_storeu_ps(out[k] + 8 * i,
                       ColorValues<kShift, kScale, kRange>(
                           _mm256_shuffle_epi8(px, PixelBlockMask<kInner>(k)), own[k]));
    }
  };
  if (steps <= 0) return;
  step(0, std::false_type{});
  int64_t i = 1;
  // Two steps per iteration keep more of them in flight.
  for (; i + 2 <= inner_end; i += 2) {
    step(i, std::true_type{});
    step(i + 1, std::true_type{});
  }
  for (; i < steps; ++i) step(i, std::false_type{});
}

// Interleaved: output vector m of a step holds values 8m to 8m + 7 of its
// 24, value i from source byte i, or, reversed, i + 2 - 2 (i % 3). In
// source order each vector widens its own 8 bytes; reversed, it shuffles
// the 16-byte window at 4m (in both halves), which holds all its bytes.
constexpr int SourceByte(bool reversed, int i) { return reversed ? i + 2 - 2 * (i % 3) : i; }

template <bool kReversed, bool kShift, Quotient kScale, Quotient kRange>
[[gnu::target("fma")]] void InterleavedSteps(const uint8_t* src, const LaneConstants c[3],
                                             float* dst, int steps) {
  __m256i pick[3] = {};
  if constexpr (kReversed) {
    for (int m = 0; m < 3; ++m) {
      alignas(32) int8_t mask[32];
      for (int j = 0; j < 32; ++j) {
        const int byte = SourceByte(true, 8 * m + j / 4 % 8) - 4 * m;
        mask[j] = j % 4 == 0 ? static_cast<int8_t>(byte) : -1;
      }
      pick[m] = _mm256_load_si256(reinterpret_cast<const __m256i*>(mask));
    }
  }
  const LaneConstants own[3] = {c[0], c[1], c[2]};                   // as in PlanarSteps
  const auto step = [&](int64_t i) __attribute__((target("fma"))) {  // as above
    const uint8_t* s = src + 24 * i;
    for (int m = 0; m < 3; ++m) {
      __m256i bytes;
      if constexpr (kReversed) {
        bytes = _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(
                                        reinterpret_cast<const __m128i*>(s + 4 * m))),
                                    pick[m]);
      } else {
        bytes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 8 * m)));
      }
      _mm256_storeu_ps(dst + 24 * i + 8 * m, ColorValues<kShift, kScale, kRange>(bytes, own[m]));
    }
  };
  int64_t i = 0;
  for (; i + 2 <= steps; i += 2) {
    step(i);
    step(i + 1);
  }
  if (i < steps) step(i);
}

using PlanarStepsFn = void (*)(const uint8_t*, const LaneConstants[3], float* const[3], int, int);
using InterleavedStepsFn = void (*)(const uint8_t*, const LaneConstants[3], float*, int);

template <bool kShift, Quotient kScale, Quotient kRange>
struct Planar {
  static constexpr PlanarStepsFn fn = PlanarSteps<kShift, kScale, kRange>;
};
template <bool kShift, Quotient kScale, Quotient kRange>
struct Forward {
  static constexpr InterleavedStepsFn fn = InterleavedSteps<false, kShift, kScale, kRange>;
};
template <bool kShift, Quotient kScale, Quotient kRange>
struct Reversed {
  static constexpr InterleavedStepsFn fn = InterleavedSteps<true, kShift, kScale, kRange>;
};

// The instance of Steps for the stages and tiers of lanes.
template <template <bool, Quotient, Quotient> class Steps, bool kShift, Quotient kScale>
auto StepsByRange(Quotient range) {
  switch (range) {
    case Quotient::kNone:
      return Steps<kShift, kScale, Quotient::kNone>::fn;
    case Quotient::kReciprocal:
      return Steps<kShift, kScale, Quotient::kReciprocal>::fn;
    case Quotient::kDivided:
      return Steps<kShift, kScale, Quotient::kDivided>::fn;
    case Quotient::kCorrected:
      break;
  }
  return Steps<kShift, kScale, Quotient::kCorrected>::fn;
}

template <template <bool, Quotient, Quotient> class Steps, bool kShift>
auto StepsByScale(const ColorLanes& lanes) {
  switch (lanes.scale) {
    case Quotient::kNone:
      return StepsByRange<Steps, kShift, Quotient::kNone>(lanes.range);
    case Quotient::kReciprocal:
      return StepsByRange<Steps, kShift, Quotient::kReciprocal>(lanes.range);
    case Quotient::kDivided:
      return StepsByRange<Steps, kShift, Quotient::kDivided>(lanes.range);
    case Quotient::kCorrected:
      break;
  }
  return StepsByRange<Steps, kShift, Quotient::kCorrected>(lanes.range);
}

template <template <bool, Quotient, Quotient> class Steps>
auto StepsFor(const ColorLanes& lanes) {
  return lanes.shift ? StepsByScale<Steps, true>(lanes) : StepsByScale<Steps, false>(lanes);
}

constexpr int kStepPixels = 8;

// Whole steps in place; the last count % 8 pixels through a zeroed step on
// the stack, so that nothing past either end is read or written.
void InterleavedLanes(const uint8_t* src, const ColorLanes& lanes, float* dst, int count,
                      bool reversed) {
  LaneConstants c[3];
  for (int m = 0; m < 3; ++m) {
    int k[8];
    for (int j = 0; j < 8; ++j) k[j] = SourceByte(reversed, 8 * m + j) % 3;
    c[m] = ConstantsOf(lanes, k);
  }
  const InterleavedStepsFn steps = reversed ? StepsFor<Reversed>(lanes) : StepsFor<Forward>(lanes);
  const int whole = count / kStepPixels;
  steps(src, c, dst, whole);
  const int rest = count - kStepPixels * whole;
  if (rest == 0) return;
  uint8_t block[3 * kStepPixels] = {};
  float values[3 * kStepPixels];
  const int64_t done = int64_t{kStepPixels} * whole;
  std::memcpy(block, src + 3 * done, 3 * rest);
  steps(block, c, values, 1);
  std::memcpy(dst + 3 * done, values, sizeof(float) * 3 * rest);
}

}  // namespace

void ToFloatPlanarLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes, float* plane0,
                                float* plane1, float* plane2, int count) {
  LaneConstants c[3];
  for (int k = 0; k < 3; ++k) {
    const int same[8] = {k, k, k, k, k, k, k, k};
    c[k] = ConstantsOf(lanes, same);
  }
  const PlanarStepsFn steps = StepsFor<Planar>(lanes);
  const int whole = count / kStepPixels;
  float* const planes[3] = {plane0, plane1, plane2};
  steps(src, c, planes, whole, InnerEnd(count));
  const int rest = count - kStepPixels * whole;
  if (rest == 0) return;
  uint8_t block[3 * kStepPixels] = {};
  float values[3][kStepPixels];
  float* const value_planes[3] = {values[0], values[1], values[2]};
  const int64_t done = int64_t{kStepPixels} * whole;
  std::memcpy(block, src + 3 * done, 3 * rest);
  steps(block, c, value_planes, 1, 0);
  for (int k = 0; k < 3; ++k) {
    std::memcpy(planes[k] + done, values[k], sizeof(float) * rest);
  }
}

void ToFloatInterleavedLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes, float* dst,
                                     int count) {
  InterleavedLanes(src, lanes, dst, count, false);
}

void ToFloatInterleavedReversedLanesRow_AVX2(const uint8_t* src, const ColorLanes& lanes,
                                             float* dst, int count) {
  InterleavedLanes(src, lanes, dst, count, true);
}

void ToGrayRow_AVX2(const uint8_t* src, float* dst, int count, const GrayNorm& norm) {
  // The first block and the last ones with the two loads of their bytes
  // alone, the others with the inner load.
  constexpr int kBlock = 8;
  const int inner = InnerEnd(count) < 2 ? 0 : (InnerEnd(count) - 1) * kBlock;
  ToGrayRowVector<Avx2Gray<false>>(src, dst, count < kBlock ? count : kBlock, norm);
  if (count <= kBlock) return;
  ToGrayRowVector<Avx2Gray<true>>(src + 3 * kBlock, dst + kBlock, inner, norm);
  const int done = kBlock + inner;
  ToGrayRowVector<Avx2Gray<false>>(src + 3 * int64_t{done}, dst + done, count - done, norm);
}

}  // namespace pixelprep::detail
