#include <cstddef>
#include <memory>
#include <utility>

#include "extract/color_lanes.h"
#include "extract/extract_kernels.h"
#include "extract/extract_params.h"
#include "fp_environment.h"
#include "nan_rule.h"
#include "pixelprep.h"

namespace pixelprep::detail {
namespace {

// The normalisation of byte position k (0 blue, 1 green, 2 red): its mean,
// deviation and range bounds, each a three-entry table.
struct ChannelTables {
  float* mean;
  float* dev;
  float* lower;
  float* upper;
};

void FillChannelTables(const ExtractStats& s, const ExtractParams& params, ChannelTables t) {
  const Bounds all = MoveBounds({s.min_all, s.max_all}, params, s.gray_mean, s.gray_std);
  for (int k = 0; k < 3; ++k) {
    const int c = 2 - k;  // the triples are red, green, blue
    t.mean[k] = params.meanMode == StatImageGray ? s.gray_mean : s.mean[c];
    t.dev[k] = params.stdMode == StatImageGray ? s.gray_std : s.std_dev[c];
    // Each channel's own bounds move with its own mean and deviation even
    // where its values use the gray ones.
    const Bounds own = MoveBounds({s.min[c], s.max[c]}, params, s.mean[c], s.std_dev[c]);
    const Bounds& b = params.rangeMode == RangeGlobal ? all : own;
    t.lower[k] = b.lower;
    t.upper[k] = b.upper;
  }
}

// The output value of a byte at byte position k, with the operations of
// the rules.
float NormalisedValue(const ExtractParams& params, const ChannelTables& t, int k, int byte) {
  float v = static_cast<float>(byte);
  if (params.meanMode != StatNone) v = NanAsX86(v - t.mean[k], v, t.mean[k]);
  if (params.stdMode != StatNone) v = NanAsX86(v / t.dev[k], v, t.dev[k]);
  if (params.rangeMode != RangeNone) {
    const float span = NanAsX86(t.upper[k] - t.lower[k], t.upper[k], t.lower[k]);
    v = NanAsX86(v - t.lower[k], v, t.lower[k]);
    v = NanAsX86(v / span, v, span);
  }
  return v;
}

// Every output value is a function of its byte position and the byte's
// value alone, so the 3 x 256 possible values are computed once: the table
// rows look the pixels up in them, and a lane row runs only where it gives
// every one of them.
void FillValueTable(const ExtractParams& params, const ChannelTables& t, float* table) {
  for (int k = 0; k < 3; ++k) {
    for (int byte = 0; byte < 256; ++byte)
      table[256 * k + byte] = NormalisedValue(params, t, k, byte);
  }
}

// Fewer pixels than values in the table: each sample's value computed
// where it is written, the planar planes or interleaved order as the rows
// write them.
void DirectValues(const uint8_t* src, int32_t count, const ExtractParams& params,
                  const ChannelTables& t, float* out) {
  const ptrdiff_t n = count;
  const bool planar = params.layout == LayoutPlanar;
  // Byte position k goes to plane or place `to[k]`: blue first where the
  // channel order is kept, red first otherwise.
  const int to[3] = {params.keepChannelOrder != 0 ? 0 : 2, 1, params.keepChannelOrder != 0 ? 2 : 0};
  for (ptrdiff_t p = 0; p < n; ++p) {
    for (int k = 0; k < 3; ++k) {
      const float v = NormalisedValue(params, t, k, src[3 * p + k]);
      out[planar ? to[k] * n + p : 3 * p + to[k]] = v;
    }
  }
}

// The lane constants of the call, each stage the identity where its mode is
// off and left out of the rows; ChooseQuotients settles the other tiers.
ColorLanes LanesOf(const ExtractParams& params, const ChannelTables& t) {
  ColorLanes lanes{};
  lanes.shift = params.meanMode != StatNone;
  const bool range = params.rangeMode != RangeNone;
  lanes.scale = params.stdMode != StatNone ? Quotient::kReciprocal : Quotient::kNone;
  lanes.range = range ? Quotient::kReciprocal : Quotient::kNone;
  for (int k = 0; k < 3; ++k) {
    lanes.mean[k] = lanes.shift ? t.mean[k] : 0.0f;
    lanes.dev[k] = params.stdMode != StatNone ? t.dev[k] : 1.0f;
    lanes.lower[k] = range ? t.lower[k] : 0.0f;
    lanes.span[k] = range ? t.upper[k] - t.lower[k] : 1.0f;
    lanes.inv_dev[k] = 1.0f / lanes.dev[k];
    lanes.inv_span[k] = 1.0f / lanes.span[k];
  }
  return lanes;
}

int ExtractColor(const ImageBuffer& src, float* out, const ExtractParams& params) {
  const int32_t count = ExtractPixelCount(src);
  const ExtractStats stats = ResolveExtractStats(src.data, count, params);
  // The call's only scratch memory, so failing to get it is the 101 status:
  // the four three-entry channel tables, then the 3 x 256 output values.
  // (Handing it to the kernels also keeps a compiler from eliding it.)
  constexpr int kChannelFloats = 4 * 3;
  const std::unique_ptr<float[]> scratch(new float[kChannelFloats + 3 * 256]);
  const ChannelTables channel{scratch.get(), scratch.get() + 3, scratch.get() + 6,
                              scratch.get() + 9};
  FillChannelTables(stats, params, channel);
  const Isa isa = ActiveIsa();
  const ExtractTuning& tuning = ExtractTuningFor(isa);
  if (count < tuning.direct_pixels) {
    DirectValues(src.data, count, params, channel, out);
    return PIXELPREP_OK;
  }
  float* const table = scratch.get() + kChannelFloats;
  FillValueTable(params, channel, table);

  const ColorRows rows = ColorRowsFor(ExtractKernelsFor(isa), params);
  ColorLanes lanes = LanesOf(params, channel);
  const bool use_lanes = count >= tuning.lane_pixels && ChooseQuotients(rows, table, lanes);
  if (rows.kind == ColorRows::kPlanar) {
    float* first = out;
    float* third = out + 2 * static_cast<ptrdiff_t>(count);
    if (params.keepChannelOrder == 0) std::swap(first, third);
    if (use_lanes) {
      rows.planar_lanes(src.data, lanes, first, out + count, third, count);
    } else {
      rows.planar(src.data, table, first, out + count, third, count);
    }
  } else if (use_lanes) {
    rows.interleaved_lanes(src.data, lanes, out, count);
  } else {
    rows.interleaved(src.data, table, out, count);
  }
  return PIXELPREP_OK;
}

}  // namespace
}  // namespace pixelprep::detail

extern "C" PIXELPREP_API int ExtractRGB24AsColor(const ImageBuffer* src, float* out,
                                                 const ExtractParams* params) {
  const pixelprep::detail::DefaultFpEnvironment default_fp_environment;
  return pixelprep::detail::GuardedExtract(src, out, params, pixelprep::detail::ExtractColor);
}
