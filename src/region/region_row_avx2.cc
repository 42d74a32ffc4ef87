// AVX2 pad-fill row, chosen at run time.
#include <immintrin.h>

#include "region/fill_vector_row.h"
#include "region/region_row.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared fill row.
struct Avx2 {
  using Vec = __m256i;
  static constexpr size_t kWidth = 32;
  static Vec Load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  static void Store(void* p, Vec v) {
    _mm256_store_si256(static_cast<__m256i*>(p), v);
  }
  static void StoreUnaligned(void* p, Vec v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
};

}  // namespace

void FillRow_AVX2(uint8_t* out, size_t bytes, const uint8_t* tuple,
                  size_t tuple_bytes) {
  FillRowVector<Avx2>(out, bytes, tuple, tuple_bytes);
}

}  // namespace pixelprep::detail
