// The pad-fill row written once for any vector width. A kernel file
// instantiates it with its own vector operations, compiled for its own
// instruction set; the operations type V provides Vec, kWidth (bytes),
// Load (unaligned), Store (aligned) and StoreUnaligned.
//
// Every function here is static: each kernel file keeps its own copy,
// compiled for its own instruction set.
#ifndef PIXELPREP_SRC_REGION_FILL_VECTOR_ROW_H_
#define PIXELPREP_SRC_REGION_FILL_VECTOR_ROW_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "region/region_row.h"

namespace pixelprep::detail {

// Longest tuple the vector row takes; the pattern of a longer one spans more
// vectors than stores from a block gain over the scalar row's block copies.
inline constexpr size_t kFillVectorTupleBytes = 64;

// lcm(tuple_bytes, power_of_two): the tuple's length times the part of
// power_of_two that the tuple's own largest power-of-two factor leaves.
static inline size_t PeriodBytes(size_t tuple_bytes, size_t power_of_two) {
  const size_t tuple_power = tuple_bytes & (0 - tuple_bytes);
  return tuple_bytes * (tuple_power < power_of_two ? power_of_two / tuple_power : 1);
}

// Stores `vectors` aligned vectors at out from the pattern's kVectors
// registers, starting with register 0. With kVectors a constant the
// registers stay in registers: a store per vector and no load. Each step
// writes at least one 64-byte line, so that narrow vectors and one-register
// patterns are not held back by the loop.
template <class V, int kVectors>
static inline void StorePatternVectors(uint8_t* out, size_t vectors,
                                       const typename V::Vec* pattern) {
  constexpr int kPatternBytes = kVectors * static_cast<int>(V::kWidth);
  constexpr int kRounds = kPatternBytes >= 64 ? 1 : (64 + kPatternBytes - 1) / kPatternBytes;
  constexpr size_t kStep = size_t{kVectors} * kRounds;
  typename V::Vec r[kVectors];
  for (int k = 0; k < kVectors; ++k) r[k] = pattern[k];
  size_t i = 0;
  for (; i + kStep <= vectors; i += kStep) {
    for (size_t j = 0; j < kStep; ++j) V::Store(out + V::kWidth * (i + j), r[j % kVectors]);
  }
  for (int k = 0; i < vectors; ++i, k = k + 1 == kVectors ? 0 : k + 1) {
    V::Store(out + V::kWidth * i, r[k]);
  }
}

// The image is periodic with period lcm(tuple_bytes, kWidth) bytes, a whole
// number of vectors: those vectors, taken at the phase of the first aligned
// address, are stored in rotation. An unaligned vector at each end covers
// the bytes before and after the aligned stores; where they overlap, both
// write the same bytes.
template <class V>
static void FillRowVector(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes) {
  using Vec = typename V::Vec;
  constexpr size_t kWidth = V::kWidth;
  if (tuple_bytes == 1) {
    std::memset(out, tuple[0], bytes);
    return;
  }
  if (bytes < kWidth || tuple_bytes > kFillVectorTupleBytes) {
    FillRow_C(out, bytes, tuple, tuple_bytes);
    return;
  }
  const size_t period = PeriodBytes(tuple_bytes, kWidth);
  // The period and one vector more, so that a vector at any phase can be
  // read.
  uint8_t replicated[kFillVectorTupleBytes * kWidth + kWidth];
  for (size_t i = 0, k = 0; i < period + kWidth; ++i) {
    replicated[i] = tuple[k];
    k = k + 1 == tuple_bytes ? 0 : k + 1;
  }
  const uintptr_t address = reinterpret_cast<uintptr_t>(out);
  const size_t head = (kWidth - address % kWidth) % kWidth;
  const size_t phase = head % period;
  const size_t vectors = (bytes - head) / kWidth;
  const size_t pattern_vectors = period / kWidth;
  alignas(32) Vec pattern[kFillVectorTupleBytes];
  for (size_t k = 0; k < pattern_vectors; ++k) {
    pattern[k] = V::Load(replicated + (phase + kWidth * k) % period);
  }
  V::StoreUnaligned(out, V::Load(replicated));
  uint8_t* aligned = out + head;
  switch (pattern_vectors) {
    case 1:
      StorePatternVectors<V, 1>(aligned, vectors, pattern);
      break;
    case 3:
      StorePatternVectors<V, 3>(aligned, vectors, pattern);
      break;
    default:
      for (size_t i = 0, k = 0; i < vectors; ++i) {
        V::Store(aligned + kWidth * i, pattern[k]);
        k = k + 1 == pattern_vectors ? 0 : k + 1;
      }
      break;
  }
  const size_t last = bytes - kWidth;
  V::StoreUnaligned(out + last, V::Load(replicated + last % period));
}

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_REGION_FILL_VECTOR_ROW_H_
