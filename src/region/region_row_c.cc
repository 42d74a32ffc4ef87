// The scalar pad-fill row: block copies of the replicated tuple.
#include <algorithm>
#include <cstring>

#include "region/region_row.h"

namespace pixelprep::detail {
namespace {

// Writes bytes (a multiple of the tuple's length, at least one tuple) of the
// repeated tuple into block, doubling the replicated prefix.
void ReplicateTuple(const uint8_t* tuple, size_t tuple_bytes, uint8_t* block, size_t bytes) {
  std::memcpy(block, tuple, tuple_bytes);
  for (size_t done = tuple_bytes; done < bytes;) {
    const size_t step = std::min(done, bytes - done);
    std::memcpy(block + done, block, step);
    done += step;
  }
}

}  // namespace

// The bytes are a whole number of tuples, so they are a run of blocks of
// whole tuples followed by the first part of one more block: the same bytes
// as writing the tuple pixel by pixel, in block copies instead of tuple
// copies.
void FillRow_C(uint8_t* out, size_t bytes, const uint8_t* tuple, size_t tuple_bytes) {
  uint8_t block[kFillBlockBytes];
  const uint8_t* pattern = tuple;
  size_t pattern_bytes = tuple_bytes;
  if (tuple_bytes <= kFillBlockBytes) {
    pattern_bytes = std::min(kFillBlockBytes / tuple_bytes * tuple_bytes, bytes);
    ReplicateTuple(tuple, tuple_bytes, block, pattern_bytes);
    pattern = block;
  }
  size_t left = bytes;
  for (; left >= pattern_bytes; left -= pattern_bytes, out += pattern_bytes) {
    std::memcpy(out, pattern, pattern_bytes);
  }
  std::memcpy(out, pattern, left);
}

}  // namespace pixelprep::detail
