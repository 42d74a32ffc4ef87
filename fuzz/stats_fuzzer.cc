// CalcMean, CalcStd and CalcMinMax on exactly 3 * count bytes (none for a
// count of 0 or less): the literal model's bits from every kernel set.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "pixelprep.h"
#include "reference/stats_model.h"

namespace {

using pixelprep::fuzz::ExactBuffer;
using pixelprep::fuzz::FuzzInput;

// Sixteen floats with no padding between them, so SameBits can compare whole structs as raw bytes.
// minmax holds a minimum and maximum pair for red, green, blue and then all samples.
struct Stats {
  float mean[4];
  float std[4];
  float minmax[8];
};

// Compares bytes because an empty image gives NaN, which never equals itself under ==, and because
// 0.0 and -0.0 must count as different.
bool SameBits(const Stats& a, const Stats& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

Stats Compute(const uint8_t* pixels, int32_t count, const float given_means[4],
              bool use_computed_means) {
  Stats s;
  CalcMean(pixels, count, s.mean[0], s.mean[1], s.mean[2], s.mean[3]);
  // CalcMean has to run first: m may point at the means it has just written.
  const float* m = use_computed_means ? s.mean : given_means;
  CalcStd(pixels, count, m[0], m[1], m[2], m[3], s.std[0], s.std[1], s.std[2], s.std[3]);
  CalcMinMax(pixels, count, s.minmax[0], s.minmax[1], s.minmax[2], s.minmax[3], s.minmax[4],
             s.minmax[5], s.minmax[6], s.minmax[7]);
  return s;
}

Stats Model(const uint8_t* pixels, int32_t count, const float given_means[4],
            bool use_computed_means) {
  namespace ref = pixelprep::reference;
  Stats s;
  const ref::Means m = ref::ModelMean(pixels, count);
  s.mean[0] = m.r, s.mean[1] = m.g, s.mean[2] = m.b, s.mean[3] = m.gray;
  // Chooses the centres as Compute does, but from the model's own means.
  const float* c = use_computed_means ? s.mean : given_means;
  const ref::Deviations d = ref::ModelStd(pixels, count, c[0], c[1], c[2], c[3]);
  s.std[0] = d.r, s.std[1] = d.g, s.std[2] = d.b, s.std[3] = d.gray;
  const ref::Extremes e = ref::ModelMinMax(pixels, count);
  // The order follows CalcMinMax's output parameters; another order would report false mismatches.
  const float extremes[8] = {e.min_r, e.max_r, e.min_g,   e.max_g,
                             e.min_b, e.max_b, e.min_all, e.max_all};
  std::memcpy(s.minmax, extremes, sizeof extremes);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // Sums that pass 2^24 need 65,794 pixels or more, too slow for a fuzzer;
  // the statistics tests cover them. Here the counts stay small.
  const int32_t count = in.Field(-2, 2000);
  // Field can leave its range: a selector of 204 picks edge 204 % 9 = 6, INT32_MAX. Counts of 0 or
  // less go on, with an empty buffer.
  if (count > 2000) return 0;
  const bool use_computed_means = in.Byte() & 1;
  float given_means[4];
  // Drawn even when the computed means are used, so the bytes consumed before the pixels do not
  // depend on that choice.
  for (float& m : given_means) m = in.Float();

  ExactBuffer<uint8_t> pixels(count > 0 ? 3 * static_cast<std::size_t>(count) : 0);
  in.Fill(pixels.data(), pixels.size());

  // The model runs once, and every kernel set is held to this one result.
  const Stats expected = Model(pixels.data(), count, given_means, use_computed_means);
  pixelprep::fuzz::ForEachIsa([&](pixelprep::detail::Isa) {
    PIXELPREP_FUZZ_CHECK(
        SameBits(Compute(pixels.data(), count, given_means, use_computed_means), expected));
  });
  return 0;
}
