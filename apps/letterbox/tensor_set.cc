/*
 * Writes a stream of equally sized items into one .npy or a row of .npy or tar shards, and works
 * out the shards' digests in the background. Append and AppendSample both go through Add, which
 * finds the item's place from count_ alone and, when that place falls in a new shard, ends the
 * shard before it and opens the next. Ending a shard starts a thread that reads the file back
 * through the writer's own descriptor and fills in its record in shards_. Finish must come after
 * the last item and before shards() or files() is used.
 */
#include "tensor_set.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "digest.h"
#include "tar_writer.h"

namespace pixelprep::letterbox {

// A shard being written, of either format.
class ShardWriter {
 public:
  virtual ~ShardWriter() = default;
  virtual bool Open(std::string* error) = 0;
  // json and key are a webdataset's; a .npy keeps the item alone.
  virtual bool Append(const std::string& key, const void* item, const std::string& json,
                      std::string* error) = 0;
  virtual bool Finish(std::string* error) = 0;
  virtual OutputFile& file() = 0;
  virtual int64_t count() const = 0;
  virtual int64_t bytes() const = 0;
};

namespace {

class NpyShard : public ShardWriter {
 public:
  NpyShard(const std::string& path, std::vector<int64_t> item_shape, Dtype dtype)
      : writer(path, std::move(item_shape), dtype) {}
  bool Open(std::string* error) override { return writer.Open(error); }
  bool Append(const std::string&, const void* item, const std::string&,
              std::string* error) override {
    return writer.Append(item, error);
  }
  bool Finish(std::string* error) override { return writer.Finish(error); }
  OutputFile& file() override { return writer.file(); }
  int64_t count() const override { return writer.count(); }
  int64_t bytes() const override { return writer.bytes(); }

  // Public because TensorSet::tensor() hands out a reference to it.
  NpyWriter writer;
};

class TarShard : public ShardWriter {
 public:
  TarShard(const std::string& path, const std::vector<int64_t>& item_shape, Dtype dtype)
      : writer_(path, item_shape, dtype) {}
  bool Open(std::string* error) override { return writer_.Open(error); }
  bool Append(const std::string& key, const void* item, const std::string& json,
              std::string* error) override {
    return writer_.Append(key, item, json, error);
  }
  bool Finish(std::string* error) override { return writer_.Finish(error); }
  OutputFile& file() override { return writer_.file(); }
  int64_t count() const override { return writer_.count(); }
  int64_t bytes() const override { return writer_.bytes(); }

 private:
  TarWriter writer_;
};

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
    // pread takes its own offset, so reading back does not move the descriptor's file position.
    const ssize_t n = pread(fd, buffer.data(), kChunk, offset);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes before the expected length must end the loop as an error, since offset
    // would never advance again.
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

std::string ShardPath(const std::string& stem, int64_t shard, ShardFormat format) {
  char number[32];
  // Five digits are a minimum width: stem "out" and shard 3 give "out-00003.npy", and shard 100000
  // simply takes six. The longest int64_t with the dash and the extension still fits the 32 bytes.
  std::snprintf(number, sizeof number, "-%05" PRId64 "%s", shard,
                format == ShardFormat::kWebDataset ? ".tar" : ".npy");
  return stem + number;
}

std::string SampleKey(int64_t position) {
  char key[32];
  std::snprintf(key, sizeof key, "%08" PRId64, position);
  return key;
}

TensorSet::TensorSet(std::string stem, int64_t shard_size, std::vector<int64_t> item_shape,
                     Dtype dtype, ShardFormat format, digest::Algorithm digest)
    : stem_(std::move(stem)),
      shard_size_(shard_size),
      item_shape_(std::move(item_shape)),
      dtype_(dtype),
      format_(format),
      digest_(digest) {}

// The threads write into shards_ and hashing_ and read the writers' descriptors, so they are
// joined before those members go. Destroying a thread that is still joinable would also end the
// process. Those JoinOldest has already joined are passed over.
TensorSet::~TensorSet() {
  for (Hashing& hashing : hashing_) {
    if (hashing.thread.joinable()) hashing.thread.join();
  }
}

size_t TensorSet::item_bytes() const {
  // The sample size times each extent: a float32 item of {3, 640, 640} takes 4 * 3 * 640 * 640 =
  // 4915200 bytes.
  size_t bytes = SampleBytes(dtype_);
  for (const int64_t extent : item_shape_) bytes *= extent;
  return bytes;
}

int64_t TensorSet::data_offset() const {
  // Every tensor of a set has the same header length.
  return NpyWriter("", item_shape_, dtype_).data_offset();
}

// With shard_size_ 1000 and count_ 2500 the next item goes to shard 2 at index 500. Without a
// shard size the shard stays 0 and the index is the count itself.
void TensorSet::NextPlace(int64_t* shard, int64_t* index) const {
  *shard = shard_size_ > 0 ? count_ / shard_size_ : 0;
  *index = shard_size_ > 0 ? count_ % shard_size_ : count_;
}

bool TensorSet::Append(const void* item, int64_t* shard, int64_t* index, std::string* error) {
  return Add(item, "", shard, index, error);
}

bool TensorSet::AppendSample(const void* item, const std::string& json, std::string* error) {
  int64_t shard = 0;
  int64_t index = 0;
  return Add(item, json, &shard, &index, error);
}

bool TensorSet::Add(const void* item, const std::string& json, int64_t* shard, int64_t* index,
                    std::string* error) {
  NextPlace(shard, index);
  // count_ grows by one at a time, so the shard number is at most one past the last writer, and
  // equality alone tells that a new one is due. Without a shard size this happens for the first
  // item only.
  if (*shard == static_cast<int64_t>(writers_.size())) {
    if (!writers_.empty() && !EndShard(error)) return false;
    const std::string path = sharded() ? ShardPath(stem_, *shard, format_) : stem_ + ".npy";
    if (format_ == ShardFormat::kWebDataset) {
      writers_.push_back(std::make_unique<TarShard>(path, item_shape_, dtype_));
    } else {
      writers_.push_back(std::make_unique<NpyShard>(path, item_shape_, dtype_));
    }
    if (!writers_.back()->Open(error)) return false;
  }
  if (!writers_.back()->Append(SampleKey(count_), item, json, error)) return false;
  // Counted only once written, so a failed append leaves the next place and key as they were.
  ++count_;
  return true;
}

// Writes the shard's final header and hashes it on a thread of its own;
// at most kHashThreads of those run at once, the oldest joined first.
bool TensorSet::EndShard(std::string* error) {
  ShardWriter& writer = *writers_.back();
  if (!writer.Finish(error)) return false;
  // A lone .npy is neither hashed nor listed in shards_.
  if (!sharded()) return true;
  // With three shards still hashing, the fourth waits here for the oldest, which bounds the
  // threads but can hold up the caller's Append.
  if (hashing_.size() - joined_ == kHashThreads && !JoinOldest(error)) {
    return false;
  }
  // The hash stays empty until the thread fills it in, so the record is complete only after its
  // join.
  shards_.push_back({BaseName(writer.file().path()), writer.count(), writer.bytes(), ""});
  Hashing& hashing = hashing_.emplace_back();
  // The thread keeps pointers to its own elements of the two deques and a copy of the path. The
  // descriptor belongs to the writer, which stays in writers_ for the life of the set.
  hashing.thread =
      std::thread([algorithm = digest_, fd = writer.file().fd(), bytes = writer.bytes(),
                   shard = &shards_.back(), &hashing, path = writer.file().path()] {
        std::string reason;
        if (!HashFile(algorithm, fd, bytes, &shard->hash, &reason)) {
          hashing.error = path + ": " + reason;
        }
      });
  return true;
}

bool TensorSet::JoinOldest(std::string* error) {
  // joined_ moves on before the result is looked at, so a thread that reported an error is not
  // joined a second time.
  Hashing& oldest = hashing_[joined_++];
  oldest.thread.join();
  if (oldest.error.empty()) return true;
  *error = oldest.error;
  return false;
}

// An empty set is an error, as no file was ever opened. Call this once, since EndShard would take
// the last shard again.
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

const NpyWriter& TensorSet::tensor() const {
  // The cast is unchecked: it holds only for the .npy format, and only once a first item has
  // created the writer.
  return static_cast<const NpyShard&>(*writers_.front()).writer;
}

std::vector<ShardFile> TensorSet::shards() const {
  return std::vector<ShardFile>(shards_.begin(), shards_.end());
}

// The pointers stay owned by the writers, so they are good only as long as the set lives.
std::vector<OutputFile*> TensorSet::files() {
  std::vector<OutputFile*> files;
  for (const auto& writer : writers_) files.push_back(&writer->file());
  return files;
}

}  // namespace pixelprep::letterbox
