/*
 * Hashes bytes with an algorithm chosen at run time and gives the result as hex text. The
 * constructor sets up one library's state, and whichever pointer is non-null then steers Update
 * and Hex. Pieces may be fed in any number of Update calls before Hex, which for SHA-256 finalizes
 * the context and so must come last. Library failures surface as exceptions.
 */
#include "digest.h"

#include <openssl/evp.h>
#include <xxhash.h>

#include <new>
#include <stdexcept>

namespace pixelprep::digest {

const char kAlgorithmChoices[] = "xxh3-128,sha256";

const char* AlgorithmName(Algorithm algorithm) {
  return algorithm == Algorithm::kSha256 ? "sha256" : "xxh3-128";
}

std::string Hex(const void* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
    // High half first, so 0xa7 becomes "a7".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// One of the two libraries' states, the other null.
struct Digest::State {
  EVP_MD_CTX* sha = nullptr;
  XXH3_state_t* xxh = nullptr;
  // Both free functions accept null, so no test is needed. This also runs when the Digest
  // constructor throws, since state_ is already built by then.
  ~State() {
    EVP_MD_CTX_free(sha);
    XXH3_freeState(xxh);
  }
};

Digest::Digest(Algorithm algorithm) : state_(std::make_unique<State>()) {
  if (algorithm == Algorithm::kSha256) {
    state_->sha = EVP_MD_CTX_new();
    if (state_->sha == nullptr) throw std::bad_alloc();
    if (EVP_DigestInit_ex(state_->sha, EVP_sha256(), nullptr) != 1) {
      throw std::runtime_error("SHA-256 is not available");
    }
  } else {
    state_->xxh = XXH3_createState();
    if (state_->xxh == nullptr) throw std::bad_alloc();
    if (XXH3_128bits_reset(state_->xxh) != XXH_OK) throw std::runtime_error("XXH3 failed");
  }
}

// Defined here because unique_ptr needs State complete to delete it.
Digest::~Digest() = default;

void Digest::Update(const void* data, size_t size) {
  const bool ok = state_->sha != nullptr ? EVP_DigestUpdate(state_->sha, data, size) == 1
                                         : XXH3_128bits_update(state_->xxh, data, size) == XXH_OK;
  if (!ok) throw std::runtime_error("the digest failed");
}

std::string Digest::Hex() {
  if (state_->xxh != nullptr) {
    XXH128_canonical_t canonical;  // big-endian, as xxh128sum prints it
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh));
    // Qualified, since the member Hex hides the free function.
    return digest::Hex(canonical.digest, sizeof canonical.digest);
  }
  unsigned char bytes[EVP_MAX_MD_SIZE];
  // Set by the final call: 32 bytes for SHA-256, hence 64 digits.
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->sha, bytes, &length) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return digest::Hex(bytes, length);
}

std::string HexDigest(Algorithm algorithm, const void* data, size_t size) {
  Digest digest(algorithm);
  digest.Update(data, size);
  return digest.Hex();
}

}  // namespace pixelprep::digest
