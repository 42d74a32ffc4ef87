/*
 * Builds NumPy headers and streams items into a file whose item count is not known until the end.
 * The constructor fixes the header's size from the longest possible count, Open writes a header
 * for zero items, Append adds data behind it, and Finish overwrites the header in place. Every
 * header of one writer therefore has the same length, which keeps the data offset constant.
 */
#include "npy_writer.h"

#include <limits>

namespace pixelprep::letterbox {
namespace {

constexpr char kMagic[] = "\x93NUMPY\x01\x00";
constexpr size_t kMagicBytes = 8;                   // with the version bytes 1, 0
constexpr size_t kPreambleBytes = kMagicBytes + 2;  // and the length
// NumPy wants the data to start on a multiple of 64 bytes.
constexpr size_t kAlignment = 64;

std::string Dictionary(Dtype dtype, const std::vector<int64_t>& shape) {
  std::string text =
      std::string("{'descr': '") + NpyDescr(dtype) + "', 'fortran_order': False, 'shape': (";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(shape[i]);
  }
  if (shape.size() == 1) text += ",";  // Python's one-element tuple
  return text + "), }";
}

size_t PaddedHeaderBytes(Dtype dtype, const std::vector<int64_t>& shape) {
  const size_t bytes = kPreambleBytes + Dictionary(dtype, shape).size() + 1;  // '\n'
  // Rounds up to the next multiple of 64: 129 bytes become 192, while 128 stay 128.
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

std::string NpyHeader(Dtype dtype, const std::vector<int64_t>& shape, size_t header_bytes) {
  std::string dictionary = Dictionary(dtype, shape);
  // header_bytes must leave room for the whole dictionary, the preamble and the newline, since
  // resize would cut a longer text short.
  dictionary.resize(header_bytes - kPreambleBytes - 1, ' ');
  dictionary += '\n';
  // The length is given because the last magic byte is 0, which would end a C string early.
  std::string header(kMagic, kMagicBytes);
  const size_t length = dictionary.size();
  // Two bytes, low one first: a 128-byte header leaves 118 after the preamble, stored as 0x76
  // 0x00.
  header += static_cast<char>(length & 0xff);
  header += static_cast<char>(length >> 8);
  return header + dictionary;
}

std::string NpyArrayHeader(Dtype dtype, const std::vector<int64_t>& shape) {
  return NpyHeader(dtype, shape, PaddedHeaderBytes(dtype, shape));
}

NpyWriter::NpyWriter(const std::string& path, std::vector<int64_t> item_shape, Dtype dtype,
                     Temporary temporary)
    : file_(path, temporary),
      item_shape_(std::move(item_shape)),
      dtype_(dtype),
      item_bytes_(SampleBytes(dtype)) {
  // Starts from the size of one sample: with 4-byte samples, {3, 640, 640} gives 4,915,200 bytes.
  for (const int64_t extent : item_shape_) item_bytes_ *= extent;
  // Room for the longest count there can be.
  header_bytes_ = PaddedHeaderBytes(dtype_, Shape(std::numeric_limits<int64_t>::max()));
}

std::vector<int64_t> NpyWriter::Shape(int64_t count) const {
  std::vector<int64_t> shape = {count};
  shape.insert(shape.end(), item_shape_.begin(), item_shape_.end());
  return shape;
}

bool NpyWriter::Open(std::string* error) {
  const std::string header = NpyHeader(dtype_, Shape(0), header_bytes_);
  return file_.Open(error) && file_.Write(header.data(), header.size(), error);
}

bool NpyWriter::Append(const void* item, std::string* error) {
  // A failed write leaves count_ as it was, so it counts only items written in full.
  if (!file_.Write(item, item_bytes_, error)) return false;
  ++count_;
  return true;
}

bool NpyWriter::Finish(std::string* error) {
  const std::string header = NpyHeader(dtype_, Shape(count_), header_bytes_);
  return file_.WriteAt(header.data(), header.size(), 0, error);
}

int64_t NpyWriter::bytes() const {
  return static_cast<int64_t>(header_bytes_ + count_ * item_bytes_);
}

}  // namespace pixelprep::letterbox
