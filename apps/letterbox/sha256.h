// SHA-256 through OpenSSL, fed piece by piece, for the digests the manifest
// gives of what is written beside it.
#ifndef PIXELPREP_APPS_LETTERBOX_SHA256_H_
#define PIXELPREP_APPS_LETTERBOX_SHA256_H_

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace pixelprep::letterbox {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(const void* data, size_t size);
  // The digest of everything so far in lowercase hex; ends the hashing.
  std::string Hex();

 private:
  evp_md_ctx_st* context_;
};

// bytes in lowercase hex, two digits each.
std::string Hex(const void* bytes, size_t size);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_SHA256_H_
