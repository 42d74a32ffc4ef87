#include "tensor_set.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "digest.h"

namespace pixelprep::letterbox {
namespace {

std::string BaseName(const std::string& path) {
  return path.substr(path.rfind('/') + 1);  // npos + 1 is 0
}

// The digest of the file open at fd, bytes long, read from the start.
bool HashFile(digest::Algorithm algorithm, int fd, int64_t bytes, std::string* hash,
              std::string* error) {
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<uint8_t> buffer(kChunk);
  digest::Digest digest(algorithm);
  for (int64_t offset = 0; offset < bytes;) {
    const ssize_t n = pread(fd, buffer.data(), kChunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n == 0 ? "file shorter than written" : std::strerror(errno);
      return false;
    }
    digest.Update(buffer.data(), static_cast<size_t>(n));
    offset += n;
  }
  *hash = digest.Hex();
  return true;
}

}  // namespace

std::string ShardPath(const std::string& stem, int64_t shard) {
  char number[32];
  std::snprintf(number, sizeof number, "-%05" PRId64 ".npy", shard);
  return stem + number;
}

TensorSet::TensorSet(std::string stem, int64_t shard_size,
                     std::vector<int64_t> item_shape, Dtype dtype,
                     digest::Algorithm digest)
    : stem_(std::move(stem)),
      shard_size_(shard_size),
      item_shape_(std::move(item_shape)),
      dtype_(dtype),
      digest_(digest) {}

TensorSet::~TensorSet() {
  for (Hashing& hashing : hashing_) {
    if (hashing.thread.joinable()) hashing.thread.join();
  }
}

size_t TensorSet::item_bytes() const {
  size_t bytes = SampleBytes(dtype_);
  for (const int64_t extent : item_shape_) bytes *= extent;
  return bytes;
}

int64_t TensorSet::data_offset() const {
  // Every tensor of a set has the same header length.
  return NpyWriter("", item_shape_, dtype_).data_offset();
}

bool TensorSet::Append(const void* item, int64_t* shard, int64_t* index,
                       std::string* error) {
  if (writers_.empty() || (sharded() && writers_.back()->count() == shard_size_)) {
    if (!writers_.empty() && !EndShard(error)) return false;
    const std::string path = sharded() ? ShardPath(stem_, writers_.size())
                                       : stem_ + ".npy";
    writers_.push_back(std::make_unique<NpyWriter>(path, item_shape_, dtype_));
    if (!writers_.back()->Open(error)) return false;
  }
  NpyWriter& writer = *writers_.back();
  *shard = static_cast<int64_t>(writers_.size()) - 1;
  *index = writer.count();
  if (!writer.Append(item, error)) return false;
  ++count_;
  return true;
}

// Writes the shard's final header and hashes it on a thread of its own;
// at most kHashThreads of those run at once, the oldest joined first.
bool TensorSet::EndShard(std::string* error) {
  NpyWriter& writer = *writers_.back();
  if (!writer.Finish(error)) return false;
  if (!sharded()) return true;
  if (hashing_.size() - joined_ == kHashThreads && !JoinOldest(error)) {
    return false;
  }
  shards_.push_back({BaseName(writer.file().path()), writer.count(),
                     writer.bytes(), ""});
  Hashing& hashing = hashing_.emplace_back();
  hashing.thread = std::thread([algorithm = digest_, fd = writer.file().fd(), bytes = writer.bytes(),
                                shard = &shards_.back(), &hashing,
                                path = writer.file().path()] {
    std::string reason;
    if (!HashFile(algorithm, fd, bytes, &shard->hash, &reason)) {
      hashing.error = path + ": " + reason;
    }
  });
  return true;
}

bool TensorSet::JoinOldest(std::string* error) {
  Hashing& oldest = hashing_[joined_++];
  oldest.thread.join();
  if (oldest.error.empty()) return true;
  *error = oldest.error;
  return false;
}

bool TensorSet::Finish(std::string* error) {
  if (writers_.empty()) {
    *error = stem_ + ": no items to write";
    return false;
  }
  if (!EndShard(error)) return false;
  while (joined_ < hashing_.size()) {
    if (!JoinOldest(error)) return false;
  }
  return true;
}

std::vector<ShardFile> TensorSet::shards() const {
  return std::vector<ShardFile>(shards_.begin(), shards_.end());
}

std::vector<OutputFile*> TensorSet::files() {
  std::vector<OutputFile*> files;
  for (const auto& writer : writers_) files.push_back(&writer->file());
  return files;
}

}  // namespace pixelprep::letterbox
