// A webdataset shard: a tar file of samples, each KEY.npy (one item, a .npy
// of the item's shape) then KEY.json (its manifest entry), in the members of
// tar_member.h, ended by two zero blocks.
#ifndef PIXELPREP_APPS_LETTERBOX_TAR_WRITER_H_
#define PIXELPREP_APPS_LETTERBOX_TAR_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "dtype.h"
#include "output_file.h"

namespace pixelprep::letterbox {

class TarWriter {
 public:
  TarWriter(const std::string& path, const std::vector<int64_t>& item_shape, Dtype dtype);
  TarWriter(const TarWriter&) = delete;
  TarWriter& operator=(const TarWriter&) = delete;

  // Failures here and below come back as "path: reason".
  bool Open(std::string* error);
  // Appends the sample key: the item (item_bytes()) and its entry.
  bool Append(const std::string& key, const void* item, const std::string& json,
              std::string* error);
  // Writes the end of the archive; commit file() afterwards.
  bool Finish(std::string* error);

  OutputFile& file() { return file_; }
  int64_t count() const { return count_; }
  int64_t bytes() const { return bytes_; }

 private:
  bool Member(const std::string& name, const std::string& head, const void* body, size_t body_bytes,
              std::string* error);

  OutputFile file_;
  std::string npy_header_;  // of every item
  size_t item_bytes_;
  int64_t count_ = 0;
  int64_t bytes_ = 0;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_TAR_WRITER_H_
