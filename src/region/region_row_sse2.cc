// SSE2 pad-fill row (the x86-64 baseline).
#include <emmintrin.h>

#include "region/fill_vector_row.h"
#include "region/region_row.h"

namespace pixelprep::detail {
namespace {

// The operations of the shared fill row.
struct Sse2 {
  using Vec = __m128i;
  static constexpr size_t kWidth = 16;
  static Vec Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
  static void Store(void* p, Vec v) { _mm_store_si128(static_cast<__m128i*>(p), v); }
  static void StoreUnaligned(void* p, Vec v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
};

}  // namespace

void FillRow_SSE2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes) {
  FillRowVector<Sse2>(out, bytes, tuple, tuple_bytes);
}

}  // namespace pixelprep::detail
