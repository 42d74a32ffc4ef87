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
  static Vec Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
  static void Store(void* p, Vec v) { _mm256_store_si256(static_cast<__m256i*>(p), v); }
  static void StoreUnaligned(void* p, Vec v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
};

}  // namespace

void FillRow_AVX2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes) {
  FillRowVector<Avx2>(out, bytes, tuple, tuple_bytes);
}

// The vector row writes the first lead bytes, whole tuples and whole
// 64-byte lines, at least kStringLead; a forward `rep movsb` from the
// image's start then copies them on, each byte from the one lead bytes
// before it, which holds the same value. The instruction's result is
// defined byte by byte, so the overlap is exact; source and destination
// one whole number of lines apart let the processor copy in whole lines.
void FillRowStringCopy_AVX2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes) {
  constexpr size_t kStringLead = 32768, kLine = 64;
  const size_t period = PeriodBytes(tuple_bytes, kLine);
  const size_t lead = (kStringLead + period - 1) / period * period;
  if (tuple_bytes == 1 || period > kStringLead || bytes < 2 * lead) {
    FillRowVector<Avx2>(out, bytes, tuple, tuple_bytes);
    return;
  }
  FillRowVector<Avx2>(out, lead, tuple, tuple_bytes);
  uint8_t* to = out + lead;
  const uint8_t* from = out;
  size_t left = bytes - lead;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(left) : : "memory");
}

}  // namespace pixelprep::detail
