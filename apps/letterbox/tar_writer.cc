/*
 * Streams samples into one tar file: Open comes first, then an Append per sample, then Finish for
 * the closing zeros. Append makes two members of each sample, and every member goes through the
 * same routine, which also keeps the running byte count.
 */
#include "tar_writer.h"

#include "npy_writer.h"
#include "tar_member.h"

namespace pixelprep::letterbox {
namespace {

constexpr uint8_t kZeros[2 * outputs::kTarBlock] = {};

}  // namespace

TarWriter::TarWriter(const std::string& path, const std::vector<int64_t>& item_shape, Dtype dtype)
    : file_(path), npy_header_(NpyArrayHeader(dtype, item_shape)), item_bytes_(SampleBytes(dtype)) {
  // Starts from the bytes of one sample: 4-byte samples in a 3x2x2 item give 48.
  for (const int64_t extent : item_shape) item_bytes_ *= extent;
}

bool TarWriter::Open(std::string* error) { return file_.Open(error); }

// One member: its header, head and body as its bytes, zeros to the block.
bool TarWriter::Member(const std::string& name, const std::string& head, const void* body,
                       size_t body_bytes, std::string* error) {
  const uint64_t size = head.size() + body_bytes;
  uint8_t header[outputs::kTarBlock];
  std::string reason;
  if (!outputs::TarMemberHeader(name, size, header, &reason)) {
    *error = file_.path() + ": " + reason;
    return false;
  }
  const size_t padding = outputs::TarPadding(size);
  if (!file_.Write(header, sizeof header, error) || !file_.Write(head.data(), head.size(), error) ||
      !file_.Write(body, body_bytes, error) || !file_.Write(kZeros, padding, error)) {
    return false;
  }
  // Counted only once all four writes succeed; with 512-byte blocks, 700 bytes of content add 512
  // + 700 + 324 = 1536.
  bytes_ += static_cast<int64_t>(sizeof header + size + padding);
  return true;
}

bool TarWriter::Append(const std::string& key, const void* item, const std::string& json,
                       std::string* error) {
  // The JSON travels as the head, with an empty body.
  if (!Member(key + ".npy", npy_header_, item, item_bytes_, error) ||
      !Member(key + ".json", json, nullptr, 0, error)) {
    return false;
  }
  ++count_;
  return true;
}

bool TarWriter::Finish(std::string* error) {
  if (!file_.Write(kZeros, sizeof kZeros, error)) return false;
  bytes_ += static_cast<int64_t>(sizeof kZeros);
  return true;
}

}  // namespace pixelprep::letterbox
