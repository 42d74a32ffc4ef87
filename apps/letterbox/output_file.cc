#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "interruption.h"
#include "output_set.h"

namespace pixelprep::letterbox {
namespace {

// Taken names are retried; this many in a row means something else is wrong.
constexpr int kNameAttempts = 100;

// Hidden, tied to its output, unguessable; a later run removes it if this
// one is killed before it can.
bool RandomName(const std::string& base, std::string* name) {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, 0) != sizeof bits) return false;
  *name = outputs::TemporaryName(base, bits);
  return true;
}

std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

enum class Placed {
  kMoved,      // nothing was at the path
  kExchanged,  // the earlier file now has the temporary's name
  kReplaced,   // the earlier file is gone (no exchange on this file system)
};

// Puts the file called name at base, both in dir.
bool Place(int dir, const char* name, const char* base, Placed* how) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st;
    const bool exists = fstatat(dir, base, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (renameat2(dir, name, dir, base, exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
      *how = exists ? Placed::kExchanged : Placed::kMoved;
      return true;
    }
    // Another process removed or added base meanwhile: look again.
    if (errno == (exists ? ENOENT : EEXIST)) continue;
    if (errno != EINVAL) return false;
    // A file system without these flags: a plain rename.
    if (renameat(dir, name, dir, base) != 0) return false;
    *how = exists ? Placed::kReplaced : Placed::kMoved;
    return true;
  }
  return false;
}

void Unplace(int dir, const char* name, const char* base, Placed how) {
  if (how == Placed::kExchanged) {
    renameat2(dir, name, dir, base, RENAME_EXCHANGE);
  } else if (how == Placed::kMoved) {
    renameat(dir, base, dir, name);
  }
}

}  // namespace

OutputFile::OutputFile(std::string path, Temporary temporary)
    : path_(std::move(path)), temporary_(temporary) {
  base_ = path_.substr(path_.rfind('/') + 1);  // npos + 1 is 0
}

OutputFile::~OutputFile() {
  if (!committed_) RemoveTemporary();
  if (fd_ >= 0) close(fd_);
  if (dir_fd_ >= 0) close(dir_fd_);
}

bool OutputFile::Fail(std::string* error) const {
  *error = path_ + ": " + std::strerror(errno);
  return false;
}

bool OutputFile::Open(std::string* error) {
  dir_fd_ = open(Directory(path_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd_ < 0) return Fail(error);
  if (temporary_ == Temporary::kAnonymous) {
    fd_ = openat(dir_fd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    // EISDIR: a kernel without O_TMPFILE; EOPNOTSUPP: a file system.
    if (errno != EOPNOTSUPP && errno != EISDIR) return Fail(error);
  }
  return GiveName(
      [this](const std::string& name) {
        fd_ =
            openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd_ >= 0;
      },
      error);
}

bool OutputFile::GiveName(const std::function<bool(const std::string&)>& create,
                          std::string* error) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name;
    if (!RandomName(base_, &name)) return Fail(error);
    SignalsHeld held;
    if (!create(name)) {
      if (errno == EEXIST) continue;
      return Fail(error);
    }
    temp_name_ = name;
    slot_ = RememberTemporary(dir_fd_, name);
    if (slot_ < 0) {
      RemoveTemporary();
      *error = path_ + ": too many temporary files at once";
      return false;
    }
    return true;
  }
  return Fail(error);  // errno is EEXIST
}

bool OutputFile::LinkAnonymous(std::string* error) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  return GiveName(
      [&](const std::string& name) {
        if (linkat(AT_FDCWD, self.c_str(), dir_fd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          return true;
        }
        // Without /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
        return errno == ENOENT && linkat(fd_, "", dir_fd_, name.c_str(), AT_EMPTY_PATH) == 0;
      },
      error);
}

void OutputFile::RemoveTemporary() {
  if (temp_name_.empty()) return;
  SignalsHeld held;
  unlinkat(dir_fd_, temp_name_.c_str(), 0);
  ForgetTemporary(slot_);
  slot_ = -1;
  temp_name_.clear();
}

bool OutputFile::WriteAll(const void* data, size_t size, off_t offset, std::string* error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = offset < 0 ? write(fd_, bytes, size) : pwrite(fd_, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return Fail(error);
    }
    bytes += n;
    size -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t size, std::string* error) {
  return WriteAll(data, size, -1, error);
}

bool OutputFile::WriteAt(const void* data, size_t size, off_t offset, std::string* error) {
  return WriteAll(data, size, offset, error);
}

bool CommitTogether(const std::vector<OutputFile*>& files, std::string* error) {
  SignalsHeld held;
  for (OutputFile* f : files) {
    if (fsync(f->fd_) != 0) return f->Fail(error);
    if (f->temp_name_.empty() && !f->LinkAnonymous(error)) return false;
  }
  std::vector<Placed> placed;
  for (OutputFile* f : files) {
    Placed how;
    if (!Place(f->dir_fd_, f->temp_name_.c_str(), f->base_.c_str(), &how)) {
      f->Fail(error);
      while (!placed.empty()) {
        const OutputFile* g = files[placed.size() - 1];
        Unplace(g->dir_fd_, g->temp_name_.c_str(), g->base_.c_str(), placed.back());
        placed.pop_back();
      }
      return false;  // the destructors remove the new files
    }
    placed.push_back(how);
  }
  // The temporaries' names now hold the earlier files, if any.
  for (OutputFile* f : files) {
    f->RemoveTemporary();
    f->committed_ = true;
  }
  // So that the new names survive a crash; the files themselves are synced.
  for (OutputFile* f : files) {
    const int dir = openat(f->dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      fsync(dir);
      close(dir);
    }
  }
  return true;
}

}  // namespace pixelprep::letterbox
