#include "cv_resize.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "cv_row.h"
#include "nearest_row.h"

namespace pixelprep::filters {
namespace {

constexpr int kCoefBits = 11;
constexpr int kCoefScale = 1 << kCoefBits;
// Samples per step of OpenCV's vertical cubic loop (its 128-bit baseline).
constexpr size_t kCubicVectorSamples = 8;

// OpenCV rounds half to even (the processor's rounding).
int Round(float v) { return static_cast<int>(std::nearbyint(v)); }
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }
uint8_t Saturate(float v) { return CvSaturate(v); }
int Clamp(int i, int size) { return std::clamp(i, 0, size - 1); }

struct Geometry {
  int sw, sh, dw, dh, c;
  double inv_x, inv_y;  // output pixels per input pixel, as OpenCV divides
  double scale_x, scale_y;
};

Geometry Measure(const ImageBuffer& src, const ImageBuffer& dst) {
  Geometry g{src.width, src.height, dst.width, dst.height, src.channels, 0, 0, 0, 0};
  g.inv_x = static_cast<double>(g.dw) / g.sw;
  g.inv_y = static_cast<double>(g.dh) / g.sh;
  g.scale_x = 1.0 / g.inv_x;
  g.scale_y = 1.0 / g.inv_y;
  return g;
}

const uint8_t* Row(const ImageBuffer& image, int y) {
  return image.data + static_cast<ptrdiff_t>(y) * image.width * image.channels;
}

uint8_t* MutableRow(const ImageBuffer& image, int y) {
  return image.data + static_cast<ptrdiff_t>(y) * image.width * image.channels;
}

void Nearest(const ImageBuffer& src, const ImageBuffer& dst, const Geometry& g) {
  std::vector<int> offsets(g.dw);
  for (int x = 0; x < g.dw; ++x) {
    offsets[x] = std::min(static_cast<int>(std::floor(x * g.scale_x)), g.sw - 1) * g.c;
  }
  const ptrdiff_t in_bytes = static_cast<ptrdiff_t>(g.sw) * g.c;
  const ptrdiff_t out_bytes = static_cast<ptrdiff_t>(g.dw) * g.c;
  int previous = -1;
  for (int y = 0; y < g.dh; ++y) {
    const int from = std::min(static_cast<int>(std::floor(y * g.scale_y)), g.sh - 1);
    uint8_t* out = MutableRow(dst, y);
    // An enlarged row repeats the row above.
    if (from == previous) {
      std::copy_n(out - out_bytes, out_bytes, out);
    } else {
      GatherPixels(Row(src, from), in_bytes, g.c, offsets, out);
    }
    previous = from;
  }
}

// Boxes at most this wide are summed at every start of the row (box loads
// an output sample, in the vector rows) and their outputs picked; wider
// ones once an output.
constexpr int kBoxSummedAtEveryStart = 8;

// Whole-ratio boxes: the mean of each box, rounded as OpenCV's 2x2 kernel
// ((sum + 2) / 4, for 1, 3 and 4 channels) or, for other boxes and channel
// counts, through a float.
// The box's rows are summed into a row of column sums first.
void AreaBoxes(const ImageBuffer& src, const ImageBuffer& dst, int bx, int by) {
  const int c = src.channels;
  const float scale = 1.0f / static_cast<float>(bx * by);
  const bool quarter = bx == 2 && by == 2 && c != 2 && c <= 4;
  const size_t width = static_cast<size_t>(dst.width) * bx * c;
  const ptrdiff_t stride = static_cast<ptrdiff_t>(src.width) * c;
  const CvRows& active = CvRowsFor(detail::ActiveIsa());
  std::vector<int32_t> columns(width);
  // The starts of every output's box, and the bytes of every start.
  const size_t starts = width - static_cast<size_t>(bx - 1) * c;
  std::vector<int> offsets(dst.width);
  for (int x = 0; x < dst.width; ++x) offsets[x] = x * bx * c;
  std::vector<uint8_t> every(bx <= kBoxSummedAtEveryStart ? starts : 0);
  for (int y = 0; y < dst.height; ++y) {
    active.box_columns(Row(src, y * by), stride, by, width, columns.data());
    uint8_t* out = MutableRow(dst, y);
    if (bx <= kBoxSummedAtEveryStart) {
      active.box_sums(columns.data(), c, bx, scale, quarter, starts, every.data());
      GatherPixels(every.data(), static_cast<ptrdiff_t>(starts), c, offsets, out);
      continue;
    }
    for (int x = 0; x < dst.width; ++x) {
      kCvRowsScalar.box_sums(&columns[offsets[x]], c, bx, scale, quarter, c, out + x * c);
    }
  }
}

using Share = CvShare;

std::vector<Share> AreaShares(int in_size, int out_size, double scale) {
  std::vector<Share> shares;
  for (int o = 0; o < out_size; ++o) {
    const double begin = o * scale;
    const double end = begin + scale;
    const double cell = std::min(scale, in_size - begin);
    const int whole_end = std::min(static_cast<int>(std::floor(end)), in_size - 1);
    const int whole_begin = std::min(static_cast<int>(std::ceil(begin)), whole_end);
    if (whole_begin - begin > 1e-3) {
      shares.push_back({o, whole_begin - 1, static_cast<float>((whole_begin - begin) / cell)});
    }
    for (int i = whole_begin; i < whole_end; ++i) {
      shares.push_back({o, i, static_cast<float>(1.0 / cell)});
    }
    if (end - whole_end > 1e-3) {
      shares.push_back({o, whole_end,
                        static_cast<float>(std::min(std::min(end - whole_end, 1.0), cell) / cell)});
    }
  }
  return shares;
}

// Fractional cells: every input row weighted into a float row, the rows of
// an output row summed in order, as OpenCV accumulates them.
void AreaCells(const ImageBuffer& src, const ImageBuffer& dst, const Geometry& g) {
  const std::vector<Share> xs = AreaShares(g.sw, g.dw, g.scale_x);
  const std::vector<Share> ys = AreaShares(g.sh, g.dh, g.scale_y);
  const int c = g.c;
  const size_t width = static_cast<size_t>(g.dw) * c;
  std::vector<float> row(width), sum(width, 0.0f);
  const CvRows& active = CvRowsFor(detail::ActiveIsa());
  const ptrdiff_t in_bytes = static_cast<ptrdiff_t>(g.sw) * c;
  int current = ys.front().out;
  const auto flush = [&](int y) { active.saturate(sum.data(), width, MutableRow(dst, y)); };
  for (const Share& y : ys) {
    active.area_horizontal(Row(src, y.in), in_bytes, c, xs.data(), xs.size(), row.data(), width);
    if (y.out != current) {
      flush(current);
      for (size_t i = 0; i < width; ++i) sum[i] = y.weight * row[i];
      current = y.out;
    } else {
      for (size_t i = 0; i < width; ++i) sum[i] = sum[i] + y.weight * row[i];
    }
  }
  flush(current);
}

void CubicWeights(float x, float w[4]) {
  const float a = -0.75f;
  w[0] = ((a * (x + 1) - 5 * a) * (x + 1) + 8 * a) * (x + 1) - 4 * a;
  w[1] = ((a + 2) * x - (a + 3)) * x * x + 1;
  w[2] = ((a + 2) * (1 - x) - (a + 3)) * (1 - x) * (1 - x) + 1;
  w[3] = 1.f - w[0] - w[1] - w[2];
}

// Horizontal rows (weights of 2^-11) of the source rows the vertical pass
// asks for, each computed once: rows are asked for in rising order, so a
// ring of one slot per tap holds them.
class HorizontalRows {
 public:
  HorizontalRows(const ImageBuffer& src, const CvTable& columns)
      : src_(src),
        columns_(columns),
        width_(columns.first.size() * src.channels),
        rows_(static_cast<size_t>(columns.taps) * width_),
        held_(columns.taps, -1),
        offsets_(columns.weights.size()) {
    // The first byte of each tap's pixel, clamped to the row.
    for (size_t i = 0; i < offsets_.size(); ++i) {
      const int x = static_cast<int>(i) / columns.taps, t = static_cast<int>(i) % columns.taps;
      offsets_[i] = Clamp(columns.first[x] + t, src.width) * src.channels;
    }
  }

  const int* Get(int y) {
    const size_t slot = static_cast<size_t>(y) % held_.size();
    int* row = &rows_[slot * width_];
    if (held_[slot] != y) {
      held_[slot] = y;
      Dispatch(Row(src_, y), row);
    }
    return row;
  }

 private:
  void Dispatch(const uint8_t* in, int* row) const {
    if (columns_.taps == 2) {
      return CvRowsFor(detail::ActiveIsa())
          .linear_horizontal(in, static_cast<ptrdiff_t>(src_.width) * src_.channels, src_.channels,
                             offsets_.data(), columns_.weights.data(),
                             static_cast<int>(columns_.first.size()), row);
    }
    switch (src_.channels) {
      case 1:
        return Compute<1, 4>(in, row);
      case 2:
        return Compute<2, 4>(in, row);
      case 3:
        return Compute<3, 4>(in, row);
      case 4:
        return Compute<4, 4>(in, row);
    }
    return Compute<0, 4>(in, row);
  }

  // C channels (0: the image's count, known only at run time).
  template <int C, int Taps>
  void Compute(const uint8_t* in, int* row) const {
    const int c = C > 0 ? C : src_.channels;
    const size_t outputs = columns_.first.size();
    for (size_t x = 0; x < outputs; ++x) {
      const int16_t* w = &columns_.weights[x * Taps];
      const int* at = &offsets_[x * Taps];
      for (int k = 0; k < c; ++k) {
        int sum = 0;
        for (int t = 0; t < Taps; ++t) sum += in[at[t] + k] * w[t];
        row[x * c + k] = sum;
      }
    }
  }

  const ImageBuffer& src_;
  const CvTable& columns_;
  size_t width_;
  std::vector<int> rows_;
  std::vector<int> held_;
  std::vector<int> offsets_;
};

void Separable(const ImageBuffer& src, const ImageBuffer& dst, const Geometry& g,
               CvInterpolation interpolation, bool area_mode) {
  const CvTable columns = CvCoefficients(g.sw, g.dw, interpolation, area_mode, true);
  const CvTable rows = CvCoefficients(g.sh, g.dh, interpolation, area_mode, false);
  HorizontalRows horizontal(src, columns);
  const size_t width = static_cast<size_t>(g.dw) * g.c;
  const int taps = rows.taps;
  const int* in[4];
  for (int y = 0; y < g.dh; ++y) {
    for (int t = 0; t < taps; ++t) in[t] = horizontal.Get(Clamp(rows.first[y] + t, g.sh));
    const int16_t* b = &rows.weights[static_cast<size_t>(y) * taps];
    uint8_t* out = MutableRow(dst, y);
    if (taps == 2) {
      CvRowsFor(detail::ActiveIsa()).linear_vertical(in[0], in[1], b[0], b[1], width, out);
    } else {
      // OpenCV's 8-sample vector loop sums the cubic rows in single
      // precision, last rows first, rounding half to even; the samples past
      // the last whole 8 are summed exactly and rounded half up.
      const float unit = 1.0f / (kCoefScale * kCoefScale);
      const float w[4] = {b[0] * unit, b[1] * unit, b[2] * unit, b[3] * unit};
      const size_t vectored = width - width % kCubicVectorSamples;
      size_t x = 0;
      for (; x < vectored; ++x) {
        const float f[4] = {static_cast<float>(in[0][x]), static_cast<float>(in[1][x]),
                            static_cast<float>(in[2][x]), static_cast<float>(in[3][x])};
        out[x] = Saturate(f[0] * w[0] + (f[1] * w[1] + (f[2] * w[2] + f[3] * w[3])));
      }
      for (; x < width; ++x) {
        const int sum = in[0][x] * b[0] + in[1][x] * b[1] + in[2][x] * b[2] + in[3][x] * b[3];
        out[x] = static_cast<uint8_t>(std::clamp((sum + (1 << 21)) >> 22, 0, 255));
      }
    }
  }
}

// The bit-exact linear filter: 8-bit weights, 8-bit fraction rows, the
// ends held at the edge pixels.
struct ExactAxis {
  std::vector<int> first;      // left input of each output
  std::vector<uint16_t> high;  // weight of first + 1, of 256
  int begin = 0;               // outputs before this take input 0
  int end = 0;                 // outputs from this take the last input
};

ExactAxis ExactCoefficients(int in_size, int out_size, double inv_scale) {
  ExactAxis a;
  a.first.assign(out_size, 0);
  a.high.assign(out_size, 0);
  a.end = out_size;
  const double scale = 1.0 / inv_scale;
  for (int o = 0; o < out_size; ++o) {
    const double at = scale * (o + 0.5) - 0.5;
    const int i = static_cast<int>(std::floor(at));
    if (i >= 0 && in_size > 1) {
      if (i < in_size - 1) {
        a.first[o] = i;
        a.high[o] = static_cast<uint16_t>(Round((at - i) * 256.0));
      } else {
        a.first[o] = in_size - 1;
        a.end = std::min(a.end, o);
      }
    } else {
      a.begin = std::max(a.begin, o + 1);
    }
  }
  return a;
}

void LinearExact(const ImageBuffer& src, const ImageBuffer& dst, const Geometry& g) {
  const ExactAxis xs = ExactCoefficients(g.sw, g.dw, g.inv_x);
  const ExactAxis ys = ExactCoefficients(g.sh, g.dh, g.inv_y);
  const int c = g.c;
  const size_t width = static_cast<size_t>(g.dw) * c;
  // Rows of 8 fraction bits.
  const auto horizontal = [&](int y, std::vector<uint32_t>* row) {
    const uint8_t* in = Row(src, y);
    for (int x = 0; x < g.dw; ++x) {
      for (int k = 0; k < c; ++k) {
        uint32_t v;
        if (x < xs.begin) {
          v = in[k] << 8;
        } else if (x >= xs.end) {
          v = in[(g.sw - 1) * c + k] << 8;
        } else {
          const uint8_t* p = in + xs.first[x] * c + k;
          v = p[0] * (256u - xs.high[x]) + p[c] * xs.high[x];
        }
        (*row)[x * c + k] = v;
      }
    }
  };
  std::vector<uint32_t> top(width), bottom(width);
  for (int y = 0; y < g.dh; ++y) {
    uint8_t* out = MutableRow(dst, y);
    if (y < ys.begin || y >= ys.end) {
      horizontal(y < ys.begin ? 0 : g.sh - 1, &top);
      for (size_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((top[x] + 128) >> 8);
      continue;
    }
    horizontal(ys.first[y], &top);
    horizontal(ys.first[y] + 1, &bottom);
    const uint32_t high = ys.high[y], low = 256u - high;
    for (size_t x = 0; x < width; ++x) {
      out[x] = static_cast<uint8_t>((top[x] * low + bottom[x] * high + (1u << 15)) >> 16);
    }
  }
}

}  // namespace

CvTable CvCoefficients(int in_size, int out_size, CvInterpolation interpolation, bool area_mode,
                       bool clamp_start) {
  const bool cubic = interpolation == CvInterpolation::kCubic;
  CvTable t;
  t.taps = cubic ? 4 : 2;
  t.first.resize(out_size);
  t.weights.resize(static_cast<size_t>(out_size) * t.taps);
  const double inv_scale = static_cast<double>(out_size) / in_size;
  const double scale = 1.0 / inv_scale;
  for (int o = 0; o < out_size; ++o) {
    float f;
    int s;
    if (!area_mode) {
      f = static_cast<float>((o + 0.5) * scale - 0.5);
      s = static_cast<int>(std::floor(f));
      f -= s;
    } else {
      s = static_cast<int>(std::floor(o * scale));
      f = static_cast<float>((o + 1) - (s + 1) * inv_scale);
      f = f <= 0 ? 0.f : f - static_cast<float>(std::floor(f));
    }
    // The horizontal linear pass holds the edge pixels whole.
    if (clamp_start && !cubic) {
      if (s < 0) f = 0, s = 0;
      if (s >= in_size - 1) f = 0, s = in_size - 1;
    }
    float w[4];
    if (cubic) {
      CubicWeights(f, w);
    } else {
      w[0] = 1.f - f;
      w[1] = f;
    }
    t.first[o] = s - t.taps / 2 + 1;
    for (int k = 0; k < t.taps; ++k) {
      t.weights[static_cast<size_t>(o) * t.taps + k] =
          static_cast<int16_t>(std::clamp(Round(w[k] * kCoefScale), -32768, 32767));
    }
  }
  return t;
}

void CvResize(const ImageBuffer& src, const ImageBuffer& dst, CvInterpolation interpolation) {
  if (src.width == dst.width && src.height == dst.height) {
    std::copy_n(src.data, static_cast<size_t>(src.width) * src.height * src.channels, dst.data);
    return;
  }
  const Geometry g = Measure(src, dst);
  const int box_x = Round(g.scale_x), box_y = Round(g.scale_y);
  const bool whole =
      std::fabs(g.scale_x - box_x) < DBL_EPSILON && std::fabs(g.scale_y - box_y) < DBL_EPSILON;
  switch (interpolation) {
    case CvInterpolation::kNearest:
      return Nearest(src, dst, g);
    case CvInterpolation::kLinearExact:
      // Beyond four channels, halving both axes is the 2x2 box here too.
      if (whole && box_x == 2 && box_y == 2 && g.c > 4) return AreaBoxes(src, dst, 2, 2);
      return LinearExact(src, dst, g);
    case CvInterpolation::kLinear:
      // Halving both axes is the 2x2 box.
      if (whole && box_x == 2 && box_y == 2) return AreaBoxes(src, dst, 2, 2);
      return Separable(src, dst, g, interpolation, false);
    case CvInterpolation::kArea:
      if (g.scale_x >= 1 && g.scale_y >= 1) {
        if (whole) return AreaBoxes(src, dst, box_x, box_y);
        return AreaCells(src, dst, g);
      }
      return Separable(src, dst, g, CvInterpolation::kLinear, true);
    case CvInterpolation::kCubic:
      return Separable(src, dst, g, interpolation, false);
  }
}

}  // namespace pixelprep::filters
