/*
 * Feeds data piece by piece into an OpenSSL digest context that each object owns from construction
 * to destruction, and throws when OpenSSL refuses a step.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace pixelprep::letterbox {

std::string Hex(const void* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = static_cast<const unsigned char*>(bytes)[i];
    // The high half comes first, so 0x3f gives "3f".
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr) throw std::bad_alloc();
  if (EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed here.
    EVP_MD_CTX_free(context_);
    throw std::runtime_error("SHA-256 is not available");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Update(const void* data, size_t size) {
  if (EVP_DigestUpdate(context_, data, size) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
}

std::string Sha256::Hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, digest, &length) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  // Qualified because the member Hex() hides the free function in this scope.
  return letterbox::Hex(digest, length);
}

}  // namespace pixelprep::letterbox
