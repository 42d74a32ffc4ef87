// BMP with 24- or 32-bit uncompressed pixels, read here: a header and rows.
// 32-bit pixels are blue, green, red and an unused byte unless bit-field
// masks (each eight bits on a byte boundary) say where the channels and an
// alpha are; rows run bottom up unless the height is negative.
#include <cstring>

#include "buffer_decoders.h"
#include "decoders.h"
#include "sample_rules.h"

namespace pixelprep::io {
namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The byte of a 32-bit little-endian pixel that mask selects, or -1 for a
// mask of another shape (0 selects none).
int MaskByte(uint32_t mask) {
  for (int byte = 0; byte < 4; ++byte) {
    if (mask == 0xFFu << (8 * byte)) return byte;
  }
  return -1;
}

struct Header {
  int32_t width = 0;
  int32_t height = 0;  // negative: top-down rows
  uint16_t bits = 0;
  uint32_t offset = 0;  // of the pixels
  int blue = 0, green = 1, red = 2;
  int alpha = -1;  // the byte of alpha, -1 for none
};

// Fills header; returns the reason it is refused, empty when it is not.
std::string ReadHeader(const Encoded& file, Header* h) {
  const uint8_t* d = file.data;
  if (file.size < kFileHeader + 4) return "damaged BMP: the file ends early";
  h->offset = Le32(d + 10);
  const uint32_t info = Le32(d + kFileHeader);
  if (info < 40) return "unsupported BMP: a header of " + std::to_string(info) + " bytes";
  if (file.size < kFileHeader + info) return "damaged BMP: the file ends early";
  const uint8_t* p = d + kFileHeader;
  h->width = static_cast<int32_t>(Le32(p + 4));
  h->height = static_cast<int32_t>(Le32(p + 8));
  h->bits = Le16(p + 14);
  const uint32_t compression = Le32(p + 16);
  if (h->bits != 24 && h->bits != 32) {
    return "unsupported BMP: " + std::to_string(h->bits) + "-bit pixels";
  }
  if (h->width <= 0 || h->height == 0 || h->height == INT32_MIN) {
    return "damaged BMP: a size of " + std::to_string(h->width) + "x" + std::to_string(h->height);
  }
  if (compression == kBiRgb) return "";
  if (h->bits != 32 || (compression != kBiBitfields && compression != kBiAlphaBitfields)) {
    return "unsupported BMP: compression " + std::to_string(compression);
  }
  // The masks follow a 40-byte header and are inside the larger ones.
  const bool with_alpha = info >= 56 || compression == kBiAlphaBitfields;
  if (file.size < kFileHeader + 40 + (with_alpha ? 16 : 12))
    return "damaged BMP: the file ends early";
  const uint8_t* masks = p + 40;
  h->red = MaskByte(Le32(masks));
  h->green = MaskByte(Le32(masks + 4));
  h->blue = MaskByte(Le32(masks + 8));
  const uint32_t alpha_mask = with_alpha ? Le32(masks + 12) : 0;
  h->alpha = alpha_mask == 0 ? -1 : MaskByte(alpha_mask);
  if (h->red < 0 || h->green < 0 || h->blue < 0 || (alpha_mask != 0 && h->alpha < 0)) {
    return "unsupported BMP: bit-field masks other than whole bytes";
  }
  return "";
}

}  // namespace

bool ReadBmp(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
             std::string* error) {
  (void)info;  // BMP has no orientation
  Header h;
  const std::string refused = ReadHeader(file, &h);
  if (!refused.empty()) {
    *error = file.path + ": " + refused;
    return false;
  }
  const uint32_t width = static_cast<uint32_t>(h.width);
  const uint32_t height =
      h.height < 0 ? 0u - static_cast<uint32_t>(h.height) : static_cast<uint32_t>(h.height);
  if (static_cast<int64_t>(width) * height > options.max_pixels) {
    *error = file.path + ": " + TooManyPixels(width, height, options.max_pixels);
    return false;
  }
  const uint64_t stride = (static_cast<uint64_t>(width) * h.bits + 31) / 32 * 4;
  if (h.offset > file.size || (file.size - h.offset) / stride < height) {
    *error = file.path + ": damaged BMP: the file ends early";
    return false;
  }
  const bool pad = h.alpha >= 0 && options.alpha == Alpha::kPad;
  const int channels = pad ? 4 : 3;
  BeforePixels(options, static_cast<int>(width), static_cast<int>(height),
               static_cast<int64_t>(file.size) + int64_t{width} * height * channels);
  if (!TryResize(&out->pixels, static_cast<size_t>(width) * height * channels)) {
    *error = file.path + ": out of memory";
    return false;
  }
  out->width = static_cast<int>(width);
  out->height = static_cast<int>(height);
  const int step = h.bits / 8;
  uint8_t* dst = out->pixels.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t stored_row = h.height < 0 ? y : height - 1 - y;
    const uint8_t* src = file.data + h.offset + stride * stored_row;
    for (uint32_t x = 0; x < width; ++x, src += step, dst += channels) {
      dst[0] = src[h.blue];
      dst[1] = src[h.green];
      dst[2] = src[h.red];
      if (pad) dst[3] = src[h.alpha];
    }
  }
  FinishAlpha(options, channels, out);
  return true;
}

}  // namespace pixelprep::io
