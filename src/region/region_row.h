// Row functions of the region operations: the pad fill's rows of each
// instruction set. The rows know nothing of the kernel table or of the
// processor; region_kernels.h picks them.
#ifndef PIXELPREP_SRC_REGION_REGION_ROW_H_
#define PIXELPREP_SRC_REGION_REGION_ROW_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::detail {

// Writes `bytes` bytes (a positive multiple of `tuple_bytes`) of the tuple
// repeated from out on: byte i is tuple[i % tuple_bytes].
using FillRowFn = void (*)(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes);

// The scalar row replicates the tuple once into a stack block of whole
// tuples of at most this many bytes and writes the image as copies of that
// block; a longer tuple is itself copied as the block.
inline constexpr size_t kFillBlockBytes = 4096;

void FillRow_C(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes);
void FillRow_SSE2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes);
void FillRow_AVX2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes);
// The AVX2 row for the processors whose forward `rep movsb` writes faster
// than vector stores (see StringCopyOutrunsStores).
void FillRowStringCopy_AVX2(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes);

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_REGION_REGION_ROW_H_
