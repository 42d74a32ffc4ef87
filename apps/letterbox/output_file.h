// Output files that appear whole or not at all, written through temporaries
// that no one else can plant or redirect. Each file is first written to a
// temporary in the output's own directory: an anonymous file (O_TMPFILE)
// where the file system has them, which vanishes with the process however
// it ends, or else a new file under an unpredictable name, created with
// O_CREAT | O_EXCL | O_NOFOLLOW and removed on failure or on a stop
// (interruption.h). Either gets the permissions of any new file, 0666 less
// the umask. CommitTogether then puts a set of them in place as one step.
#ifndef PIXELPREP_APPS_LETTERBOX_OUTPUT_FILE_H_
#define PIXELPREP_APPS_LETTERBOX_OUTPUT_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace pixelprep::letterbox {

enum class Temporary {
  kAnonymous,  // O_TMPFILE, or a named one where the file system lacks it
  kNamed,      // always a named one
};

class OutputFile {
 public:
  explicit OutputFile(std::string path, Temporary temporary = Temporary::kAnonymous);
  // Closes the temporary and removes its name unless committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& path() const { return path_; }
  // The temporary's name in the output's directory; empty while it has
  // none (an anonymous one before CommitTogether).
  const std::string& temp_name() const { return temp_name_; }
  // The temporary, open for reading and writing; -1 before Open.
  int fd() const { return fd_; }

  // Creates the temporary. Every failure here and below is returned as
  // "path: the system's reason".
  bool Open(std::string* error);
  // Appends size bytes.
  bool Write(const void* data, size_t size, std::string* error);
  // Overwrites size bytes at offset.
  bool WriteAt(const void* data, size_t size, off_t offset, std::string* error);

 private:
  friend bool CommitTogether(const std::vector<OutputFile*>& files, std::string* error);
  bool Fail(std::string* error) const;
  bool WriteAll(const void* data, size_t size, off_t offset, std::string* error);
  // Gives the temporary a fresh unpredictable name through create(name),
  // which fails with errno EEXIST when the name is taken.
  bool GiveName(const std::function<bool(const std::string&)>& create, std::string* error);
  bool LinkAnonymous(std::string* error);
  void RemoveTemporary();

  std::string path_;
  std::string base_;  // the last part of path_
  Temporary temporary_;
  int dir_fd_ = -1;
  int fd_ = -1;
  std::string temp_name_;
  int slot_ = -1;  // in the interruption list while temp_name_ is set
  bool committed_ = false;
};

// Puts every file at its path, in order, so the last (the manifest) comes
// last. Each replaces what was at its path (a symlink there is replaced,
// never followed) and never a folder. When one cannot be put in place, the
// ones before it are put back, so that the earlier set stays whole; stop
// signals wait meanwhile. Returns false with "path: reason".
bool CommitTogether(const std::vector<OutputFile*>& files, std::string* error);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_OUTPUT_FILE_H_
