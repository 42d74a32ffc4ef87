#include "nearest_row.h"

#include <cstring>

#include "channels.h"
#include "dispatch.h"

namespace pixelprep::filters {
namespace {

// Three-byte pixels move as four bytes (one load, one store), the fourth
// overwritten by the next pixel; the row's last pixel, and any whose
// fourth byte lies past the input row, move as three.
template <int C>
void Gather(const uint8_t* in, ptrdiff_t in_bytes, const int* offsets, int from, int count,
            uint8_t* out) {
  constexpr int kMoved = C == 3 ? 4 : C;
  int i = from;
  for (; i + 1 < count; ++i) {
    if (C == 3 && offsets[i] + kMoved > in_bytes) {
      std::memcpy(out + i * C, in + offsets[i], C);
      continue;
    }
    uint8_t pixel[kMoved];
    std::memcpy(pixel, in + offsets[i], kMoved);
    std::memcpy(out + i * C, pixel, kMoved);
  }
  if (i < count) std::memcpy(out + i * C, in + offsets[i], C);
}

}  // namespace

void GatherPixels(const uint8_t* in, ptrdiff_t in_bytes, int channels,
                  const std::vector<int>& offsets, uint8_t* out) {
  const int count = static_cast<int>(offsets.size());
  // The vector row copies what it can; the scalar copy takes the rest.
#if PIXELPREP_HAS_AVX2
  const int done = channels == 3 && detail::ActiveIsa() == detail::Isa::kAvx2
                       ? GatherPixels3Avx2(in, in_bytes, offsets.data(), count, out)
                       : 0;
#else
  const int done = 0;  // no vector row off x86-64
#endif
  const bool few = WithFewChannels(channels, [&](auto c) {
    Gather<decltype(c)::value>(in, in_bytes, offsets.data(), done, count, out);
  });
  if (few) return;
  for (int i = 0; i < count; ++i) {
    std::memcpy(out + static_cast<ptrdiff_t>(i) * channels, in + offsets[i], channels);
  }
}

}  // namespace pixelprep::filters
