// PixelprepSourceToBgr against the reader's rules, pixel by pixel, and
// PixelprepTensorBatch against one PixelprepTensor per image at every
// thread count, its failures reported by the lowest index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pixel_rules.h"
#include "pixelprep/pipeline.h"

namespace {

// Checks the conversion of one to four channel images to packed BGR, and the batch call that turns
// many such images into tensors. Samples makes repeatable bytes and Source wraps them in a C
// record that borrows them, so the bytes must outlive the record. The conversion is compared with
// pixels worked out in the test, and the batch with one conversion and one tensor call per image.
// Outputs are mostly filled with 0xa5 beforehand, so that a slot left unwritten can be recognised.
std::vector<uint8_t> Samples(size_t count, int seed) {
  std::vector<uint8_t> samples(count);
  // Neighbouring samples differ by 31, so mixed-up channels show. With seed 3 the bytes begin 21,
  // 52, 83.
  for (size_t i = 0; i < count; ++i) samples[i] = static_cast<uint8_t>((i * 31 + seed * 7) % 256);
  return samples;
}

// Keeps a pointer into the vector, which must not be resized or destroyed while the record is in
// use. The two switches are passed on unchecked, so a test can give a bad one such as 2. The pad
// colour is in RGB order.
PixelprepSourceImage Source(std::vector<uint8_t>* samples, int width, int height, int channels,
                            int rgb, int alpha_pad) {
  return PixelprepSourceImage{
      ImageBuffer{width, height, channels, samples->data()}, rgb, alpha_pad, {10, 120, 250}};
}

TEST(SourceToBgr, EachChannelCountAsTheReaderGivesIt) {
  // 300 pixels: more than one of the conversion's chunks.
  const int width = 20, height = 15;
  const size_t pixels = width * height;
  // The pad colour that Source gives as 10, 120, 250, reversed into the BGR order of the output.
  const uint8_t pad_bgr[3] = {250, 120, 10};
  for (int channels = 1; channels <= 4; ++channels) {
    for (int rgb = 0; rgb <= 1; ++rgb) {
      for (int alpha_pad = 0; alpha_pad <= 1; ++alpha_pad) {
        SCOPED_TRACE(std::to_string(channels) + " channels, rgb " + std::to_string(rgb) +
                     ", alpha_pad " + std::to_string(alpha_pad));
        std::vector<uint8_t> src = Samples(pixels * channels, channels);
        const PixelprepSourceImage source = Source(&src, width, height, channels, rgb, alpha_pad);
        std::vector<uint8_t> got(pixels * 3, 0xa5);
        char error[128];
        ASSERT_EQ(PixelprepSourceToBgr(&source, got.data(), got.size(), error, sizeof error), 0)
            << error;
        for (size_t i = 0; i < pixels; ++i) {
          const uint8_t* s = &src[i * channels];
          // The reader's order: gray to three channels, then alpha.
          uint8_t bgra[4] = {s[0], s[0], s[0], 255};
          if (channels >= 3) {
            // Blue is the third sample of an RGB source and the first of a BGR one; green stays in
            // the middle.
            bgra[0] = s[rgb ? 2 : 0], bgra[1] = s[1], bgra[2] = s[rgb ? 0 : 2];
          }
          // Alpha is the last sample of gray with alpha and of colour with alpha. Other sources
          // keep 255, fully opaque.
          if (channels == 2 || channels == 4) bgra[3] = s[channels - 1];
          uint8_t want[3] = {bgra[0], bgra[1], bgra[2]};
          // The blend comes from the reader's own function, so this checks agreement with the
          // reader and not the blend's arithmetic. Without alpha_pad the alpha is dropped and the
          // colours stay as stored.
          if (alpha_pad) pixelprep::io::CompositeOntoPad(bgra, want, 1, pad_bgr);
          ASSERT_EQ(0, std::memcmp(want, &got[i * 3], 3)) << "pixel " << i;
        }
      }
    }
  }
}

TEST(SourceToBgr, RefusesUnfitSourcesAndBuffersWithoutWriting) {
  // 100 bytes cover the largest shape below, 4x4 with 5 channels, which is 80.
  std::vector<uint8_t> src = Samples(4 * 5 * 5, 1);
  struct Refused {
    const char* reason;
    PixelprepSourceImage source;
    size_t bytes;
  };
  // A 4x4 BGR output takes 48 bytes, so 47 in the last case is short by a single byte. Each of the
  // other cases has room enough and one fault in its source.
  const Refused cases[] = {
      {"the image must have 1 to 4 channels, got 5", Source(&src, 4, 4, 5, 0, 0), 48},
      {"the image has no pixels", Source(&src, 0, 4, 3, 0, 0), 48},
      {"a switch is neither 0 nor 1", Source(&src, 4, 4, 3, 2, 0), 48},
      {"the output is smaller than the image", Source(&src, 4, 4, 3, 1, 0), 47},
  };
  for (const Refused& test : cases) {
    SCOPED_TRACE(test.reason);
    std::vector<uint8_t> out(48, 0xa5);
    char error[128];
    EXPECT_EQ(PixelprepSourceToBgr(&test.source, out.data(), test.bytes, error, sizeof error), 1);
    EXPECT_STREQ(error, test.reason);
    EXPECT_EQ(out, std::vector<uint8_t>(48, 0xa5));
  }
}

// Images together with the bytes they point into. Moving a Batch keeps the pointers good because
// the inner buffers move along, but a copy's sources would still point into the original's
// samples.
struct Batch {
  std::vector<std::vector<uint8_t>> samples;
  std::vector<PixelprepSourceImage> sources;
};

// Mixed sizes, channel counts and orders.
Batch MixedBatch() {
  // Width, height and channels of each image.
  const int shapes[][3] = {{61, 37, 3}, {5, 90, 4},  {1, 1, 1},   {120, 33, 2}, {48, 48, 3},
                           {17, 9, 4},  {33, 70, 3}, {2, 200, 1}, {64, 3, 3}};
  Batch batch;
  // With room set aside, the outer vector does not reallocate while earlier sources already point
  // into its images.
  batch.samples.reserve(std::size(shapes));
  for (size_t i = 0; i < std::size(shapes); ++i) {
    const auto& s = shapes[i];
    batch.samples.push_back(Samples(static_cast<size_t>(s[0]) * s[1] * s[2], int(i)));
    // The two switches run through all four combinations every four images: image 1 has rgb alone,
    // image 2 alpha_pad alone, image 3 both.
    batch.sources.push_back(
        Source(&batch.samples.back(), s[0], s[1], s[2], int(i % 2), int(i / 2 % 2)));
  }
  return batch;
}

TEST(TensorBatch, EachItemIsOneTensorCallAtEveryThreadCount) {
  const Batch batch = MixedBatch();
  PixelprepTensorOptions options = PixelprepDefaultTensorOptions();
  options.width = 40;
  options.height = 24;
  options.dtype = PixelprepFloat16;
  // Three channels of 40x24 two-byte samples make 5760 bytes an item, and items lie one after
  // another in the output.
  const size_t item = 3 * 40 * 24 * 2, count = batch.sources.size();
  std::vector<uint8_t> want(item * count);
  std::vector<PixelprepPlacement> want_placements(count);
  char error[256];
  for (size_t i = 0; i < count; ++i) {
    const PixelprepSourceImage& s = batch.sources[i];
    std::vector<uint8_t> bgr(static_cast<size_t>(s.image.width) * s.image.height * 3);
    ASSERT_EQ(PixelprepSourceToBgr(&s, bgr.data(), bgr.size(), error, sizeof error), 0) << error;
    const ImageBuffer image{s.image.width, s.image.height, 3, bgr.data()};
    ASSERT_EQ(PixelprepTensor(&image, &options, &want_placements[i], &want[i * item], item, error,
                              sizeof error),
              0)
        << error;
  }
  // 16 is more threads than the nine images.
  for (const int jobs : {1, 2, 3, 16}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    std::vector<uint8_t> got(item * count, 0xa5);
    std::vector<PixelprepPlacement> placements(count);
    // Neither zero nor the count, so the check below proves that the call wrote it. On success it
    // holds the number of images.
    size_t failed = 99;
    ASSERT_EQ(PixelprepTensorBatch(batch.sources.data(), count, &options, jobs, placements.data(),
                                   got.data(), item, &failed, error, sizeof error),
              0)
        << error;
    EXPECT_EQ(failed, count);
    EXPECT_EQ(got, want);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(0, std::memcmp(&placements[i], &want_placements[i], sizeof placements[i]));
    }
  }
}

TEST(TensorBatch, ReportsTheLowestFailureAndWritesTheOthers) {
  Batch batch = MixedBatch();
  // Two images are broken with different channel counts, so the message tells which one was
  // reported. Image 3 must win even if another thread reaches image 6 first.
  batch.sources[6].image.channels = 0;
  batch.sources[3].image.channels = 7;
  PixelprepTensorOptions options = PixelprepDefaultTensorOptions();
  options.width = options.height = 8;
  options.dtype = PixelprepUint8;
  const size_t item = 8 * 8 * 3, count = batch.sources.size();
  for (const int jobs : {1, 4}) {
    std::vector<uint8_t> got(item * count, 0xa5);
    size_t failed = 0;
    char error[256];
    ASSERT_EQ(PixelprepTensorBatch(batch.sources.data(), count, &options, jobs, nullptr, got.data(),
                                   item, &failed, error, sizeof error),
              1);
    EXPECT_EQ(failed, 3u);
    EXPECT_STREQ(error, "the image must have 1 to 4 channels, got 7");
    EXPECT_NE(got[0], 0xa5);  // item 0 written: a pad or image byte, not the marker run
    // The failed image's slot, bytes 576 to 767, keeps its marker throughout.
    EXPECT_EQ(std::vector<uint8_t>(got.begin() + 3 * item, got.begin() + 4 * item),
              std::vector<uint8_t>(item, 0xa5));
  }
  // An image of the batch fitted beyond the pixel limit fails alone.
  options.fit = PixelprepFitCrop;
  // Covering an 8x8 canvas scales the strip by 4, to 6400 pixels, one more than this limit.
  options.max_pixels = 8 * 800 - 1;  // the 2x200 gray strip (item 7) is fitted to 8x800
  std::vector<uint8_t> got(item * count, 0xa5);
  {
    size_t failed = 0;
    char error[256];
    // The call starts at image 7, so the failure index counts from there and is 0.
    EXPECT_EQ(PixelprepTensorBatch(batch.sources.data() + 7, 2, &options, 2, nullptr, got.data(),
                                   item, &failed, error, sizeof error),
              1);
    EXPECT_EQ(failed, 0u);
    EXPECT_STREQ(error, "fitted to 8x800 before the crop, more pixels than the limit of 6399");
    EXPECT_NE(got[item], 0xa5);  // the 64x3 image after it is written
  }
  // Restored so that the calls below can fail just for the fault each one is given.
  options.fit = PixelprepFitLetterbox;
  options.max_pixels = PIXELPREP_DEFAULT_MAX_PIXELS;
  // Faults of the call itself: count as the index.
  const char* reasons[] = {"jobs must be 1 or more, got 0",
                           "the tensor buffer is smaller than the tensor"};
  std::vector<uint8_t> room(item * count);
  size_t failed = 0;
  char error[256];
  EXPECT_EQ(PixelprepTensorBatch(batch.sources.data(), 1, &options, 0, nullptr, room.data(), item,
                                 &failed, error, sizeof error),
            1);
  // No image is to blame for a bad job count, so the index is the number of images passed, 1.
  EXPECT_EQ(failed, 1u);
  EXPECT_STREQ(error, reasons[0]);
  EXPECT_EQ(PixelprepTensorBatch(batch.sources.data(), 1, &options, 1, nullptr, room.data(),
                                 item - 1, &failed, error, sizeof error),
            1);
  // Here the index is 0 and not the count: a buffer too small is reported against the first image.
  EXPECT_EQ(failed, 0u);
  EXPECT_STREQ(error, reasons[1]);
}

}  // namespace
