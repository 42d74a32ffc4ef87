// The library's output of every golden case hashes to the digest that the
// literal models gave (tests/golden/digests.txt), on every kernel set. CI runs
// this in the g++ and clang builds at -O0 and at the release level.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "golden/golden_cases.h"
#include "support/forced_isa.h"
#include "support/sha256.h"

namespace {

using pixelprep::golden::GoldenCase;

class Golden : public pixelprep::test::ForcedIsaTest {};

TEST_P(Golden, EveryCaseHashesToTheModelsDigest) {
  pixelprep::golden::Photos photos;
  std::string error;
  ASSERT_TRUE(
      pixelprep::golden::LoadPhotos(PIXELPREP_SOURCE_DIR "/testdata/photos", &photos, &error))
      << error;
  const std::map<std::string, std::string> digests =
      pixelprep::golden::ReadDigests(PIXELPREP_SOURCE_DIR "/tests/golden/digests.txt");
  std::set<std::string> names;
  for (const GoldenCase& c : pixelprep::golden::GoldenCases(photos)) {
    names.insert(c.name);
    const auto digest = digests.find(c.name);
    ASSERT_NE(digest, digests.end()) << c.name << " has no digest: rebuild golden_digests";
    for (size_t i = 0; i < c.library.size(); ++i) {
      EXPECT_EQ(pixelprep::test::Sha256Hex(c.library[i]()), digest->second)
          << c.name << " (entry point " << i << ")";
    }
  }
  // A digest without its case means the cases changed without the file.
  for (const auto& [name, digest] : digests) EXPECT_EQ(names.count(name), 1u) << name;
}

PIXELPREP_INSTANTIATE_FOR_EVERY_ISA(Golden);

}  // namespace
