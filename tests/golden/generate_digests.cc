// Writes the golden digests: the SHA-256 of every golden case's output as the
// literal models compute it, one "name digest" line per case. Run through the
// build's golden_digests target, which rewrites tests/golden/digests.txt.
// Usage: generate_digests PHOTO_DIRECTORY OUTPUT_FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "golden/golden_cases.h"
#include "support/sha256.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PHOTO_DIRECTORY OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  pixelprep::golden::Photos photos;
  std::string error;
  if (!pixelprep::golden::LoadPhotos(argv[1], &photos, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::ofstream out(argv[2]);
  int written = 0;
  for (const auto& c : pixelprep::golden::GoldenCases(photos)) {
    out << c.name << ' ' << pixelprep::test::Sha256Hex(c.model()) << '\n';
    ++written;
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%d digests written to %s\n", written, argv[2]);
  return 0;
}
