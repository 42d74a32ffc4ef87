// A call's result as one byte string, its status then the bytes it wrote, so
// that results can be compared or hashed whole.
#ifndef PIXELPREP_TESTKIT_SUPPORT_CALL_OUTPUT_H_
#define PIXELPREP_TESTKIT_SUPPORT_CALL_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pixelprep::test {

// The status as 4 bytes in the machine's (little-endian) order, then the
// count elements at data.
template <typename T>
std::vector<uint8_t> StatusAndBytes(int status, const T* data, size_t count) {
  std::vector<uint8_t> bytes(sizeof status + count * sizeof(T));
  std::memcpy(bytes.data(), &status, sizeof status);
  if (count > 0) std::memcpy(bytes.data() + sizeof status, data, count * sizeof(T));
  return bytes;
}

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_CALL_OUTPUT_H_
