/*
 * Ties a lock and the names of temporaries to one output set, known by its folder and the last
 * part of its stem. A run calls Hold first, then RemoveLeftovers while it has the set, and Release
 * with the handle at the end. TemporaryName writes a pattern that IsLeftover takes apart again, so
 * the two must change together. Nothing is kept here between calls: the lock is a bound socket in
 * the kernel.
 */
#include "output_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pixelprep::outputs {
namespace {

// Leaves room in a file name for the dot, the random part and the suffix.
constexpr size_t kMaxBaseInName = 200;
constexpr size_t kHexDigits = 16;
constexpr char kSuffix[] = ".tmp";

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  return path.substr(path.rfind('/') + 1);  // npos + 1 is 0
}

// at must not exceed text.size(), or compare throws std::out_of_range. IsOutput keeps to this by
// matching base, and then "-preview", before it looks past them.
bool StartsWith(const std::string& text, size_t at, const std::string& part) {
  return text.compare(at, part.size(), part) == 0;
}

// Whether text from at is "-" then five or more digits then ending.
bool NumberedTail(const std::string& text, size_t at, const std::string& ending) {
  if (!StartsWith(text, at, "-")) return false;
  size_t end = at + 1;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end - at - 1 >= 5 && text.compare(end, std::string::npos, ending) == 0;
}

// Whether file is one of the set of base: base.npy, .json, .png,
// base-00000.npy, base-00000.tar, base-preview-00000.png, or the Dask job's journal
// .base.dask.json.
bool IsOutput(const std::string& base, const std::string& file) {
  if (file == "." + base + ".dask.json") return true;
  if (!StartsWith(file, 0, base)) return false;
  const std::string tail = file.substr(base.size());
  return tail == ".npy" || tail == ".json" || tail == ".png" ||
         NumberedTail(file, base.size(), ".npy") || NumberedTail(file, base.size(), ".tar") ||
         (StartsWith(tail, 0, "-preview") && NumberedTail(file, base.size() + 8, ".png"));
}

// The FNV-1a digest of text: a set's name in the hold's, of fixed length.
uint64_t Digest(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

}  // namespace

// Zero padding fixes the random part at 16 digits, which IsLeftover counts on. With base cut to
// 200 bytes the name has at most 1 + 200 + 1 + 16 + 4 = 222, below the usual limit of 255.
std::string TemporaryName(const std::string& base, unsigned long long bits) {
  char hex[kHexDigits + 1];
  std::snprintf(hex, sizeof hex, "%016llx", bits);
  return "." + base.substr(0, kMaxBaseInName) + "." + hex + kSuffix;
}

bool IsLeftover(const std::string& base, const std::string& name) {
  // 22 bytes surround the output's name: two dots, 16 digits and ".tmp" (sizeof counts the NUL,
  // hence the - 1). ".x.npy.0123456789abcdef.tmp" has 27, which leaves the 5 of "x.npy". The
  // length is tested first so that the indexes after it stay inside name.
  const size_t fixed = 1 + 1 + kHexDigits + sizeof kSuffix - 1;
  if (name.size() <= fixed || name[0] != '.' || name.compare(name.size() - 4, 4, kSuffix) != 0 ||
      name[name.size() - 4 - kHexDigits - 1] != '.') {
    return false;
  }
  for (size_t i = name.size() - 4 - kHexDigits; i < name.size() - 4; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return IsOutput(base, name.substr(1, name.size() - fixed));
}

bool Hold(const std::string& stem, int* handle, std::string* error) {
  *handle = -1;
  struct stat folder;
  if (stat(Folder(stem).c_str(), &folder) != 0) return true;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path[0] stays 0: the abstract namespace, no file.
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "pixelprep-output/%" PRIx64 "/%" PRIx64 "/%016" PRIx64,
                                   static_cast<uint64_t>(folder.st_dev),
                                   static_cast<uint64_t>(folder.st_ino), Digest(LastPart(stem)));
  // Close-on-exec, so that a program started from this process does not keep the set held after
  // the run has ended.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = stem + ": " + std::strerror(errno);
    return false;
  }
  // An abstract name is measured by this length, not ended by a NUL: the leading zero byte and the
  // printed characters count, snprintf's final NUL does not. Runs that counted differently would
  // bind different names and not exclude each other.
  const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    *error = stem + ": " +
             (errno == EADDRINUSE ? "another run is writing these outputs" : std::strerror(errno));
    // Only after the message is built, because close may change errno.
    close(fd);
    return false;
  }
  *handle = fd;
  return true;
}

void Release(int handle) {
  if (handle >= 0) close(handle);
}

bool RemoveLeftovers(const std::string& stem, const std::vector<std::string>& keep,
                     std::string* error) {
  const std::string folder = Folder(stem);
  const std::string base = LastPart(stem);
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) {
    if (errno == ENOENT) return true;  // nothing was written there
    *error = folder + ": " + std::strerror(errno);
    return false;
  }
  std::vector<struct stat> inputs;
  for (const std::string& path : keep) {
    struct stat st;
    // stat follows links, so an input given as a link protects the file it points to.
    if (stat(path.c_str(), &st) == 0) inputs.push_back(st);
  }
  const int dir_fd = dirfd(dir.get());
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat st;
    // Only files a run made: never a link, a folder or an input.
    if (!IsLeftover(base, name) || fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    bool input = false;
    for (const struct stat& in : inputs) {
      // Device and inode recognise an input under another spelling of its path or through a hard
      // link.
      input = input || (in.st_dev == st.st_dev && in.st_ino == st.st_ino);
    }
    // A file that has already gone counts as removed.
    if (!input && unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = (folder == "." ? name : folder + "/" + name) + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace pixelprep::outputs
