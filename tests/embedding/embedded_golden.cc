// Every golden case's library output, from pixelprep built inside another
// project's tree, hashes to the committed digest. Prints one line per
// mismatch and exits 1 if there is any.
#include <cstdio>
#include <map>
#include <string>

#include "golden/golden_cases.h"
#include "support/sha256.h"

int main() {
  pixelprep::golden::Photos photos;
  std::string error;
  if (!pixelprep::golden::LoadPhotos(PIXELPREP_SOURCE_DIR "/testdata/photos", &photos, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::map<std::string, std::string> digests =
      pixelprep::golden::ReadDigests(PIXELPREP_SOURCE_DIR "/tests/golden/digests.txt");
  int calls = 0, mismatches = 0;
  for (const pixelprep::golden::GoldenCase& c : pixelprep::golden::GoldenCases(photos)) {
    const auto digest = digests.find(c.name);
    for (const pixelprep::golden::Producer& library : c.library) {
      ++calls;
      if (digest == digests.end() || pixelprep::test::Sha256Hex(library()) != digest->second) {
        std::printf("mismatch: %s\n", c.name.c_str());
        ++mismatches;
      }
    }
  }
  std::printf("%d of %d golden calls give the committed digests\n", calls - mismatches, calls);
  return mismatches == 0 && calls > 0 ? 0 : 1;
}
