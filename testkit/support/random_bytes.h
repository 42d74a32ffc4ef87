// Random test bytes, each drawn uniformly from low .. high.
#ifndef PIXELPREP_TESTKIT_SUPPORT_RANDOM_BYTES_H_
#define PIXELPREP_TESTKIT_SUPPORT_RANDOM_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace pixelprep::test {

// count bytes from rng, which callers share to draw several arrays in turn.
inline std::vector<uint8_t> RandomBytesFrom(std::mt19937& rng, size_t count, int low = 0,
                                            int high = 255) {
  std::uniform_int_distribution<int> byte(low, high);
  std::vector<uint8_t> v(count);
  for (uint8_t& b : v) b = static_cast<uint8_t>(byte(rng));
  return v;
}

// count bytes from a generator of their own, seeded with seed.
inline std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed, int low = 0, int high = 255) {
  std::mt19937 rng(seed);
  return RandomBytesFrom(rng, count, low, high);
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_RANDOM_BYTES_H_
