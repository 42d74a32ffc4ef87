// A .npy file (NumPy's array format, version 1.0) of shape (count, item
// shape...) of one sample type (dtype.h), written one item at a time when count is known
// only at the end: the header is written with room for any count and
// rewritten with the final one.
#ifndef PIXELPREP_APPS_LETTERBOX_NPY_WRITER_H_
#define PIXELPREP_APPS_LETTERBOX_NPY_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dtype.h"
#include "output_file.h"

namespace pixelprep::letterbox {

// The header (magic, version, length, dictionary, padding) for an array of
// dtype and shape, padded to header_bytes.
std::string NpyHeader(Dtype dtype, const std::vector<int64_t>& shape, size_t header_bytes);
// The header of an array of exactly dtype and shape, padded as NumPy's
// numpy.save pads it.
std::string NpyArrayHeader(Dtype dtype, const std::vector<int64_t>& shape);

class NpyWriter {
 public:
  NpyWriter(const std::string& path, std::vector<int64_t> item_shape, Dtype dtype = Dtype::kFloat32,
            Temporary temporary = Temporary::kAnonymous);
  NpyWriter(const NpyWriter&) = delete;
  NpyWriter& operator=(const NpyWriter&) = delete;

  // Creates the temporary file and writes a provisional header. Failures
  // here and below come back as "path: the system's reason".
  bool Open(std::string* error);
  // Appends one item: item_bytes() bytes, the item shape's product samples.
  bool Append(const void* item, std::string* error);
  // Writes the final header; commit file() afterwards.
  bool Finish(std::string* error);

  OutputFile& file() { return file_; }
  const std::string& path() const { return file_.path(); }
  int64_t count() const { return count_; }
  // Where the items start, and the file's size, in bytes.
  int64_t data_offset() const { return static_cast<int64_t>(header_bytes_); }
  int64_t bytes() const;
  size_t item_bytes() const { return item_bytes_; }

 private:
  std::vector<int64_t> Shape(int64_t count) const;

  OutputFile file_;
  std::vector<int64_t> item_shape_;
  Dtype dtype_;
  size_t item_bytes_;
  size_t header_bytes_ = 0;
  int64_t count_ = 0;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_NPY_WRITER_H_
