// A thin C layer over io::ReadImage: no exception crosses into the caller.
#include "reader_capi.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "image_io.h"

namespace {

// The reason is cut to error_size - 1 bytes so that the terminator fits: with error_size 4, "no
// path given" arrives as "no ". The early return also keeps error_size - 1 from wrapping round at
// zero.
void Report(const std::string& reason, char* error, size_t error_size) {
  if (error == nullptr || error_size == 0) return;
  const size_t length = std::min(reason.size(), error_size - 1);
  std::memcpy(error, reason.data(), length);
  error[length] = '\0';
}

}  // namespace

extern "C" int PixelprepReadImage(const char* path, PixelprepDecodedImage* image,
                                  char* error, size_t error_size) {
  if (image == nullptr) return 1;
  *image = PixelprepDecodedImage{};
  // The image is already zeroed here, so a caller may pass it to PixelprepReleaseImage after this
  // failure too.
  if (path == nullptr) {
    Report("no path given", error, error_size);
    return 1;
  }
  try {
    // Lives on the heap because pixels will point into it after the call returns; owner carries it
    // to PixelprepReleaseImage.
    auto* decoded = new pixelprep::io::Bgr8Image;
    std::string reason;
    if (!pixelprep::io::ReadImage(path, decoded, &reason)) {
      delete decoded;
      Report(reason, error, error_size);
      return 1;
    }
    *image = PixelprepDecodedImage{decoded->width, decoded->height,
                                   decoded->pixels.data(), decoded};
    return 0;
  } catch (const std::bad_alloc&) {
    Report(std::string(path) + ": out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(std::string(path) + ": " + e.what(), error, error_size);
  } catch (...) {
    Report(std::string(path) + ": unreadable", error, error_size);
  }
  return 1;
}

extern "C" void PixelprepReleaseImage(PixelprepDecodedImage* image) {
  if (image == nullptr) return;
  // The cast restores the type that new created, so the right destructor runs. A null owner
  // deletes nothing, and the zeroing below makes a second release of the same struct harmless.
  delete static_cast<pixelprep::io::Bgr8Image*>(image->owner);
  *image = PixelprepDecodedImage{};
}
