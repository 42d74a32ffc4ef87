// The photo reader (ReadImage: PNG, JPEG, WebP, TIFF, BMP, AVIF and HEIC,
// a seed of each in the corpus and a HEIC turned by rotation and mirror
// properties; EXIF) on any file, with options from the input's first byte:
// it either refuses with a reason that names the file or gives an image of the
// promised size, within the pixel limit and the scan limit that bound the
// decoding work. The file is a memory file reopened by its /proc name, so
// the reader opens a regular file as it does any photo. HEIC files are
// replayed (PIXELPREP_FUZZ_HEIC set, as the corpus replay test sets it) but
// not fuzzed: libheif and libde265 size their work and memory by the HEVC
// stream's own pictures, up to libheif's limits (crafted files took 25-50 s
// and 4 GB), which no check before them can bound.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "image_format.h"
#include "image_io.h"

namespace {

// One memory file for the process, rewritten for each input.
struct MemoryFile {
  int fd;
  std::string path;
};

const MemoryFile& File() {
  static const MemoryFile file = [] {
    const int fd = memfd_create("decode_fuzzer", MFD_CLOEXEC);
    PIXELPREP_FUZZ_CHECK(fd >= 0);
    return MemoryFile{fd, "/proc/self/fd/" + std::to_string(fd)};
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pixelprep::io;
  if (size == 0) return 0;
  static const bool heic = std::getenv("PIXELPREP_FUZZ_HEIC") != nullptr;
  if (!heic && DetectFormat(data + 1, size - 1) == ImageFormat::kHeic) return 0;
  const uint8_t flags = data[0];
  ReadOptions options;
  options.apply_orientation = (flags & 1) != 0;
  options.alpha = (flags & 2) != 0 ? Alpha::kPad : Alpha::kDrop;
  options.allow_damaged = (flags & 4) != 0;
  // At most 2^20 pixels, so that an execution stays short.
  options.max_pixels = int64_t{1} << (10 + (flags >> 3) % 11);

  const MemoryFile& file = File();
  PIXELPREP_FUZZ_CHECK(ftruncate(file.fd, 0) == 0);
  PIXELPREP_FUZZ_CHECK(pwrite(file.fd, data + 1, size - 1, 0) == ssize_t(size - 1));
  Bgr8Image image;
  ReadInfo info;
  std::string error;
  if (!ReadImage(file.path, options, &image, &info, &error)) {
    PIXELPREP_FUZZ_CHECK(error.compare(0, file.path.size() + 2, file.path + ": ") == 0);
    PIXELPREP_FUZZ_CHECK(error.find('\n') == std::string::npos);
    return 0;
  }
  PIXELPREP_FUZZ_CHECK(image.width > 0 && image.height > 0);
  PIXELPREP_FUZZ_CHECK(int64_t{image.width} * image.height <= options.max_pixels);
  PIXELPREP_FUZZ_CHECK(image.pixels.size() == size_t(image.width) * image.height * 3);
  PIXELPREP_FUZZ_CHECK(info.orientation >= 1 && info.orientation <= 8);
  PIXELPREP_FUZZ_CHECK(options.apply_orientation || info.orientation == 1);
  PIXELPREP_FUZZ_CHECK(options.allow_damaged || !info.damaged);
  const bool turned = info.orientation >= 5;
  PIXELPREP_FUZZ_CHECK((turned ? info.stored_height : info.stored_width) == image.width);
  PIXELPREP_FUZZ_CHECK((turned ? info.stored_width : info.stored_height) == image.height);
  return 0;
}
