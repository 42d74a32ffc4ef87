#include "extract/color_lanes.h"

#include <cmath>
#include <cstring>

namespace pixelprep::detail {
namespace {

bool AllFinite(const float* v, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// Whether the lane row, with the tiers in lanes, writes every one of the
// 3 x 256 values of the table with its bits: it converts the 256 pixels
// whose three bytes are all b, for every b.
bool LanesReproduceTable(const ColorRows& rows, const ColorLanes& lanes, const float* table) {
  uint8_t probe[3 * 256];
  for (int b = 0; b < 256; ++b) {
    for (int k = 0; k < 3; ++k) probe[3 * b + k] = static_cast<uint8_t>(b);
  }
  float got[3 * 256];
  float want[3 * 256];
  if (rows.kind == ColorRows::kPlanar) {
    rows.planar_lanes(probe, lanes, got, got + 256, got + 512, 256);
    std::memcpy(want, table, sizeof want);
  } else {
    rows.interleaved_lanes(probe, lanes, got, 256);
    const bool reversed = rows.kind == ColorRows::kReversed;
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 3; ++k) {
        want[3 * b + (reversed ? 2 - k : k)] = table[256 * k + b];
      }
    }
  }
  return std::memcmp(got, want, sizeof got) == 0;
}

}  // namespace

ColorRows ColorRowsFor(const ExtractKernels& kernels, const ExtractParams& params) {
  if (params.layout == LayoutPlanar) {
    return {ColorRows::kPlanar, kernels.to_float_planar, nullptr, kernels.to_float_planar_lanes,
            nullptr};
  }
  if (params.keepChannelOrder != 0) {
    return {ColorRows::kInterleaved, nullptr, kernels.to_float_interleaved, nullptr,
            kernels.to_float_interleaved_lanes};
  }
  return {ColorRows::kReversed, nullptr, kernels.to_float_interleaved_reversed, nullptr,
          kernels.to_float_interleaved_reversed_lanes};
}

bool ChooseQuotients(const ColorRows& rows, const float* table, ColorLanes& lanes) {
  if (!rows.has_lanes() || !AllFinite(table, 3 * 256)) return false;
  const float* constants[] = {lanes.mean,  lanes.dev,  lanes.inv_dev,
                              lanes.lower, lanes.span, lanes.inv_span};
  for (const float* c : constants) {
    if (!AllFinite(c, 3)) return false;
  }
  constexpr Quotient R = Quotient::kReciprocal, C = Quotient::kCorrected, D = Quotient::kDivided;
  // Where both stages would need the corrected quotient, the range stage
  // takes the division instead: its quotient is the literal one, and the
  // divider works beside the multiply units the scale stage keeps busy.
  constexpr Quotient kCheapestFirst[][2] = {{R, R}, {R, C}, {C, R}, {C, D}};
  const bool scale = lanes.scale != Quotient::kNone;
  const bool range = lanes.range != Quotient::kNone;
  for (const auto& tiers : kCheapestFirst) {
    // A stage that is left out has no tier to try.
    if ((!scale && tiers[0] != R) || (!range && tiers[1] != R)) continue;
    lanes.scale = scale ? tiers[0] : Quotient::kNone;
    lanes.range = range ? tiers[1] : Quotient::kNone;
    if (LanesReproduceTable(rows, lanes, table)) return true;
  }
  return false;
}

}  // namespace pixelprep::detail
