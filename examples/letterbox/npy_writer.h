// A float32 .npy file (NumPy's array format, version 1.0) of shape
// (count, item shape...), written one item at a time when count is known
// only at the end: the header is written with room for any count and
// rewritten with the final one. The file's SHA-256 is worked out as it is
// written when the count comes out as expected, and read back otherwise.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_NPY_WRITER_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_NPY_WRITER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output_file.h"
#include "sha256.h"

namespace pixelprep::letterbox {

// The header (magic, version, length, dictionary, padding) for a
// little-endian float32 array of shape, padded to header_bytes.
std::string NpyHeader(const std::vector<int64_t>& shape, size_t header_bytes);

class NpyWriter {
 public:
  NpyWriter(const std::string& path, std::vector<int64_t> item_shape,
            int64_t expected_count,
            Temporary temporary = Temporary::kAnonymous);
  NpyWriter(const NpyWriter&) = delete;
  NpyWriter& operator=(const NpyWriter&) = delete;

  // Creates the temporary file and writes a provisional header. Failures
  // here and below come back as "path: the system's reason".
  bool Open(std::string* error);
  // Appends one item of the item shape's product floats.
  bool Append(const float* values, std::string* error);
  // Writes the final header; commit file() afterwards.
  bool Finish(std::string* error);

  OutputFile& file() { return file_; }
  int64_t count() const { return count_; }
  // After Finish: the file's size and SHA-256 in lowercase hex.
  int64_t bytes() const { return bytes_; }
  const std::string& sha256() const { return sha256_; }

 private:
  std::vector<int64_t> Shape(int64_t count) const;

  OutputFile file_;
  std::vector<int64_t> item_shape_;
  int64_t expected_count_;
  size_t item_floats_ = 1;
  size_t header_bytes_ = 0;
  int64_t count_ = 0;
  std::unique_ptr<Sha256> running_sha_;  // of the file with expected_count_
  int64_t bytes_ = 0;
  std::string sha256_;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_NPY_WRITER_H_
