/*
 * Checks .npy files byte by byte: the header on its own, then whole files written with NpyWriter
 * and read back. The order is Open, Append for each item, Finish, and CommitTogether, which alone
 * makes the file appear under its name. Header and data are told apart by size, as the header's
 * length is a multiple of 64.
 */
#include "npy_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pixelprep::letterbox {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process id keeps the files of runs side by side apart.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "/npy_writer_test_" + std::to_string(getpid()) + "_" + name;
}

TEST(NpyHeader, IsAlignedAndNamesTheShapeAsAPythonTuple) {
  struct Case {
    std::vector<int64_t> shape;
    const char* tuple;
  };
  // A shape of one extent needs the comma in "(5,)", as Python reads "(5)" as a plain number.
  for (const Case& c : {Case{{5}, "(5,)"}, Case{{2, 3, 640, 640}, "(2, 3, 640, 640)"}}) {
    const std::string header = NpyHeader(Dtype::kFloat32, c.shape, 128);
    ASSERT_EQ(header.size(), 128u);
    // The length 8 is given because the version ends in a zero byte, where a plain C string would
    // stop.
    EXPECT_EQ(header.compare(0, 8, std::string("\x93NUMPY\x01\x00", 8)), 0);
    // The header's length field is two bytes, low byte first, and does not count the 10 bytes up
    // to its own end: 128 - 10 = 118.
    const size_t length =
        static_cast<unsigned char>(header[8]) | static_cast<unsigned char>(header[9]) << 8;
    EXPECT_EQ(length, 128u - 10u);
    EXPECT_EQ(header.back(), '\n');
    EXPECT_NE(header.find(std::string("'shape': ") + c.tuple + ", }"), std::string::npos) << header;
    EXPECT_NE(header.find("'descr': '<f4', 'fortran_order': False"), std::string::npos);
  }
}

TEST(NpyWriter, WritesTheItemsAfterAHeaderWithTheFinalCount) {
  const std::string path = TempPath("two.npy");
  const float items[2][6] = {{0.0f, 1.5f, -2.0f, 3.25f, 4.0f, 5.0f},
                             {6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 1e-30f}};
  std::string error;
  int64_t data_offset = 0;
  int64_t bytes_written = 0;
  {
    // The writer lives in a block of its own, so it is gone before the file is read back and the
    // offsets it gave are kept outside.
    NpyWriter writer(path, {2, 3});
    ASSERT_TRUE(writer.Open(&error)) << error;
    ASSERT_TRUE(writer.Append(items[0], &error)) << error;
    ASSERT_TRUE(writer.Append(items[1], &error)) << error;
    ASSERT_TRUE(writer.Finish(&error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path)) << "visible before commit";
    ASSERT_TRUE(CommitTogether({&writer.file()}, &error)) << error;
    data_offset = writer.data_offset();
    bytes_written = writer.bytes();
  }
  const std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), sizeof items);
  // The items take 2 * 6 * 4 = 48 bytes, so all before the last 48 is header.
  const size_t header_bytes = bytes.size() - sizeof items;
  EXPECT_EQ(header_bytes % 64, 0u);
  EXPECT_EQ(data_offset, static_cast<int64_t>(header_bytes));
  EXPECT_EQ(bytes_written, static_cast<int64_t>(bytes.size()));
  // The writer was given {2, 3}; the leading 2 is the number of items, known only at Finish.
  EXPECT_NE(bytes.find("'shape': (2, 2, 3), }"), std::string::npos);
  EXPECT_EQ(std::memcmp(bytes.data() + header_bytes, items, sizeof items), 0);
  std::remove(path.c_str());
}

TEST(NpyWriter, NamesEachSampleTypeAndSizesItsItemsByIt) {
  struct Case {
    Dtype dtype;
    const char* descr;
    size_t item_bytes;
  };
  // The 2 x 3 items hold 6 samples, of 4, 2 and 1 bytes.
  for (const Case& c : {Case{Dtype::kFloat32, "'<f4'", 24}, Case{Dtype::kFloat16, "'<f2'", 12},
                        Case{Dtype::kUint8, "'|u1'", 6}}) {
    const std::string path = TempPath(std::string(DtypeName(c.dtype)) + ".npy");
    // Large enough for the widest type. The narrower ones take only the first 12 or 6 bytes, so a
    // writer that used the wrong size would be caught below.
    const uint8_t item[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                              13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    std::string error;
    {
      NpyWriter writer(path, {2, 3}, c.dtype);
      EXPECT_EQ(writer.item_bytes(), c.item_bytes);
      ASSERT_TRUE(writer.Open(&error)) << error;
      ASSERT_TRUE(writer.Append(item, &error)) << error;
      ASSERT_TRUE(writer.Finish(&error)) << error;
      ASSERT_TRUE(CommitTogether({&writer.file()}, &error)) << error;
      EXPECT_EQ(writer.bytes(), writer.data_offset() + static_cast<int64_t>(c.item_bytes));
    }
    const std::string bytes = ReadFile(path);
    EXPECT_NE(bytes.find(std::string("{'descr': ") + c.descr +
                         ", 'fortran_order': False, 'shape': (1, 2, 3), }"),
              std::string::npos)
        << bytes;
    // The header adds nothing to the remainder by 64, so what is left is the one item.
    ASSERT_EQ(bytes.size() % 64, c.item_bytes);
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - c.item_bytes, item, c.item_bytes), 0);
    std::remove(path.c_str());
  }
}

// The failure has to come from Open, before any item is written, and carry the system's reason.
TEST(NpyWriter, ReportsAFolderThatDoesNotExist) {
  NpyWriter writer(TempPath("no/such/folder/out.npy"), {1});
  std::string error;
  EXPECT_FALSE(writer.Open(&error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace pixelprep::letterbox
