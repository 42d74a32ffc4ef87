/*
 * Checks digests against fixed hex strings in three ways: in one call, fed in pieces, and through
 * the C handle. The tests share the table kKnown, so a row added there is tried in each way. On
 * the C side Begin gives a handle, Update feeds it and End frees it, so a handle must not be used
 * after End.
 */
#include "digest.h"

#include <gtest/gtest.h>

#include <string>

#include "pixelprep/pipeline.h"

namespace pixelprep::digest {
namespace {

// What xxh128sum and sha256sum print for the same bytes.
struct Known {
  Algorithm algorithm;
  std::string bytes;
  const char* hex;
};

const Known kKnown[] = {
    {Algorithm::kXxh3_128, "", "99aa06d3014798d86001c324468d497f"},
    {Algorithm::kXxh3_128, "abc", "06b05ab6733a618578af5f94892f3950"},
    {Algorithm::kXxh3_128, std::string(1000, 'x'), "50a1af5a5f2dcf01c0a4877b962cba82"},
    {Algorithm::kSha256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
};

TEST(Digest, GivesWhatTheCommandLineToolsPrint) {
  for (const Known& k : kKnown) {
    EXPECT_EQ(HexDigest(k.algorithm, k.bytes.data(), k.bytes.size()), k.hex) << k.hex;
  }
}

// Fed in pieces of every size, including empty ones, the digest is that of
// the whole: XXH3 keeps a buffer of its own across updates.
TEST(Digest, FedInPiecesGivesTheDigestOfTheWhole) {
  for (const Known& k : kKnown) {
    for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{300}}) {
      Digest digest(k.algorithm);
      digest.Update(k.bytes.data(), 0);
      // With 1000 bytes and pieces of 300 the updates are 300, 300, 300 and 100. Empty input skips
      // the loop, leaving only the zero-length update above.
      for (size_t at = 0; at < k.bytes.size(); at += piece) {
        digest.Update(k.bytes.data() + at, std::min(piece, k.bytes.size() - at));
      }
      EXPECT_EQ(digest.Hex(), k.hex) << piece;
    }
  }
}

TEST(DigestCapi, NamesAndComputesTheProgramsDigests) {
  EXPECT_STREQ(PixelprepDigestName(PixelprepDigestXxh3_128), "xxh3-128");
  EXPECT_STREQ(PixelprepDigestName(PixelprepDigestSha256), "sha256");
  EXPECT_EQ(PixelprepDigestName(2), nullptr);
  EXPECT_EQ(PixelprepDigestBegin(2), nullptr);
  EXPECT_EQ(PixelprepDigestBegin(-1), nullptr);
  for (const Known& k : kKnown) {
    // The C++ enum value is passed as the C number, so the digests below also fail if the two
    // numberings drift apart.
    PixelprepDigest* digest = PixelprepDigestBegin(static_cast<int32_t>(k.algorithm));
    ASSERT_NE(digest, nullptr);
    const size_t half = k.bytes.size() / 2;
    EXPECT_EQ(PixelprepDigestUpdate(digest, k.bytes.data(), half), 0);
    EXPECT_EQ(PixelprepDigestUpdate(digest, k.bytes.data() + half, k.bytes.size() - half), 0);
    // Must hold the 64 digits of a SHA-256 and the terminator that the string comparison needs.
    char hex[PIXELPREP_DIGEST_HEX_BYTES];
    ASSERT_EQ(PixelprepDigestEnd(digest, hex), 0);
    EXPECT_STREQ(hex, k.hex);
  }
  EXPECT_EQ(PixelprepDigestUpdate(nullptr, "a", 1), 1);
  PixelprepDigest* digest = PixelprepDigestBegin(PixelprepDigestSha256);
  EXPECT_EQ(PixelprepDigestUpdate(digest, nullptr, 1), 1);
  EXPECT_EQ(PixelprepDigestEnd(digest, nullptr), 0);  // freed without a digest
  EXPECT_EQ(PixelprepDigestEnd(nullptr, nullptr), 1);
}

}  // namespace
}  // namespace pixelprep::digest
