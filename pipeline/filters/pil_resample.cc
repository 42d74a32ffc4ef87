/*
 * Resizes 8-bit images by Pillow's rules, either smoothing with a kernel or copying nearest
 * pixels. For smoothing, PilCoefficients turns a kernel and a pair of sizes into fixed-point
 * weights for each output position, and PilResample applies them across the rows and then down the
 * columns, skipping a direction whose size is unchanged. The row functions come from the table for
 * the active instruction set. The premultiplied variant wraps PilResample, scaling colours by
 * alpha before it and dividing them back after.
 */
#include "pil_resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "nearest_row.h"
#include "pil_row.h"

namespace pixelprep::filters {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) {
  // The limit at 0, where the division would give 0 / 0.
  if (x == 0.0) return 1.0;
  x *= kPi;
  return std::sin(x) / x;
}

// Each kernel and its support, as Pillow defines them.
double Support(PilKernel kernel) {
  switch (kernel) {
    case PilKernel::kBox:
      return 0.5;
    case PilKernel::kBilinear:
    case PilKernel::kHamming:
      return 1.0;
    case PilKernel::kBicubic:
      return 2.0;
    case PilKernel::kLanczos:
      break;
  }
  return 3.0;
}

double Weight(PilKernel kernel, double x) {
  switch (kernel) {
    case PilKernel::kBox:
      // Open on one side, so a sample exactly between two neighbouring boxes counts in one of
      // them, not both.
      return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
    case PilKernel::kBilinear:
      x = std::fabs(x);
      return x < 1.0 ? 1.0 - x : 0.0;
    case PilKernel::kHamming:
      x = std::fabs(x);
      if (x == 0.0) return 1.0;
      if (x >= 1.0) return 0.0;
      x *= kPi;
      // Pillow writes the window's constants as floats.
      return std::sin(x) / x * (0.54f + 0.46f * std::cos(x));
    case PilKernel::kBicubic: {
      const double a = -0.5;
      x = std::fabs(x);
      // The two pieces meet at 0 when x is 1. The outer one is negative: x = 1.5 gives 0.125 *
      // -0.5 = -0.0625, so results can overshoot the source range.
      if (x < 1.0) return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
      if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
      return 0.0;
    }
    case PilKernel::kLanczos:
      break;
  }
  return -3.0 < x && x < 3.0 ? Sinc(x) * Sinc(x / 3.0) : 0.0;
}

// The weights split and paired for the vector rows (PilTable's comment).
void SplitWeights(PilTable* t) {
  const int outputs = static_cast<int>(t->first.size());
  // Pairs of taps, rounded up to an even count: 5 taps make 3 pairs, stored as 4. The spare
  // entries stay 0.
  t->pairs = ((t->taps + 1) / 2 + 1) / 2 * 2;
  t->high.assign(static_cast<size_t>(outputs) * t->pairs * 4, 0);
  t->low.assign(t->high.size(), 0);
  const auto pack = [](int32_t even, int32_t odd) {
    // The mask keeps the sign bits of a negative even weight out of the odd half.
    return static_cast<int32_t>((static_cast<uint32_t>(odd) << 16) | (even & 0xFFFF));
  };
  for (int i = 0; i < outputs; ++i) {
    const int32_t* w = &t->weights[static_cast<size_t>(i) * t->taps];
    for (int p = 0; 2 * p < t->taps; ++p) {
      const int32_t even = w[2 * p], odd = 2 * p + 1 < t->taps ? w[2 * p + 1] : 0;
      // The shift keeps the sign in the high part and leaves the low part non-negative, so (high
      // << kPilLowBits) + low restores the weight, for negative ones too.
      const int32_t high = pack(even >> kPilLowBits, odd >> kPilLowBits);
      const int32_t low = pack(even & ((1 << kPilLowBits) - 1), odd & ((1 << kPilLowBits) - 1));
      const size_t at = (static_cast<size_t>(i) * t->pairs + p) * 4;
      // Each pair is repeated in four adjacent 32-bit entries, so one 128-bit load yields it in
      // every lane.
      std::fill_n(&t->high[at], 4, high);
      std::fill_n(&t->low[at], 4, low);
    }
  }
}

void Horizontal(const uint8_t* in, int in_width, ptrdiff_t in_row, uint8_t* out, ptrdiff_t out_row,
                int rows, int channels, const PilTable& table) {
  const PilRows& active = PilRowsFor(detail::ActiveIsa());
  for (int r = 0; r < rows; ++r) {
    active.horizontal(in + r * in_row, in_width, channels, out + r * out_row, table);
  }
}

}  // namespace

// Shrinking 8 to 4 with the bilinear kernel gives scale 2, support 2 and 5 taps. Output 1 has its
// centre at 3 and reads pixels 1 to 4, with raw weights 0.25, 0.75, 0.75, 0.25, normalised to
// 0.125, 0.375, 0.375, 0.125.
PilTable PilCoefficients(int in_size, int out_size, PilKernel kernel) {
  const double scale = static_cast<double>(in_size) / out_size;
  // Shrinking stretches the kernel over all the source pixels an output covers; enlarging leaves
  // it at its own width.
  const double filter_scale = std::max(scale, 1.0);
  const double support = Support(kernel) * filter_scale;
  PilTable t;
  t.taps = static_cast<int>(std::ceil(support)) * 2 + 1;
  t.first.resize(out_size);
  t.count.resize(out_size);
  t.weights.assign(static_cast<size_t>(out_size) * t.taps, 0);
  std::vector<double> k(t.taps);
  for (int i = 0; i < out_size; ++i) {
    const double center = (i + 0.5) * scale;
    // Truncation toward zero of the rounded bounds, as Pillow's casts do.
    const int first = std::max(static_cast<int>(center - support + 0.5), 0);
    const int last = std::min(static_cast<int>(center + support + 0.5), in_size);
    const int count = last - first;
    double total = 0.0;
    for (int x = 0; x < count; ++x) {
      k[x] = Weight(kernel, (x + first - center + 0.5) / filter_scale);
      total += k[x];
    }
    for (int x = 0; x < count; ++x) {
      // Dividing by the total makes the weights sum to 1 even where the image edge cuts the window
      // short, so borders do not darken.
      const double w = total != 0.0 ? k[x] / total : k[x];
      const double fixed = w * (1 << kPilPrecisionBits);
      t.weights[static_cast<size_t>(i) * t.taps + x] =
          static_cast<int32_t>(w < 0 ? fixed - 0.5 : fixed + 0.5);
    }
    t.first[i] = first;
    t.count[i] = count;
  }
  SplitWeights(&t);
  return t;
}

void PilResample(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel) {
  const int c = src.channels;
  const ptrdiff_t src_row = static_cast<ptrdiff_t>(src.width) * c;
  const ptrdiff_t dst_row = static_cast<ptrdiff_t>(dst.width) * c;
  const bool horizontal = dst.width != src.width;
  const bool vertical = dst.height != src.height;
  if (!horizontal && !vertical) {
    std::copy_n(src.data, src_row * src.height, dst.data);
    return;
  }
  const PilTable columns = PilCoefficients(src.width, dst.width, kernel);
  PilTable rows = PilCoefficients(src.height, dst.height, kernel);
  if (!vertical) {
    Horizontal(src.data, src.width, src_row, dst.data, dst_row, src.height, c, columns);
    return;
  }
  const uint8_t* in = src.data;
  ptrdiff_t in_row = src_row;
  std::vector<uint8_t> temporary;
  if (horizontal) {
    // Only the rows the vertical pass reads.
    const int top = rows.first.front();
    // Centres rise with the output index, so the first output has the lowest start and the last
    // output the highest end.
    const int bottom = rows.first.back() + rows.count.back();
    temporary.resize(static_cast<size_t>(bottom - top) * dst_row);
    Horizontal(src.data + top * src_row, src.width, src_row, temporary.data(), dst_row,
               bottom - top, c, columns);
    // The temporary image begins at source row top, so the starts must be rebased to it before the
    // vertical pass.
    for (int& first : rows.first) first -= top;
    in = temporary.data();
    in_row = dst_row;
  }
  const PilRows& active = PilRowsFor(detail::ActiveIsa());
  for (int i = 0; i < dst.height; ++i) {
    // Without a horizontal pass the widths are equal, so in_row matches dst_row in both cases.
    active.vertical(in, in_row, in_row, rows, i, dst.data + i * dst_row);
  }
}

// Works on a premultiplied copy, leaving src unchanged; the last channel is alpha.
void PilResamplePremultiplied(const ImageBuffer& src, const ImageBuffer& dst, PilKernel kernel) {
  const int c = src.channels;
  const size_t src_pixels = static_cast<size_t>(src.width) * src.height;
  std::vector<uint8_t> premultiplied(src_pixels * c);
  for (size_t p = 0; p < src_pixels; ++p) {
    const uint8_t* in = src.data + p * c;
    uint8_t* out = &premultiplied[p * c];
    const int alpha = in[c - 1];
    for (int k = 0; k + 1 < c; ++k) {
      const int t = in[k] * alpha + 128;  // v * alpha / 255, rounded
      // Divides by 255 without a division: 200 under alpha 128 gives t = 25728, then (100 + 25728)
      // >> 8 = 100.
      out[k] = static_cast<uint8_t>(((t >> 8) + t) >> 8);
    }
    out[c - 1] = static_cast<uint8_t>(alpha);
  }
  const ImageBuffer from = {src.width, src.height, c, premultiplied.data()};
  PilResample(from, dst, kernel);
  const size_t dst_pixels = static_cast<size_t>(dst.width) * dst.height;
  for (size_t p = 0; p < dst_pixels; ++p) {
    uint8_t* px = dst.data + p * c;
    const int alpha = px[c - 1];
    // Alpha 0 would divide by zero, and 255 would change nothing.
    if (alpha == 0 || alpha == 255) continue;
    for (int k = 0; k + 1 < c; ++k) {
      // Kernel overshoot can leave a colour above its alpha: 60 under alpha 50 gives 306, held to
      // 255.
      px[k] = static_cast<uint8_t>(std::min(255 * px[k] / alpha, 255));
    }
  }
}

void PilNearest(const ImageBuffer& src, const ImageBuffer& dst) {
  const int c = src.channels;
  const double step_x = static_cast<double>(src.width) / dst.width;
  const double step_y = static_cast<double>(src.height) / dst.height;
  // The source column of each output column, found by stepping as Pillow
  // does (a sum, not a product); a centre that falls outside stays black.
  const auto source = [](double at, int size) {
    const int i = at < 0.0 ? -1 : static_cast<int>(at);
    return i < size ? i : -1;
  };
  std::vector<int> offsets(dst.width);
  std::vector<int> black;  // the columns whose centres fall outside
  // Sampling starts half a step in, at the centre of the first output: 2 to 4 columns visits 0.25,
  // 0.75, 1.25, 1.75 and so columns 0, 0, 1, 1.
  double x = step_x * 0.5;
  for (int i = 0; i < dst.width; ++i, x += step_x) {
    const int column = source(x, src.width);
    if (column < 0) black.push_back(i);
    // Outside columns point at pixel 0 so that the gather reads within the row; they are blackened
    // afterwards.
    offsets[i] = std::max(column, 0) * c;
  }
  const ptrdiff_t in_bytes = static_cast<ptrdiff_t>(src.width) * c;
  const ptrdiff_t out_bytes = static_cast<ptrdiff_t>(dst.width) * c;
  double y = step_y * 0.5;
  // No valid source row equals -1, so the first output row, or one after a black row, is not
  // copied from above.
  int previous = -1;
  for (int row = 0; row < dst.height; ++row, y += step_y) {
    uint8_t* out = dst.data + row * out_bytes;
    const int from = source(y, src.height);
    if (from < 0) {
      std::fill_n(out, out_bytes, 0);
    } else if (from == previous) {
      std::copy_n(out - out_bytes, out_bytes, out);  // an enlarged row repeats the row above
    } else {
      GatherPixels(src.data + from * in_bytes, in_bytes, c, offsets, out);
      for (int i : black) std::fill_n(out + i * c, c, 0);
    }
    previous = from;
  }
}

}  // namespace pixelprep::filters
