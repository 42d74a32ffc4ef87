// The tensor files of a run: one OUT.npy, or with a shard size N the shards
// OUT-00000.npy, OUT-00001.npy, ... of N items each (the last one of 1 to
// N), opened as items arrive. Each finished shard is read back and hashed
// on a thread of its own while the next one fills, so that the digest of
// every shard costs the run no serial pass.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_TENSOR_SET_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_TENSOR_SET_H_

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dtype.h"
#include "npy_writer.h"

namespace pixelprep::letterbox {

// A written shard as the manifest lists it.
struct ShardFile {
  std::string name;  // the last part of its path
  int64_t images = 0;
  int64_t bytes = 0;
  std::string sha256;  // of the whole file, lowercase hex
};

// stem + "-" + the shard number in at least five digits + ".npy".
std::string ShardPath(const std::string& stem, int64_t shard);

class TensorSet {
 public:
  // shard_size 0: one tensor at stem + ".npy".
  TensorSet(std::string stem, int64_t shard_size,
            std::vector<int64_t> item_shape, Dtype dtype);
  ~TensorSet();
  TensorSet(const TensorSet&) = delete;
  TensorSet& operator=(const TensorSet&) = delete;

  // Appends one item of item_bytes() and says where it went: the shard's
  // number (0 without shards) and the item's place in it. Failures come back
  // as "path: the system's reason".
  bool Append(const void* item, int64_t* shard, int64_t* index,
              std::string* error);
  // Ends the last tensor and waits for the digests.
  bool Finish(std::string* error);

  bool sharded() const { return shard_size_ > 0; }
  size_t item_bytes() const;
  int64_t count() const { return count_; }
  int64_t data_offset() const;
  // The tensor files, in order, to commit; after Finish.
  std::vector<OutputFile*> files();
  // With shards: each shard, after Finish.
  const std::vector<ShardFile>& shards() const { return shards_; }
  // Without shards: the one tensor.
  const NpyWriter& tensor() const { return *writers_.front(); }

 private:
  bool EndShard(std::string* error);
  bool JoinHash(std::string* error);

  std::string stem_;
  int64_t shard_size_;
  std::vector<int64_t> item_shape_;
  Dtype dtype_;
  std::vector<std::unique_ptr<NpyWriter>> writers_;
  std::vector<ShardFile> shards_;
  int64_t count_ = 0;
  std::thread hashing_;  // of the shard before the one being filled
  std::string hash_error_;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_TENSOR_SET_H_
