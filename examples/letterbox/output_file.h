// Output files that appear whole or not at all: each is written under a
// temporary name in its own directory and renamed into place, so a failed
// or interrupted run never leaves a partial file where a good one belongs.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_OUTPUT_FILE_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_OUTPUT_FILE_H_

#include <string>

namespace pixelprep::letterbox {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // Where to write the contents before Commit.
  const std::string& temp_path() const { return temp_path_; }

  // Renames the temporary file to path. Returns false with a reason.
  bool Commit(std::string* error);

 private:
  std::string path_;
  std::string temp_path_;
  bool committed_ = false;
};

// Writes text to the temporary file of file.
bool WriteText(const OutputFile& file, const std::string& text,
               std::string* error);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_OUTPUT_FILE_H_
