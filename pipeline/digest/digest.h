// The digests a manifest gives of the files and items beside it, fed piece
// by piece: XXH3-128 through libxxhash (the default: a tenth of SHA-256's
// time on a small image) or SHA-256 through OpenSSL, in lowercase hex as
// xxh128sum and sha256sum print them.
#ifndef PIXELPREP_PIPELINE_DIGEST_DIGEST_H_
#define PIXELPREP_PIPELINE_DIGEST_DIGEST_H_

#include <cstddef>
#include <memory>
#include <string>

namespace pixelprep::digest {

enum class Algorithm { kXxh3_128 = 0, kSha256 = 1 };

// "xxh3-128,sha256": the names in Algorithm's order.
extern const char kAlgorithmChoices[];

// "xxh3-128" or "sha256".
const char* AlgorithmName(Algorithm algorithm);

class Digest {
 public:
  explicit Digest(Algorithm algorithm);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void Update(const void* data, size_t size);
  // The digest of everything so far in lowercase hex; ends the hashing.
  std::string Hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of size bytes at data, in hex.
std::string HexDigest(Algorithm algorithm, const void* data, size_t size);

// bytes in lowercase hex, two digits each.
std::string Hex(const void* bytes, size_t size);

}  // namespace pixelprep::digest

#endif  // PIXELPREP_PIPELINE_DIGEST_DIGEST_H_
