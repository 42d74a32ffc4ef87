// A fixed set of calls of every entry point on the bundled photographs, each
// with two ways to produce its output: the library, and the literal models
// of the tests. The models' digests are committed (digests.txt); the golden
// test requires the library's output to hash to them in every build and on
// every kernel set, so that a change of one output bit, by any compiler or
// path, fails with the call that changed.
#ifndef PIXELPREP_TESTKIT_GOLDEN_GOLDEN_CASES_H_
#define PIXELPREP_TESTKIT_GOLDEN_GOLDEN_CASES_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/photo.h"

namespace pixelprep::golden {

// A call's result as bytes: its status (4 bytes, little-endian), then every
// byte or float it writes.
using Output = std::vector<uint8_t>;
using Producer = std::function<Output()>;

struct GoldenCase {
  std::string name;
  Producer model;
  // Every library entry point that must give the model's bytes (both
  // resize variants, for instance).
  std::vector<Producer> library;
};

// Only the lossless photographs: a JPEG's pixels depend on the decoder.
struct Photos {
  test::Photo coffee;
  test::Photo chelsea;
};
bool LoadPhotos(const std::string& directory, Photos* photos, std::string* error);

// The cases keep references into photos, which must outlive them.
std::vector<GoldenCase> GoldenCases(const Photos& photos);

// The digest file: one "name sha256" line per case.
std::map<std::string, std::string> ReadDigests(const std::string& path);

}  // namespace pixelprep::golden

#endif  // PIXELPREP_TESTKIT_GOLDEN_GOLDEN_CASES_H_
