// The photo reader on fixtures written here with libpng and libjpeg: what
// each PNG and JPEG variant decodes to, and what is refused.
#include "image_io.h"

#include <png.h>
#include <stdio.h>
// jpeglib.h wants stdio.h first.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pixel_rules.h"

namespace pixelprep::io {
namespace {

// The process id keeps test processes that run at the same time from writing over each other's
// fixtures. Within one process a name always gives the same path, so a test must read a file
// before it writes the next one under that name.
std::string TempPath(const std::string& name) {
  return testing::TempDir() + "image_io_test_" + std::to_string(getpid()) + "_" + name;
}

// What a fixture PNG holds besides its rows.
struct PngFixture {
  int width = 1;
  int height = 1;
  int bit_depth = 8;
  int color_type = PNG_COLOR_TYPE_RGB;
  std::vector<uint8_t> rows;  // packed as stored, 16-bit big-endian
  std::vector<png_color> palette;
  std::vector<uint8_t> palette_alpha;         // tRNS of a palette image
  const png_color_16* transparent = nullptr;  // tRNS of a gray or RGB image
  double gamma = 0;                           // gAMA when positive
  std::vector<uint8_t> exif;                  // eXIf when not empty
  bool interlaced = false;
};

// Sets every chunk on info first, then writes the header chunks, the rows and the end. The length
// of a row is worked out from rows, so these must hold exactly height rows of equal length, each
// padded to whole bytes.
std::string WritePngFixture(const std::string& name, const PngFixture& f) {
  const std::string path = TempPath(name);
  FILE* file = fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // The header goes in first because libpng checks later chunks, such as the palette's length,
  // against the bit depth and colour type set here.
  png_set_IHDR(png, info, f.width, f.height, f.bit_depth, f.color_type,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) {
    png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
  }
  if (!f.palette_alpha.empty()) {
    png_set_tRNS(png, info, f.palette_alpha.data(), static_cast<int>(f.palette_alpha.size()),
                 nullptr);
  }
  if (f.transparent != nullptr) png_set_tRNS(png, info, nullptr, 0, f.transparent);
  if (f.gamma > 0) png_set_gAMA(png, info, f.gamma);
  if (!f.exif.empty()) {
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(f.exif.size()),
                   const_cast<png_bytep>(f.exif.data()));
  }
  // Writes what info holds that belongs before the image data, so gamma, palette and transparency
  // have to be set by now.
  png_write_info(png, info);
  // For 256 x 256 gray pixels of 16 bits this is 131072 / 256 = 512 bytes; two 4-bit pixels in a
  // single row give 1 / 1 = 1.
  const size_t row_bytes = f.rows.size() / f.height;
  std::vector<png_bytep> rows;
  for (int y = 0; y < f.height; ++y) {
    rows.push_back(const_cast<png_bytep>(f.rows.data()) + row_bytes * y);
  }
  // Taking all the row pointers at once lets libpng make the several passes of an interlaced image
  // itself.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  fclose(file);
  return path;
}

// A failed read is recorded without ending the test, so the caller goes on to compare whatever
// pixels are left in image. Only the bytes are returned, blue first; a test that needs the stored
// size or the orientation passes info.
std::vector<uint8_t> Read(const std::string& path, const ReadOptions& options,
                          ReadInfo* info = nullptr) {
  Bgr8Image image;
  std::string error;
  EXPECT_TRUE(ReadImage(path, options, &image, info, &error)) << error;
  return image.pixels;
}

std::vector<uint8_t> Read(const std::string& path) { return Read(path, ReadOptions()); }

// The pad is given red first while pixels come back blue first: PadOptions(0, 40, 80) shows up in
// the output as 80, 40, 0.
ReadOptions PadOptions(uint8_t r, uint8_t g, uint8_t b) {
  ReadOptions options;
  options.alpha = Alpha::kPad;
  options.pad_rgb[0] = r;
  options.pad_rgb[1] = g;
  options.pad_rgb[2] = b;
  return options;
}

using Bytes = std::vector<uint8_t>;

// round(v * 255 / 65535): v / 257 is never halfway between integers.
uint8_t Scale16(int v) { return static_cast<uint8_t>(std::lround(v / 257.0)); }

// One image holds all 65536 values, one per pixel, so no rounding case is left out. Value 129
// tells rounding from truncation: 129 / 257 = 0.502 gives 1, while its high byte is 0.
TEST(ReadImage, SixteenBitGrayTakesEveryValueToTheNearestLevel) {
  PngFixture f;
  f.width = 256;
  f.height = 256;
  f.bit_depth = 16;
  f.color_type = PNG_COLOR_TYPE_GRAY;
  for (int v = 0; v < 65536; ++v) f.rows.insert(f.rows.end(), {uint8_t(v >> 8), uint8_t(v)});
  const Bytes bgr = Read(WritePngFixture("gray16.png", f));
  ASSERT_EQ(bgr.size(), 3u * 65536);
  for (int v = 0; v < 65536; ++v) {
    ASSERT_EQ(bgr[3 * v], Scale16(v)) << v;
    ASSERT_EQ(bgr[3 * v + 1], Scale16(v)) << v;
    ASSERT_EQ(bgr[3 * v + 2], Scale16(v)) << v;
  }
}

TEST(ReadImage, SixteenBitColourAndAlphaKinds) {
  // One pixel of each kind; samples 0x1234, 0x8080, 0xFFFF, 0x0081 in order.
  const Bytes samples = {0x12, 0x34, 0x80, 0x80, 0xFF, 0xFF, 0x00, 0x81};
  const uint8_t s0 = Scale16(0x1234), s1 = Scale16(0x8080), s2 = Scale16(0xFFFF);
  struct Case {
    int color_type;
    int channels;
    Bytes dropped;  // blue, green, red
  };
  const Case cases[] = {
      {PNG_COLOR_TYPE_GRAY_ALPHA, 2, {s0, s0, s0}},
      {PNG_COLOR_TYPE_RGB, 3, {s2, s1, s0}},
      {PNG_COLOR_TYPE_RGB_ALPHA, 4, {s2, s1, s0}},
  };
  for (const Case& c : cases) {
    PngFixture f;
    f.bit_depth = 16;
    f.color_type = c.color_type;
    // Each kind takes as many leading samples as it has channels, two bytes each. Gray with alpha
    // gets 4 bytes, so 0x8080 is its alpha; RGB with alpha gets all 8, so its alpha is 0x0081.
    f.rows.assign(samples.begin(), samples.begin() + 2 * c.channels);
    const std::string path = WritePngFixture("kind16.png", f);
    EXPECT_EQ(Read(path), c.dropped) << c.color_type;
    if (c.channels % 2 == 0) {  // with alpha: composited at its 8-bit value
      // The pad is black, so only v * alpha is left of the blend. Gray 18 at alpha 128 gives (2304
      // + 127) / 255 = 9; at alpha 1 the colours 255, 128 and 18 give 1, 1 and 0. The 127 makes
      // the integer division round to nearest.
      const int alpha = Scale16(c.channels == 2 ? 0x8080 : 0x0081);
      const Bytes got = Read(path, PadOptions(0, 0, 0));
      Bytes expected;
      for (const uint8_t v : c.dropped) {
        expected.push_back(static_cast<uint8_t>((v * alpha + 127) / 255));
      }
      EXPECT_EQ(got, expected) << c.color_type;
    }
  }
}

// Each 16-bit rule on each colour type. Samples 0x0081, 0x12FF and 0xFFFF
// tell the rules apart: scaled 1, 19, 255; high bytes 0, 18, 255; PIL's gray
// clip 129, 255, 255.
TEST(ReadImage, SixteenBitRulesOnEveryColourType) {
  const Bytes samples = {0x00, 0x81, 0x12, 0xFF, 0xFF, 0xFF};
  static const png_color_16 kTransparent = {0, 0, 0, 0, 0x0081};  // gray 0x0081
  struct Case {
    const char* what;
    int color_type;
    int width;  // pixels in a row of samples
    int channels;
    Bytes scale, high, pil;  // blue, green, red
    const png_color_16* transparent;
    bool interlaced;
  };
  const Case cases[] = {
      {"gray",
       PNG_COLOR_TYPE_GRAY,
       3,
       1,
       {1, 1, 1, 19, 19, 19, 255, 255, 255},
       {0, 0, 0, 18, 18, 18, 255, 255, 255},
       {129, 129, 129, 255, 255, 255, 255, 255, 255},
       nullptr,
       false},
      {"gray, interlaced",
       PNG_COLOR_TYPE_GRAY,
       3,
       1,
       {1, 1, 1, 19, 19, 19, 255, 255, 255},
       {0, 0, 0, 18, 18, 18, 255, 255, 255},
       {129, 129, 129, 255, 255, 255, 255, 255, 255},
       nullptr,
       true},
      // PIL clips only gray without alpha; gray with alpha goes by high bytes.
      {"gray and alpha",
       PNG_COLOR_TYPE_GRAY_ALPHA,
       1,
       2,
       {1, 1, 1},
       {0, 0, 0},
       {0, 0, 0},
       nullptr,
       false},
      {"rgb", PNG_COLOR_TYPE_RGB, 1, 3, {255, 19, 1}, {255, 18, 0}, {255, 18, 0}, nullptr, false},
      {"gray with tRNS",
       PNG_COLOR_TYPE_GRAY,
       3,
       1,
       {1, 1, 1, 19, 19, 19, 255, 255, 255},
       {0, 0, 0, 18, 18, 18, 255, 255, 255},
       {129, 129, 129, 255, 255, 255, 255, 255, 255},
       &kTransparent,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngFixture f;
    f.bit_depth = 16;
    f.color_type = c.color_type;
    f.width = c.width;
    // Three rows spread the pixels over five of the seven Adam7 passes, where one row would reach
    // only three.
    f.height = c.interlaced ? 3 : 1;
    f.transparent = c.transparent;
    f.interlaced = c.interlaced;
    // The part of samples that makes one row: 2 * 1 * 2 = 4 bytes for the gray and alpha pixel,
    // whose alpha is then 0x12FF, and all 6 for the other cases.
    const auto row_end = samples.begin() + 2 * c.width * c.channels;
    for (int y = 0; y < f.height; ++y) f.rows.insert(f.rows.end(), samples.begin(), row_end);
    const std::string path = WritePngFixture("rules16.png", f);
    const std::pair<SixteenBit, const Bytes*> rules[] = {{SixteenBit::kScale, &c.scale},
                                                         {SixteenBit::kHighByte, &c.high},
                                                         {SixteenBit::kPil, &c.pil}};
    for (const auto& [rule, row] : rules) {
      SCOPED_TRACE(static_cast<int>(rule));
      ReadOptions options;
      options.sixteen_bit = rule;
      Bytes expected;
      for (int y = 0; y < f.height; ++y) expected.insert(expected.end(), row->begin(), row->end());
      EXPECT_EQ(Read(path, options), expected);
      if (c.transparent == nullptr) continue;
      // With alpha composited, the transparent first pixel is the pad and
      // the others keep their rule's bytes (the 16-bit alpha the gray clip
      // keeps is brought to a byte by its high one).
      options.alpha = Alpha::kPad;
      options.pad_rgb[0] = 50;
      options.pad_rgb[1] = 60;
      options.pad_rgb[2] = 70;
      // This case has one row, so the rule's row is the whole image. Only the pixel whose 16-bit
      // value equals the transparent gray is replaced.
      expected = *row;
      expected[0] = 70, expected[1] = 60, expected[2] = 50;
      EXPECT_EQ(Read(path, options), expected);
    }
  }
}

// An 8-bit image is the same under every 16-bit rule: PIL's clip is for
// 16-bit gray alone.
TEST(ReadImage, SixteenBitRulesLeaveEightBitImagesAlone) {
  PngFixture f;
  f.width = 2;
  f.color_type = PNG_COLOR_TYPE_GRAY;
  f.rows = {5, 200};
  const std::string path = WritePngFixture("gray8.png", f);
  for (const SixteenBit rule : {SixteenBit::kScale, SixteenBit::kHighByte, SixteenBit::kPil}) {
    ReadOptions options;
    options.sixteen_bit = rule;
    EXPECT_EQ(Read(path, options), (Bytes{5, 5, 5, 200, 200, 200})) << static_cast<int>(rule);
  }
}

TEST(ReadImage, GivesStoredSamplesWhateverTheGammaChunkSays) {
  for (const double gamma : {1.0, 0.45455, 2.2}) {
    // Mid-range values are used because a gamma conversion leaves 0 and 255 where they are and
    // would go unnoticed there.
    PngFixture f;
    f.gamma = gamma;
    f.rows = {100, 150, 200};
    EXPECT_EQ(Read(WritePngFixture("gamma.png", f)), (Bytes{200, 150, 100})) << gamma;
  }
}

TEST(ReadImage, AlphaIsDroppedOrCompositedOntoThePad) {
  // The same colour at alpha 0, 128 and 255. Dropping alpha must give that colour three times,
  // even where it was fully transparent. On the pad, blue at alpha 128 is (50 * 128 + 114 * 127 +
  // 127) / 255 = 82.
  PngFixture f;
  f.width = 3;
  f.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
  f.rows = {200, 100, 50, 0, 200, 100, 50, 128, 200, 100, 50, 255};
  const std::string path = WritePngFixture("rgba.png", f);
  EXPECT_EQ(Read(path), (Bytes{50, 100, 200, 50, 100, 200, 50, 100, 200}));
  // Pad 114, 114, 114: (c * a + 114 * (255 - a) + 127) / 255.
  EXPECT_EQ(Read(path, PadOptions(114, 114, 114)),
            (Bytes{114, 114, 114, 82, 107, 157, 50, 100, 200}));
  // Interlaced rows go through the same transforms.
  f.interlaced = true;
  EXPECT_EQ(Read(WritePngFixture("rgba_interlaced.png", f), PadOptions(114, 114, 114)),
            (Bytes{114, 114, 114, 82, 107, 157, 50, 100, 200}));
}

TEST(ReadImage, PaletteAndSingleColourTransparency) {
  // The pixels use a fully transparent, a half transparent and an opaque entry. On the pad 0, 40,
  // 80 the middle one's blue is (30 * 128 + 80 * 127 + 127) / 255 = 55 and its red (10 * 128 +
  // 127) / 255 = 5.
  PngFixture palette;
  palette.width = 3;
  palette.bit_depth = 8;
  palette.color_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{200, 100, 50}, {10, 20, 30}, {0, 255, 0}};
  palette.palette_alpha = {0, 128};  // entry 2 is opaque
  palette.rows = {0, 1, 2};
  const std::string palette_path = WritePngFixture("palette.png", palette);
  EXPECT_EQ(Read(palette_path), (Bytes{50, 100, 200, 30, 20, 10, 0, 255, 0}));
  // (10 * 128 + 40 * 127 + 127) / 255 = 25 and so on.
  EXPECT_EQ(Read(palette_path, PadOptions(0, 40, 80)), (Bytes{80, 40, 0, 55, 30, 5, 0, 255, 0}));

  PngFixture gray;
  gray.width = 2;
  gray.bit_depth = 4;
  gray.color_type = PNG_COLOR_TYPE_GRAY;
  // The transparent gray is given at the image's own depth, as 3 and not as the 51 it becomes when
  // 4 bits are widened to 8.
  const png_color_16 transparent = {0, 0, 0, 0, 3};
  gray.transparent = &transparent;
  gray.rows = {0x3F};  // 3 (transparent) and 15, scaled by 17
  const std::string gray_path = WritePngFixture("gray4.png", gray);
  EXPECT_EQ(Read(gray_path), (Bytes{51, 51, 51, 255, 255, 255}));
  EXPECT_EQ(Read(gray_path, PadOptions(9, 8, 7)), (Bytes{7, 8, 9, 255, 255, 255}));
}

// A TIFF block holding only the orientation tag, in either byte order.
Bytes TiffOrientation(int orientation, bool big_endian) {
  const auto u16 = [&](int v) {
    return big_endian ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
  };
  Bytes tiff = big_endian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
  // One directory entry: tag 0x0112 of type 3, a 16-bit number, count 1. The value takes the first
  // two bytes of a four-byte field in either byte order, so the filling comes after it. The last
  // four zeros say that no further directory follows.
  for (const Bytes& part :
       {u16(1), u16(0x0112), u16(3), big_endian ? Bytes{0, 0, 0, 1} : Bytes{1, 0, 0, 0},
        u16(orientation), u16(0), Bytes{0, 0, 0, 0}}) {
    tiff.insert(tiff.end(), part.begin(), part.end());
  }
  return tiff;
}

TEST(ReadImage, PngExifOrientationTurnsTheImageUpright) {
  // Each gray value names its stored position, which makes the eight orders recognisable.
  // Orientations 5 to 8 swap the sides, so those results are three rows of two pixels.
  PngFixture f;
  f.width = 3;
  f.height = 2;
  f.color_type = PNG_COLOR_TYPE_GRAY;
  f.rows = {0, 1, 2, 3, 4, 5};
  // The upright order of the six pixels (see ApplyOrientation).
  const std::vector<Bytes> upright = {{0, 1, 2, 3, 4, 5}, {2, 1, 0, 5, 4, 3}, {5, 4, 3, 2, 1, 0},
                                      {3, 4, 5, 0, 1, 2}, {0, 3, 1, 4, 2, 5}, {3, 0, 4, 1, 5, 2},
                                      {5, 2, 4, 1, 3, 0}, {2, 5, 1, 4, 0, 3}};
  for (const bool big_endian : {false, true}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      f.exif = TiffOrientation(orientation, big_endian);
      const std::string path = WritePngFixture("exif.png", f);
      ReadInfo info;
      const Bytes bgr = Read(path, ReadOptions(), &info);
      Bytes gray;
      for (size_t i = 0; i < bgr.size(); i += 3) gray.push_back(bgr[i]);
      EXPECT_EQ(gray, upright[orientation - 1]) << orientation;
      EXPECT_EQ(info.orientation, orientation);
      EXPECT_EQ(info.stored_width, 3);
      EXPECT_EQ(info.stored_height, 2);
      ReadOptions stored;
      // With turning switched off the pixels keep the stored order, 3 * 2 * 3 = 18 bytes, and the
      // orientation is reported as 1. info still holds the tag's value from the read before, so
      // the reader has to overwrite it.
      stored.apply_orientation = false;
      const Bytes kept = Read(path, stored, &info);
      EXPECT_EQ(kept.size(), 18u);
      EXPECT_EQ(kept[3], 1);
      EXPECT_EQ(info.orientation, 1);
    }
  }
}

// A JPEG through libjpeg of samples (width x height pixels of the input
// colour space's components); configure sets what differs from the
// defaults.
std::string WriteJpeg(const std::string& name, int width, int height, J_COLOR_SPACE space,
                      int components, const Bytes& samples,
                      const std::function<void(jpeg_compress_struct*)>& configure) {
  const std::string path = TempPath(name);
  FILE* file = fopen(path.c_str(), "wb");
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  // Set before the struct is created, since creating it can already report errors. The standard
  // handler prints the message and exits the process on a fatal error, so no call below checks a
  // result.
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = width;
  jpeg.image_height = height;
  jpeg.input_components = components;
  jpeg.in_color_space = space;
  // Picks the file's colour space from in_color_space and resets the other parameters. So
  // configure runs after it, and before compression starts, when the parameters are fixed.
  jpeg_set_defaults(&jpeg);
  configure(&jpeg);
  jpeg_start_compress(&jpeg, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data()) + width * components * y;
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  fclose(file);
  return path;
}

// A 16 x 16 four-channel JPEG through libjpeg: CMYK, or YCCK when ycck.
std::string WriteCmykJpeg(const std::string& name, const Bytes& cmyk, bool ycck, bool adobe) {
  return WriteJpeg(name, 16, 16, JCS_CMYK, 4, cmyk, [&](jpeg_compress_struct* jpeg) {
    // Choosing the colour space also sets the Adobe marker flag, so the flag has to be set after
    // it for adobe = false to take effect.
    jpeg_set_colorspace(jpeg, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg->write_Adobe_marker = adobe;
    jpeg_set_quality(jpeg, 90, TRUE);
  });
}

// libjpeg's own CMYK samples for a file.
Bytes DecodeCmyk(const std::string& path) {
  // The test computes its expected colours from these decoded samples, not from the ones it
  // encoded, so JPEG's loss is on both sides and only the step from CMYK to RGB is compared.
  FILE* file = fopen(path.c_str(), "rb");
  jpeg_decompress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&jpeg);
  jpeg_stdio_src(&jpeg, file);
  jpeg_read_header(&jpeg, TRUE);
  // Reading the header sets a default output colour space, so the choice is made after it and
  // before decompression starts. For a YCCK file libjpeg then converts to CMYK.
  jpeg.out_color_space = JCS_CMYK;
  jpeg_start_decompress(&jpeg);
  Bytes cmyk(jpeg.output_width * jpeg.output_height * 4);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = cmyk.data() + jpeg.output_width * 4 * jpeg.output_scanline;
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  fclose(file);
  return cmyk;
}

TEST(ReadImage, CmykAndYcckJpegsBecomeRgb) {
  Bytes cmyk;
  for (int i = 0; i < 256; ++i) {
    cmyk.insert(cmyk.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), uint8_t(128 + i / 2)});
  }
  for (const bool ycck : {false, true}) {
    for (const bool adobe : {true, false}) {
      if (ycck && !adobe) continue;  // YCCK is told by the Adobe marker
      const std::string path = WriteCmykJpeg("cmyk.jpg", cmyk, ycck, adobe);
      const Bytes decoded = DecodeCmyk(path);
      Bytes expected;
      for (size_t i = 0; i < decoded.size(); i += 4) {
        // Adobe's files store 255 - ink; the others store the ink.
        const auto ink = [&](int k) { return adobe ? decoded[i + k] : 255 - decoded[i + k]; };
        // What the lambda returns is 255 where there is no ink, for both kinds of file. Blue comes
        // from yellow (2), green from magenta (1) and red from cyan (0), each dimmed by black (3):
        // 200 with black 128 gives 200 * 128 / 255 = 100.
        for (const int k : {2, 1, 0}) {
          expected.push_back(static_cast<uint8_t>(std::lround(ink(k) * ink(3) / 255.0)));
        }
      }
      EXPECT_EQ(Read(path), expected) << (ycck ? "YCCK" : "CMYK") << adobe;
    }
  }
}

std::string WriteBytes(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete when the path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Rocket() {
  std::ifstream in(PIXELPREP_PHOTO_DIR "/rocket.jpg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadImage, CorruptJpegDataIsDamageKeptOnlyWhenAllowed) {
  const std::string rocket = Rocket();
  ASSERT_GT(rocket.size(), 20000u);
  const std::string path = WriteBytes("cut.jpg", rocket.substr(0, 20000));
  Bgr8Image image;
  ReadInfo info;
  std::string error;
  EXPECT_FALSE(ReadImage(path, ReadOptions(), &image, &info, &error));
  EXPECT_EQ(error, path + ": damaged JPEG: Premature end of JPEG file");
  EXPECT_TRUE(info.damaged);
  ReadOptions allow;
  allow.allow_damaged = true;
  // The same damage is now reported beside a true result; info.damage holds the bare message,
  // without the path and prefix of error.
  ASSERT_TRUE(ReadImage(path, allow, &image, &info, &error)) << error;
  EXPECT_TRUE(info.damaged);
  EXPECT_EQ(info.damage, "Premature end of JPEG file");
  EXPECT_EQ(image.width, 640);
  // The whole file reads clean.
  ASSERT_TRUE(ReadImage(WriteBytes("whole.jpg", rocket), ReadOptions(), &image, &info, &error))
      << error;
  // info is still the one marked damaged by the read before, so this also shows that a clean read
  // resets it.
  EXPECT_FALSE(info.damaged);
}

// The JPEG's first frame header patched to width x height.
std::string PatchFrame(std::string jpeg, int width, int height) {
  // Starts after the two-byte start marker and steps from segment to segment. The bound keeps the
  // last byte patched, i + 8, inside the string.
  for (size_t i = 2; i + 9 < jpeg.size();) {
    const auto marker = static_cast<uint8_t>(jpeg[i + 1]);
    // Baseline, extended and progressive frame headers. Behind the marker come two bytes of length
    // and one of precision, which puts the height at i + 5 and the width at i + 7, high byte
    // first: 20000 is 0x4E20, stored as 0x4E, 0x20.
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = char(height >> 8);
      jpeg[i + 6] = char(height);
      jpeg[i + 7] = char(width >> 8);
      jpeg[i + 8] = char(width);
      return jpeg;
    }
    // A segment's length counts its own two bytes but not the marker, so a length of 16 moves i by
    // 18. Without the casts, a byte above 127 would be negative where char is signed and spoil the
    // sum.
    i += 2 + (uint8_t(jpeg[i + 2]) << 8 | uint8_t(jpeg[i + 3]));
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(ReadImage, RefusesMorePixelsThanTheLimitFromTheHeader) {
  PngFixture f;
  f.width = 30;
  f.height = 20;
  f.rows.assign(30 * 20 * 3, 9);
  const std::string png = WritePngFixture("limit.png", f);
  const std::string jpeg = WriteBytes("limit.jpg", Rocket());
  const std::string big_jpeg = WriteBytes("big.jpg", PatchFrame(Rocket(), 20000, 20000));
  struct Case {
    std::string path;
    int64_t limit;
    const char* reason;  // null when accepted
  };
  // The limit itself is allowed: 30 * 20 = 600 pixels pass with a limit of 600 and fail with 599,
  // and 640 * 427 = 273280 does likewise for the JPEG. The patched photo claims 400000000.
  const Case cases[] = {
      {png, 600, nullptr},
      {png, 599, "30x20 is more pixels than the limit of 599"},
      {jpeg, 640 * 427, nullptr},
      {jpeg, 640 * 427 - 1, "640x427 is more pixels than the limit of 273279"},
      {big_jpeg, kDefaultMaxPixels, "20000x20000 is more pixels than the limit of 268435456"},
  };
  for (const Case& c : cases) {
    ReadOptions options;
    options.max_pixels = c.limit;
    Bgr8Image image;
    std::string error;
    const bool read = ReadImage(c.path, options, &image, nullptr, &error);
    EXPECT_EQ(read, c.reason == nullptr) << c.path << " " << c.limit << " " << error;
    if (c.reason != nullptr) {
      EXPECT_EQ(error, c.path + ": " + c.reason);
      EXPECT_TRUE(image.pixels.empty());
    }
  }
}

// A 64 x 64 gray progressive JPEG of the given number of scans, through
// libjpeg: the DC scan, then a first and a refining scan of each AC
// coefficient alone, as far as the count goes.
std::string WriteProgressiveJpeg(const std::string& name, int scans) {
  // The DC scan comes first, then for each k one scan that leaves out the lowest bit (0, 1) and
  // one that adds it (1, 0). The full script has 1 + 2 * 63 = 127 entries, so scans may be 1 to
  // 127.
  std::vector<jpeg_scan_info> script(1, jpeg_scan_info{1, {0}, 0, 0, 0, 0});
  for (int k = 1; k < 64; ++k) {
    script.push_back(jpeg_scan_info{1, {0}, k, k, 0, 1});
    script.push_back(jpeg_scan_info{1, {0}, k, k, 1, 0});
  }
  script.resize(scans);
  Bytes gray(64 * 64);
  for (size_t i = 0; i < gray.size(); ++i) gray[i] = static_cast<uint8_t>(i * 7);
  return WriteJpeg(name, 64, 64, JCS_GRAYSCALE, 1, gray, [&](jpeg_compress_struct* jpeg) {
    // libjpeg gets only a pointer to the script, which stays valid because script outlives the
    // WriteJpeg call.
    jpeg->scan_info = script.data();
    jpeg->num_scans = scans;
  });
}

// Every scan is a pass over the image however few bytes it holds: the
// decoding work is bounded by refusing files of more scans than any encoder
// writes, damage allowed or not.
TEST(ReadImage, RefusesJpegsOfMoreScansThanTheLimit) {
  for (const bool allow_damaged : {false, true}) {
    ReadOptions options;
    options.allow_damaged = allow_damaged;
    // The limit itself, one past it, and the longest script the fixture can write.
    for (const int scans : {100, 101, 127}) {
      const std::string path = WriteProgressiveJpeg("scans.jpg", scans);
      Bgr8Image image;
      std::string error;
      const bool read = ReadImage(path, options, &image, nullptr, &error);
      EXPECT_EQ(read, scans <= 100) << scans << " " << error;
      if (scans > 100) {
        EXPECT_EQ(error, path +
                             ": unsupported JPEG: more than 100 scans, "
                             "too much decoding work");
      } else {
        EXPECT_EQ(image.width, 64);
      }
    }
  }
}

}  // namespace
}  // namespace pixelprep::io
