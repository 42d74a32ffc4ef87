// TIFF through libtiff: the first page, 8- or 16-bit unsigned samples, gray
// (either polarity), RGB or YCbCr in JPEG (decoded to RGB by libtiff), each
// with or without an alpha sample, in strips or tiles, contiguous or in
// planes, in any compression libtiff decodes.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "buffer_decoders.h"
#include "decoders.h"
#include "sample_rules.h"

namespace pixelprep::io {
namespace {

// The encoded file as libtiff's client, and the first error it reported.
struct Source {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t at = 0;
  std::string path;
  std::string error;
};

tmsize_t ReadBytes(thandle_t handle, void* buffer, tmsize_t size) {
  auto* source = static_cast<Source*>(handle);
  if (size <= 0 || source->at >= source->size) return 0;
  const uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(size), source->size - source->at);
  std::memcpy(buffer, source->data + source->at, count);
  source->at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteBytes(thandle_t, void*, tmsize_t) { return 0; }

toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  const uint64_t base = whence == SEEK_CUR ? source->at : whence == SEEK_END ? source->size : 0;
  source->at = base + offset;
  return source->at;
}

int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<Source*>(handle)->size; }
int Map(thandle_t, void**, toff_t*) { return 0; }
void Unmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  auto* source = static_cast<Source*>(user);
  if (source->error.empty()) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    source->error = message;
    // Some messages start with the name the file was opened under.
    const std::string named = source->path + ": ";
    if (source->error.compare(0, named.size(), named) == 0) source->error.erase(0, named.size());
  }
  return 1;
}

// Warnings are about tags the reader does not use.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// The layout of the first page's samples.
struct Layout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 0;     // 8 or 16
  uint16_t samples = 0;  // per pixel
  bool planes = false;   // one plane per sample
  bool gray = false;
  bool inverted = false;    // gray, 0 is white
  bool alpha = false;       // the sample after the colour ones
  bool associated = false;  // premultiplied alpha
};

// Checks the tags, returning the reason for a page the reader does not take.
std::string ReadLayout(TIFF* tiff, Layout* layout) {
  uint16_t photometric = 0;
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t compression = COMPRESSION_NONE;
  if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout->width) ||
      !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout->height) ||
      !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
    return "damaged TIFF: no size or photometric tag";
  }
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout->bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout->samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  if (layout->bits != 8 && layout->bits != 16) {
    return "unsupported TIFF: " + std::to_string(layout->bits) + "-bit samples";
  }
  if (format != SAMPLEFORMAT_UINT) return "unsupported TIFF: samples that are not unsigned";
  layout->planes = planar == PLANARCONFIG_SEPARATE;
  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  layout->gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  layout->inverted = photometric == PHOTOMETRIC_MINISWHITE;
  const int colours = layout->gray ? 1 : 3;
  if (!layout->gray && photometric != PHOTOMETRIC_RGB) {
    return "unsupported TIFF: photometric interpretation " + std::to_string(photometric);
  }
  if (layout->samples < colours) return "damaged TIFF: fewer samples than colours";
  // Colours and one alpha at most: a page's memory is then bounded by its
  // pixels, which the limit checks.
  if (layout->samples > 4) {
    return "unsupported TIFF: " + std::to_string(layout->samples) + " samples per pixel";
  }
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  if (layout->samples > colours && extra_count > 0) {
    layout->alpha = extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
    layout->associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  return "";
}

// No single buffer beyond what the largest image's samples take: libtiff's
// own limit, and the strip or tile buffer's.
tmsize_t LargestBuffer(int64_t max_pixels) {
  return static_cast<tmsize_t>(max_pixels) * 8 + (1 << 20);
}

// Reads every strip or tile of the page into samples (one byte per sample,
// 16-bit ones scaled, layout.samples per pixel, rows packed). Returns false
// when libtiff cannot decode one, or a strip or tile would be larger than
// largest bytes.
bool ReadSamples(TIFF* tiff, const Layout& layout, tmsize_t largest,
                 std::vector<uint8_t>* samples) {
  const bool tiled = TIFFIsTiled(tiff);
  uint32_t chunk_width = layout.width;
  uint32_t chunk_height = layout.height;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunk_width);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunk_height);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &chunk_height);
  }
  chunk_height = std::min(std::max<uint32_t>(chunk_height, 1), layout.height);
  if (chunk_width == 0) return false;
  const int planes = layout.planes ? layout.samples : 1;
  const size_t per_pixel = layout.planes ? 1 : layout.samples;
  const size_t sample_bytes = layout.bits / 8;
  const size_t chunk_row = static_cast<size_t>(chunk_width) * per_pixel * sample_bytes;
  const tmsize_t chunk_bytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
  if (chunk_bytes <= 0 || static_cast<size_t>(chunk_bytes) < chunk_row ||
      chunk_bytes > largest) {
    return false;
  }
  std::vector<uint8_t> chunk;
  if (!TryResize(&chunk, static_cast<size_t>(chunk_bytes))) throw std::bad_alloc();
  for (int plane = 0; plane < planes; ++plane) {
    for (uint32_t y0 = 0; y0 < layout.height; y0 += chunk_height) {
      const uint32_t rows = std::min(chunk_height, layout.height - y0);
      for (uint32_t x0 = 0; x0 < layout.width; x0 += chunk_width) {
        const uint32_t columns = std::min(chunk_width, layout.width - x0);
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), chunk.data(),
                                        chunk_bytes)
                  : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), chunk.data(),
                                         chunk_bytes);
        if (got < 0 || static_cast<size_t>(got) <
                           chunk_row * (rows - 1) + columns * per_pixel * sample_bytes) {
          return false;
        }
        for (uint32_t r = 0; r < rows; ++r) {
          const uint8_t* src = chunk.data() + chunk_row * r;
          uint8_t* dst = samples->data() +
                         ((static_cast<size_t>(y0 + r) * layout.width + x0) * layout.samples) +
                         plane;
          const size_t count = static_cast<size_t>(columns) * per_pixel;
          for (size_t i = 0; i < count; ++i) {
            const size_t at = layout.planes ? i * layout.samples : i;
            if (sample_bytes == 1) {
              dst[at] = src[i];
            } else {
              uint16_t v;
              std::memcpy(&v, src + 2 * i, 2);
              dst[at] = ScaleToByte(v, 65535);
            }
          }
        }
      }
    }
  }
  return true;
}

// The samples as blue, green, red and, to be composited, straight alpha.
int ToBgr(const Layout& layout, const ReadOptions& options, const std::vector<uint8_t>& samples,
          Bgr8Image* out) {
  const bool pad = layout.alpha && options.alpha == Alpha::kPad;
  const int channels = pad ? 4 : 3;
  const size_t pixels = static_cast<size_t>(layout.width) * layout.height;
  const int colours = layout.gray ? 1 : 3;
  const uint8_t* src = samples.data();
  uint8_t* dst = out->pixels.data();
  for (size_t i = 0; i < pixels; ++i, src += layout.samples, dst += channels) {
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = src[layout.gray ? 0 : c];
      rgb[c] = layout.inverted ? 255 - v : v;
    }
    int alpha = pad ? src[colours] : 255;
    if (pad && layout.associated) {
      // Premultiplied: the colour is there already, only the pad is weighted.
      for (int c = 0; c < 3; ++c) {
        rgb[c] = static_cast<uint8_t>(
            std::min(255, (rgb[c] * 255 + options.pad_rgb[c] * (255 - alpha) + 127) / 255));
      }
      alpha = 255;
    }
    dst[0] = rgb[2];
    dst[1] = rgb[1];
    dst[2] = rgb[0];
    if (pad) dst[3] = static_cast<uint8_t>(alpha);
  }
  return channels;
}

}  // namespace

bool ReadTiff(const Encoded& file, const ReadOptions& options, Bgr8Image* out, ReadInfo* info,
              std::string* error) {
  Source source;
  source.data = file.data;
  source.size = file.size;
  source.path = file.path;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> open(TIFFOpenOptionsAlloc(),
                                                                    TIFFOpenOptionsFree);
  if (!open) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(open.get(), OnError, &source);
  TIFFOpenOptionsSetWarningHandlerExtR(open.get(), OnWarning, &source);
  TIFFOpenOptionsSetMaxSingleMemAlloc(open.get(), LargestBuffer(options.max_pixels));
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(file.path.c_str(), "rm", &source,
                                                           ReadBytes, WriteBytes, Seek, Close, Size,
                                                           Map, Unmap, open.get()));
  const auto damaged = [&](const std::string& fallback) {
    *error = file.path + ": damaged TIFF: " + (source.error.empty() ? fallback : source.error);
    return false;
  };
  if (!tiff) return damaged("unreadable header");
  Layout layout;
  const std::string refused = ReadLayout(tiff.get(), &layout);
  if (!refused.empty()) {
    *error = file.path + ": " + refused;
    return false;
  }
  if (static_cast<int64_t>(layout.width) * layout.height > options.max_pixels) {
    *error = file.path + ": " + TooManyPixels(layout.width, layout.height, options.max_pixels);
    return false;
  }
  const size_t pixels = static_cast<size_t>(layout.width) * layout.height;
  std::vector<uint8_t> samples;
  if (pixels == 0) return damaged("an empty image");
  // The samples, one strip or tile as stored, four bytes a pixel and the
  // upright copy.
  BeforePixels(
      options, static_cast<int>(layout.width), static_cast<int>(layout.height),
      static_cast<int64_t>(file.size + pixels * (layout.samples + 4 + 3)) +
          (TIFFIsTiled(tiff.get()) ? TIFFTileSize64(tiff.get()) : TIFFStripSize64(tiff.get())));
  if (!TryResize(&samples, pixels * layout.samples) || !TryResize(&out->pixels, pixels * 4)) {
    *error = file.path + ": out of memory";
    return false;
  }
  if (!ReadSamples(tiff.get(), layout, LargestBuffer(options.max_pixels), &samples)) {
    return damaged("undecodable image data");
  }
  out->width = static_cast<int>(layout.width);
  out->height = static_cast<int>(layout.height);
  const int channels = ToBgr(layout, options, samples, out);
  out->pixels.resize(pixels * channels);
  if (options.apply_orientation) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    info->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  }
  FinishAlpha(options, channels, out);
  return true;
}

}  // namespace pixelprep::io
