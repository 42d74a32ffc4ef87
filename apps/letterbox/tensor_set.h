// The tensor files of a run: one OUT.npy, or with a shard size N the shards
// OUT-00000.npy, OUT-00001.npy, ... of N items each (the last one of 1 to
// N), opened as items arrive; or as a webdataset the tar shards
// OUT-00000.tar, ... (tar_writer.h), of N samples each or, without a shard
// size, one of them all. Each finished shard is read back and hashed
// on a thread of its own while the next ones fill, so that only the last
// shard's digest is worked out after the last item.
#ifndef PIXELPREP_APPS_LETTERBOX_TENSOR_SET_H_
#define PIXELPREP_APPS_LETTERBOX_TENSOR_SET_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "digest.h"
#include "dtype.h"
#include "npy_writer.h"

namespace pixelprep::letterbox {

// A written shard as the manifest lists it.
struct ShardFile {
  std::string name;  // the last part of its path
  int64_t images = 0;
  int64_t bytes = 0;
  std::string hash;  // of the whole file, lowercase hex
};

enum class ShardFormat { kNpy, kWebDataset };

// stem + "-" + the shard number in at least five digits + ".npy" (".tar"
// for a webdataset's).
std::string ShardPath(const std::string& stem, int64_t shard,
                      ShardFormat format = ShardFormat::kNpy);

// The key of a webdataset's sample at position in the set: the position in
// at least eight digits, so that the keys sort as the samples go.
std::string SampleKey(int64_t position);

class ShardWriter;

class TensorSet {
 public:
  // shard_size 0: one tensor at stem + ".npy" (one shard of a webdataset);
  // shards hashed with digest.
  TensorSet(std::string stem, int64_t shard_size, std::vector<int64_t> item_shape, Dtype dtype,
            ShardFormat format, digest::Algorithm digest);
  ~TensorSet();
  TensorSet(const TensorSet&) = delete;
  TensorSet& operator=(const TensorSet&) = delete;

  // Appends one item of item_bytes() and says where it went: the shard's
  // number (0 without shards) and the item's place in it. Failures come back
  // as "path: the system's reason".
  bool Append(const void* item, int64_t* shard, int64_t* index, std::string* error);
  // A webdataset's: appends the sample of the item and its entry json at
  // the next place (NextPlace), keyed SampleKey(count()).
  bool AppendSample(const void* item, const std::string& json, std::string* error);
  // The shard and the place in it of the next item.
  void NextPlace(int64_t* shard, int64_t* index) const;
  // Ends the last tensor and waits for the digests.
  bool Finish(std::string* error);

  bool sharded() const { return shard_size_ > 0 || format_ == ShardFormat::kWebDataset; }
  size_t item_bytes() const;
  int64_t count() const { return count_; }
  int64_t data_offset() const;
  // The tensor files, in order, to commit; after Finish.
  std::vector<OutputFile*> files();
  // With shards: each shard, after Finish.
  std::vector<ShardFile> shards() const;
  // Without shards: the one tensor.
  const NpyWriter& tensor() const;

 private:
  struct Hashing {
    std::thread thread;
    std::string error;  // "path: reason" when the shard could not be read
  };
  static constexpr size_t kHashThreads = 3;

  bool Add(const void* item, const std::string& json, int64_t* shard, int64_t* index,
           std::string* error);
  bool EndShard(std::string* error);
  bool JoinOldest(std::string* error);

  std::string stem_;
  int64_t shard_size_;
  std::vector<int64_t> item_shape_;
  Dtype dtype_;
  ShardFormat format_;
  digest::Algorithm digest_;
  std::vector<std::unique_ptr<ShardWriter>> writers_;
  // Deques, so that the hashing threads' places stay put as they grow.
  std::deque<ShardFile> shards_;
  std::deque<Hashing> hashing_;  // one per shard
  size_t joined_ = 0;            // hashing_[0, joined_) are done
  int64_t count_ = 0;
};

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_TENSOR_SET_H_
