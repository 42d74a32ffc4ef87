// SHA-256 of a byte string, in lowercase hex, for the golden digests.
#ifndef PIXELPREP_TESTKIT_SUPPORT_SHA256_H_
#define PIXELPREP_TESTKIT_SUPPORT_SHA256_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pixelprep::test {

std::string Sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace pixelprep::test

#endif  // PIXELPREP_TESTKIT_SUPPORT_SHA256_H_
