/*
 * Follows items from Append through Finish to CommitTogether and checks how they are divided into
 * files. Append reports the shard and index each item went to, Finish closes the set, and only the
 * commit makes the files appear under their names. The files are then read back and compared with
 * the sizes, counts and hashes that the set reported. Temporary names carry the process id, so
 * that runs side by side do not meet.
 */
#include "tensor_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "digest.h"

namespace pixelprep::letterbox {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TempStem(const std::string& name) {
  return testing::TempDir() + "/tensor_set_test_" + std::to_string(getpid()) + "_" + name;
}

TEST(ShardPath, NumbersShardsInAtLeastFiveDigits) {
  EXPECT_EQ(ShardPath("d/out", 0), "d/out-00000.npy");
  EXPECT_EQ(ShardPath("out", 12345), "out-12345.npy");
  EXPECT_EQ(ShardPath("out", 123456), "out-123456.npy");
}

// Five items of 2 x 3 bytes into shards of two: 2, 2 and 1 items, each a
// whole .npy with its own count, and the digest asked for of each file.
TEST(TensorSet, FillsShardsOfTheSizeInOrderAndHashesEachWholeFile) {
  for (const digest::Algorithm algorithm :
       {digest::Algorithm::kXxh3_128, digest::Algorithm::kSha256}) {
    SCOPED_TRACE(digest::AlgorithmName(algorithm));
    const std::string stem = TempStem("five");
    std::string error;
    std::vector<ShardFile> shards;
    {
      TensorSet set(stem, 2, {2, 3}, Dtype::kUint8, ShardFormat::kNpy, algorithm);
      EXPECT_EQ(set.item_bytes(), 6u);
      for (int i = 0; i < 5; ++i) {
        const uint8_t item[6] = {uint8_t(i), 1, 2, 3, 4, uint8_t(10 * i)};
        // Starts at -1, which is no valid position, so the checks below show that Append set both
        // values.
        int64_t shard = -1;
        int64_t index = -1;
        ASSERT_TRUE(set.Append(item, &shard, &index, &error)) << error;
        // Item 3, for example, goes to shard 3 / 2 = 1 at index 3 % 2 = 1.
        EXPECT_EQ(shard, i / 2);
        EXPECT_EQ(index, i % 2);
      }
      ASSERT_TRUE(set.Finish(&error)) << error;
      EXPECT_EQ(set.count(), 5);
      EXPECT_FALSE(std::filesystem::exists(ShardPath(stem, 0))) << "before commit";
      ASSERT_EQ(set.files().size(), 3u);
      ASSERT_TRUE(CommitTogether(set.files(), &error)) << error;
      // Copied out because set is gone by the time the files are checked.
      shards = set.shards();
      EXPECT_EQ(set.data_offset(), 128);
    }
    ASSERT_EQ(shards.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const std::string path = ShardPath(stem, k);
      const std::string bytes = ReadFile(path);
      const int64_t images = k < 2 ? 2 : 1;
      EXPECT_EQ(shards[k].name, path.substr(path.rfind('/') + 1));
      EXPECT_EQ(shards[k].images, images);
      EXPECT_EQ(shards[k].bytes, static_cast<int64_t>(bytes.size()));
      // The data follows a header of 128 bytes, so the full shards have 140 bytes and the last one
      // 134.
      EXPECT_EQ(bytes.size(), 128 + 6 * images);
      // The first dimension is the shard's own count, not the total of five.
      EXPECT_NE(bytes.find("'shape': (" + std::to_string(images) + ", 2, 3), }"),
                std::string::npos);
      // Shard k begins with item 2k, and each item carries its number in its first byte.
      EXPECT_EQ(static_cast<uint8_t>(bytes[128]), 2 * k);  // first item's first byte
      // The hash covers the header too, so it has to be that of the header as it finally stands,
      // with the right count.
      EXPECT_EQ(shards[k].hash, digest::HexDigest(algorithm, bytes.data(), bytes.size()));
      std::remove(path.c_str());
    }
    EXPECT_FALSE(std::filesystem::exists(ShardPath(stem, 3)));
  }
}

TEST(TensorSet, WithoutAShardSizeWritesOneTensor) {
  const std::string stem = TempStem("one");
  std::string error;
  {
    // A shard size of 0 means no division: every item lands in shard 0, shards() stays empty, and
    // the file is the stem plus ".npy" without a number.
    TensorSet set(stem, 0, {2}, Dtype::kFloat32, ShardFormat::kNpy, digest::Algorithm::kXxh3_128);
    const float item[2] = {1.5f, -2.0f};
    for (int i = 0; i < 3; ++i) {
      int64_t shard = -1;
      int64_t index = -1;
      ASSERT_TRUE(set.Append(item, &shard, &index, &error)) << error;
      EXPECT_EQ(shard, 0);
      EXPECT_EQ(index, i);
    }
    ASSERT_TRUE(set.Finish(&error)) << error;
    EXPECT_TRUE(set.shards().empty());
    // Three items of two 4-byte floats make 24 bytes after the header.
    EXPECT_EQ(set.tensor().bytes(), 128 + 3 * 8);
    ASSERT_TRUE(CommitTogether(set.files(), &error)) << error;
  }
  EXPECT_EQ(ReadFile(stem + ".npy").size(), 128u + 24u);
  std::remove((stem + ".npy").c_str());
}

TEST(TensorSet, RefusesToFinishWithoutItems) {
  TensorSet set(TempStem("none"), 4, {1}, Dtype::kUint8, ShardFormat::kNpy,
                digest::Algorithm::kXxh3_128);
  std::string error;
  // A set without any Append is an error with a message, not an empty tensor.
  EXPECT_FALSE(set.Finish(&error));
  EXPECT_NE(error.find("no items"), std::string::npos) << error;
}

}  // namespace
}  // namespace pixelprep::letterbox
