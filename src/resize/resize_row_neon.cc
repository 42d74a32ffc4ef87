// NEON rows of the bilinear resize, aarch64's set. Each gives the bytes of
// its _C twin; columns a wide load cannot reach inside the row, and the tails
// of the blends, go to it. The gathered rows stay scalar: a NEON column of
// 4-byte loads models slower than GCC's scalar loop (docs/performance.md). Narrowing is by
// truncation (vmovn), as the scalar rows' casts are, so that a row agrees with its twin on any
// input.
#include <arm_neon.h>

#include <cstring>
#include <type_traits>

#include "resize/resize_coeffs.h"
#include "resize/resize_row.h"
#include "resize/wide_columns.h"

namespace pixelprep::detail {
namespace {

// The low byte of each of sixteen 32-bit results.
uint8x16_t NarrowBytes(int32x4_t a, int32x4_t b, int32x4_t c, int32x4_t d) {
  const uint16x8_t lo = vreinterpretq_u16_s16(vcombine_s16(vmovn_s32(a), vmovn_s32(b)));
  const uint16x8_t hi = vreinterpretq_u16_s16(vcombine_s16(vmovn_s32(c), vmovn_s32(d)));
  return vcombine_u8(vmovn_u16(lo), vmovn_u16(hi));
}

// Bytes as 16-bit lanes, low and high halves.
int16x8_t WidenLow(uint8x16_t v) { return vreinterpretq_s16_u16(vmovl_u8(vget_low_u8(v))); }
int16x8_t WidenHigh(uint8x16_t v) { return vreinterpretq_s16_u16(vmovl_high_u8(v)); }

// a * w0 + b * w1 of the low and high four 16-bit lanes, in 32 bits.
int32x4_t WeighLow(int16x8_t a, int16x8_t b, int16_t w0, int16_t w1) {
  return vmlal_n_s16(vmull_n_s16(vget_low_s16(a), w0), vget_low_s16(b), w1);
}
int32x4_t WeighHigh(int16x8_t a, int16x8_t b, int16_t w0, int16_t w1) {
  return vmlal_high_n_s16(vmull_high_n_s16(a, w0), b, w1);
}

// Rows of interleaved pixels of kChannels bytes: sixteen pixels loaded as
// planes of one channel each, and eight-pixel planes of 16-bit sums or of
// bytes stored back interleaved.
template <int kChannels>
struct Pixels;
template <>
struct Pixels<1> {
  static void Load(const uint8_t* p, uint8x16_t* v) { v[0] = vld1q_u8(p); }
  static void Store(int16_t* p, const int16x8_t* v) { vst1q_s16(p, v[0]); }
  static void Store(uint8_t* p, const uint8x8_t* v) { vst1_u8(p, v[0]); }
};
template <>
struct Pixels<2> {
  static void Load(const uint8_t* p, uint8x16_t* v) {
    const uint8x16x2_t t = vld2q_u8(p);
    v[0] = t.val[0], v[1] = t.val[1];
  }
  static void Store(int16_t* p, const int16x8_t* v) { vst2q_s16(p, int16x8x2_t{{v[0], v[1]}}); }
  static void Store(uint8_t* p, const uint8x8_t* v) { vst2_u8(p, uint8x8x2_t{{v[0], v[1]}}); }
};
template <>
struct Pixels<3> {
  static void Load(const uint8_t* p, uint8x16_t* v) {
    const uint8x16x3_t t = vld3q_u8(p);
    v[0] = t.val[0], v[1] = t.val[1], v[2] = t.val[2];
  }
  static void Store(int16_t* p, const int16x8_t* v) {
    vst3q_s16(p, int16x8x3_t{{v[0], v[1], v[2]}});
  }
  static void Store(uint8_t* p, const uint8x8_t* v) { vst3_u8(p, uint8x8x3_t{{v[0], v[1], v[2]}}); }
};
template <>
struct Pixels<4> {
  static void Load(const uint8_t* p, uint8x16_t* v) {
    const uint8x16x4_t t = vld4q_u8(p);
    v[0] = t.val[0], v[1] = t.val[1], v[2] = t.val[2], v[3] = t.val[3];
  }
  static void Store(int16_t* p, const int16x8_t* v) {
    vst4q_s16(p, int16x8x4_t{{v[0], v[1], v[2], v[3]}});
  }
  static void Store(uint8_t* p, const uint8x8_t* v) {
    vst4_u8(p, uint8x8x4_t{{v[0], v[1], v[2], v[3]}});
  }
};

// The 2:1 rows' leading columns, eight at a time from sixteen source pixels
// (the pairwise sums of a plane are the sums of pixels 2j and 2j + 1); the
// count of columns done is returned.
template <int kChannels>
int32_t HalfColumns(const uint8_t* src, int32_t width, int16_t* dst) {
  using P = Pixels<kChannels>;
  int32_t j = 0;
  for (; j + 8 <= width; j += 8) {
    uint8x16_t v[kChannels];
    P::Load(src + 2 * static_cast<int64_t>(j) * kChannels, v);
    int16x8_t sums[kChannels];
    for (int k = 0; k < kChannels; ++k) sums[k] = vreinterpretq_s16_u16(vpaddlq_u8(v[k]));
    P::Store(dst + static_cast<int64_t>(j) * kChannels, sums);
  }
  return j;
}

template <int kChannels>
int32_t BoxColumns(const uint8_t* row0, const uint8_t* row1, int32_t width, uint8_t* dst) {
  using P = Pixels<kChannels>;
  int32_t j = 0;
  for (; j + 8 <= width; j += 8) {
    const int64_t at = 2 * static_cast<int64_t>(j) * kChannels;
    uint8x16_t a[kChannels], b[kChannels];
    P::Load(row0 + at, a);
    P::Load(row1 + at, b);
    uint8x8_t box[kChannels];
    for (int k = 0; k < kChannels; ++k) {
      box[k] = vshrn_n_u16(vaddq_u16(vpaddlq_u8(a[k]), vpaddlq_u8(b[k])), 2);
    }
    P::Store(dst + static_cast<int64_t>(j) * kChannels, box);
  }
  return j;
}

// Calls columns.template operator()<C>() for channel counts 1 to 4, where the
// vector rows have planes of their own; 0 columns done for the others.
template <typename Columns>
int32_t ForChannels(int32_t channels, Columns columns) {
  switch (channels) {
    case 1:
      return columns(std::integral_constant<int, 1>());
    case 2:
      return columns(std::integral_constant<int, 2>());
    case 3:
      return columns(std::integral_constant<int, 3>());
    case 4:
      return columns(std::integral_constant<int, 4>());
    default:
      return 0;
  }
}

void Store4(int32_t* dst, int32x4_t v) { vst1q_s32(dst, v); }
void Store4(int16_t* dst, int32x4_t v) { vst1_s16(dst, vmovn_s32(v)); }

}  // namespace

// One column at a time: the two pixels at its offset as one 8-byte load,
// the second brought down to the first's lanes, weighed in 32 bits. For three
// channels the fourth value is stored too and overwritten by the next column,
// so the last column is the scalar row's.
template <typename Sample>
void ResizeRowH34_NEON(const uint8_t* src, int32_t src_bytes, const int32_t* offsets,
                       const int16_t* weights, int32_t width, int32_t channels, Sample* dst) {
  const int32_t end = WideColumnsEnd(offsets, channels == 3 ? width - 1 : width, src_bytes, 8);
  int32_t j = 0;
  for (; j < end; ++j) {
    const int16x8_t p = vreinterpretq_s16_u16(vmovl_u8(vld1_u8(src + offsets[j])));
    const int16x8_t next = channels == 3 ? vextq_s16(p, p, 3) : vextq_s16(p, p, 4);
    Store4(dst + static_cast<int64_t>(j) * channels,
           WeighLow(p, next, weights[2 * j], weights[2 * j + 1]));
  }
  ResizeRowH_C<Sample>(src, src_bytes, offsets + j, weights + 2 * j, width - j, channels,
                       dst + static_cast<int64_t>(j) * channels);
}
template void ResizeRowH34_NEON<int32_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*,
                                         int32_t, int32_t, int32_t*);
template void ResizeRowH34_NEON<int16_t>(const uint8_t*, int32_t, const int32_t*, const int16_t*,
                                         int32_t, int32_t, int16_t*);

void ResizeRowHalf_NEON(const uint8_t* src, int32_t width, int32_t channels, int16_t* dst) {
  const int32_t j = ForChannels(
      channels, [&](auto c) { return HalfColumns<decltype(c)::value>(src, width, dst); });
  ResizeRowHalf_C(src + 2 * static_cast<int64_t>(j) * channels, width - j, channels,
                  dst + static_cast<int64_t>(j) * channels);
}

void ResizeRowBox_NEON(const uint8_t* row0, const uint8_t* row1, int32_t width, int32_t channels,
                       uint8_t* dst) {
  const int32_t j = ForChannels(
      channels, [&](auto c) { return BoxColumns<decltype(c)::value>(row0, row1, width, dst); });
  const int64_t at = 2 * static_cast<int64_t>(j) * channels;
  ResizeRowBox_C(row0 + at, row1 + at, width - j, channels,
                 dst + static_cast<int64_t>(j) * channels);
}

void ResizeRowV_NEON(const int32_t* h0, const int32_t* h1, int16_t cy0, int16_t cy1, int32_t count,
                     uint8_t* dst) {
  const auto blend = [&](int32_t n) {
    return vshrq_n_s32(vmlaq_n_s32(vmulq_n_s32(vld1q_s32(h0 + n), cy0), vld1q_s32(h1 + n), cy1),
                       kResizeShift);
  };
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    vst1q_u8(dst + n, NarrowBytes(blend(n), blend(n + 4), blend(n + 8), blend(n + 12)));
  }
  ResizeRowV_C(h0 + n, h1 + n, cy0, cy1, count - n, dst + n);
}

void ResizeRowVNarrow_NEON(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                           int32_t shift, int32_t count, uint8_t* dst) {
  const int32x4_t right = vdupq_n_s32(-shift);
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    const int16x8_t a0 = vld1q_s16(h0 + n), b0 = vld1q_s16(h1 + n);
    const int16x8_t a1 = vld1q_s16(h0 + n + 8), b1 = vld1q_s16(h1 + n + 8);
    vst1q_u8(dst + n, NarrowBytes(vshlq_s32(WeighLow(a0, b0, cy0, cy1), right),
                                  vshlq_s32(WeighHigh(a0, b0, cy0, cy1), right),
                                  vshlq_s32(WeighLow(a1, b1, cy0, cy1), right),
                                  vshlq_s32(WeighHigh(a1, b1, cy0, cy1), right)));
  }
  ResizeRowVNarrow_C(h0 + n, h1 + n, cy0, cy1, shift, count - n, dst + n);
}

// In 16-bit lanes: every product and sum stays below 2^16 (resize_row.h).
void ResizeRowVNarrow16_NEON(const int16_t* h0, const int16_t* h1, int16_t cy0, int16_t cy1,
                             int32_t shift, int32_t count, uint8_t* dst) {
  const int16x8_t right = vdupq_n_s16(static_cast<int16_t>(-shift));
  const auto blend = [&](int32_t n) {
    const uint16x8_t a = vreinterpretq_u16_s16(vld1q_s16(h0 + n));
    const uint16x8_t b = vreinterpretq_u16_s16(vld1q_s16(h1 + n));
    const uint16x8_t sum =
        vmlaq_n_u16(vmulq_n_u16(a, static_cast<uint16_t>(cy0)), b, static_cast<uint16_t>(cy1));
    return vmovn_u16(vshlq_u16(sum, right));
  };
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) vst1q_u8(dst + n, vcombine_u8(blend(n), blend(n + 8)));
  ResizeRowVNarrow_C(h0 + n, h1 + n, cy0, cy1, shift, count - n, dst + n);
}

void ResizeRowVSource_NEON(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                           int32_t count, int32_t* dst) {
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    const uint8x16_t a = vld1q_u8(row0 + n), b = vld1q_u8(row1 + n);
    const int16x8_t a0 = WidenLow(a), b0 = WidenLow(b), a1 = WidenHigh(a), b1 = WidenHigh(b);
    vst1q_s32(dst + n, WeighLow(a0, b0, cy0, cy1));
    vst1q_s32(dst + n + 4, WeighHigh(a0, b0, cy0, cy1));
    vst1q_s32(dst + n + 8, WeighLow(a1, b1, cy0, cy1));
    vst1q_s32(dst + n + 12, WeighHigh(a1, b1, cy0, cy1));
  }
  ResizeRowVSource_C(row0 + n, row1 + n, cy0, cy1, count - n, dst + n);
}

// The weights sum to at most 64 (resize_row.h), so each fits a byte and the
// bytes are weighed by widening byte multiplies; every sum stays below 2^15.
void ResizeRowVSource16_NEON(const uint8_t* row0, const uint8_t* row1, int16_t cy0, int16_t cy1,
                             int32_t count, int16_t* dst) {
  const uint8x16_t w0 = vdupq_n_u8(static_cast<uint8_t>(cy0));
  const uint8x16_t w1 = vdupq_n_u8(static_cast<uint8_t>(cy1));
  int32_t n = 0;
  for (; n + 16 <= count; n += 16) {
    const uint8x16_t a = vld1q_u8(row0 + n), b = vld1q_u8(row1 + n);
    const uint16x8_t lo =
        vmlal_u8(vmull_u8(vget_low_u8(a), vget_low_u8(w0)), vget_low_u8(b), vget_low_u8(w1));
    const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(a, w0), b, w1);
    vst1q_s16(dst + n, vreinterpretq_s16_u16(lo));
    vst1q_s16(dst + n + 8, vreinterpretq_s16_u16(hi));
  }
  ResizeRowVSource16_C(row0 + n, row1 + n, cy0, cy1, count - n, dst + n);
}

}  // namespace pixelprep::detail
