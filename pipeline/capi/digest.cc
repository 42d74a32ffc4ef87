// The C entry points of the manifests' digests, for the Dask job: the same
// digests as pixelprep-letterbox's, from the same code.
#include "digest.h"

#include <exception>
#include <string>

#include "pixelprep/pipeline.h"
#include "report.h"

using pixelprep::digest::Algorithm;
using pixelprep::digest::Digest;

// The handle a C caller holds between Begin and End; it owns the running hash state, and End
// deletes it.
struct PixelprepDigest {
  explicit PixelprepDigest(Algorithm algorithm) : digest(algorithm) {}
  Digest digest;
};

namespace {

// Guards the casts to Algorithm below, so a number outside these two never becomes an enum value.
bool Known(int32_t algorithm) {
  return algorithm == PixelprepDigestXxh3_128 || algorithm == PixelprepDigestSha256;
}

}  // namespace

extern "C" PixelprepDigest* PixelprepDigestBegin(int32_t algorithm) {
  if (!Known(algorithm)) return nullptr;
  try {
    return new PixelprepDigest(Algorithm(algorithm));
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Null data is accepted with size 0, so an empty chunk needs no special case. A failed update
// leaves the handle alive, and the caller still has to end it.
extern "C" int PixelprepDigestUpdate(PixelprepDigest* digest, const void* data, size_t size) {
  if (digest == nullptr || (data == nullptr && size > 0)) return 1;
  try {
    digest->digest.Update(data, size);
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

// Deletes the handle even when hex is null or the digest text fails, so a null hex abandons a
// digest and the handle must not be used afterwards.
extern "C" int PixelprepDigestEnd(PixelprepDigest* digest, char hex[PIXELPREP_DIGEST_HEX_BYTES]) {
  if (digest == nullptr) return 1;
  int status = 0;
  if (hex != nullptr) {
    try {
      pixelprep::capi::Report(digest->digest.Hex(), hex, PIXELPREP_DIGEST_HEX_BYTES);
    } catch (const std::exception&) {
      status = 1;
    }
  }
  delete digest;
  return status;
}

extern "C" const char* PixelprepDigestName(int32_t algorithm) {
  return Known(algorithm) ? pixelprep::digest::AlgorithmName(Algorithm(algorithm)) : nullptr;
}
