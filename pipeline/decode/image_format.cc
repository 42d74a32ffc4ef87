/*
 * Matches the leading bytes against fixed signatures in turn and returns at the first fit. Only
 * ISO media files need a second step, which walks the brand list in their first box. Input too
 * short for a signature fails to match it.
 */
#include "image_format.h"

#include <algorithm>
#include <cstring>

namespace pixelprep::io {
namespace {

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

uint32_t BigEndian32(const uint8_t* p) {
  // Widened first: a byte of 128 or more shifted by 24 would overflow int.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The brands of an ftyp box at data (major at 8, compatible ones from 16).
ImageFormat IsoMediaFormat(const uint8_t* data, size_t size) {
  // The declared length is capped at the bytes at hand, which bounds the reads below.
  const size_t box = std::min<size_t>(BigEndian32(data), size);
  static const char* const kAvif[] = {"avif", "avis"};
  static const char* const kHeic[] = {"heic", "heix", "heim", "heis",
                                      "hevc", "hevx", "mif1", "msf1"};
  bool heic = false;
  // Skips the minor version at 12: a 24-byte box is read at 8, 16 and 20.
  for (size_t at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {
    for (const char* brand : kAvif) {
      if (std::memcmp(data + at, brand, 4) == 0) return ImageFormat::kAvif;
    }
    // Only noted, as a later AVIF brand wins: mif1 then avif gives kAvif.
    for (const char* brand : kHeic) heic = heic || std::memcmp(data + at, brand, 4) == 0;
  }
  return heic ? ImageFormat::kHeic : ImageFormat::kUnknown;
}

}  // namespace

const char kKnownFormats[] = "PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC";

ImageFormat DetectFormat(const uint8_t* data, size_t size) {
  // Makes a whole buffer in memory give the same answer as a file's short probe.
  size = std::min(size, kFormatProbeBytes);
  if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) return ImageFormat::kPng;
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return ImageFormat::kJpeg;
  if (StartsWith(data, size, "RIFF", 4) && size >= 12 && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return ImageFormat::kWebp;
  }
  // Classic and big TIFF, either byte order.
  if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
      StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4)) {
    return ImageFormat::kTiff;
  }
  if (StartsWith(data, size, "BM", 2)) return ImageFormat::kBmp;
  if (size >= 12 && std::memcmp(data + 4, "ftyp", 4) == 0) return IsoMediaFormat(data, size);
  return ImageFormat::kUnknown;
}

}  // namespace pixelprep::io
