// The two decoders behind ReadImage. Each leaves out in the stored
// orientation with info->orientation set to the one the file asks for
// (1 when options.apply_orientation is off), and fails as ReadImage does.
#ifndef PIXELPREP_PIPELINE_DECODE_DECODERS_H_
#define PIXELPREP_PIPELINE_DECODE_DECODERS_H_

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "image_io.h"

namespace pixelprep::io {

bool ReadPng(FILE* file, const std::string& path, const ReadOptions& options, Bgr8Image* out,
             ReadInfo* info, std::string* error);

bool ReadJpeg(FILE* file, const std::string& path, const ReadOptions& options, Bgr8Image* out,
              ReadInfo* info, std::string* error);

// vector->resize(size), false when the memory is not there.
template <typename T>
bool TryResize(std::vector<T>* vector, size_t size) {
  try {
    vector->resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The reason for an image above the pixel limit, from its header's size.
std::string TooManyPixels(uint32_t width, uint32_t height, int64_t limit);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_DECODERS_H_
