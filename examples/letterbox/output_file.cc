#include "output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pixelprep::letterbox {

// The process id keeps two runs writing the same output from sharing one
// temporary file; rename then lets the last one win whole.
OutputFile::OutputFile(std::string path)
    : path_(std::move(path)),
      temp_path_(path_ + ".part" + std::to_string(getpid())) {}

OutputFile::~OutputFile() {
  if (!committed_) std::remove(temp_path_.c_str());
}

bool OutputFile::Commit(std::string* error) {
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}

bool WriteText(const OutputFile& file, const std::string& text,
               std::string* error) {
  FILE* f = std::fopen(file.temp_path().c_str(), "wb");
  if (f == nullptr) {
    *error = file.path() + ": " + std::strerror(errno);
    return false;
  }
  const bool written =
      std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !written) {
    *error = file.path() + ": write failed";
    return false;
  }
  return true;
}

}  // namespace pixelprep::letterbox
