#include "tar_member.h"

#include <cstdio>
#include <cstring>

namespace pixelprep::outputs {
namespace {

constexpr size_t kNameBytes = 100;
constexpr uint64_t kLargestSize = (uint64_t{1} << 33) - 1;  // 11 octal digits

// value in digits octal digits and a NUL, as ustar's number fields are.
void Octal(uint8_t* field, size_t digits, uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(digits),
                static_cast<unsigned long long>(value));
  std::memcpy(field, text, digits + 1);
}

}  // namespace

bool TarMemberHeader(const std::string& name, uint64_t size, uint8_t* header, std::string* error) {
  const char* reason = name.empty() || name.size() > kNameBytes ? "a name of 1 to 100 bytes"
                       : name.find('/') != std::string::npos    ? "no folders in a shard"
                       : size > kLargestSize                    ? "8 GiB or more"
                                                                : nullptr;
  if (reason != nullptr) {
    *error = "tar member " + name + ": " + reason;
    return false;
  }
  std::memset(header, 0, kTarBlock);
  std::memcpy(header, name.data(), name.size());
  Octal(header + 100, 7, 0644);  // mode
  Octal(header + 108, 7, 0);     // owner
  Octal(header + 116, 7, 0);     // group
  Octal(header + 124, 11, size);
  Octal(header + 136, 11, 0);  // modification time
  header[156] = '0';           // a regular file
  std::memcpy(header + 257,
              "ustar\0"
              "00",
              8);
  Octal(header + 329, 7, 0);  // device numbers
  Octal(header + 337, 7, 0);
  // The checksum is of the header with its own field as spaces; it is
  // written as six digits, a NUL and the last space.
  std::memset(header + 148, ' ', 8);
  unsigned sum = 0;
  for (size_t i = 0; i < kTarBlock; ++i) sum += header[i];
  Octal(header + 148, 6, sum);
  return true;
}

size_t TarPadding(uint64_t size) {
  return static_cast<size_t>((kTarBlock - size % kTarBlock) % kTarBlock);
}

}  // namespace pixelprep::outputs
