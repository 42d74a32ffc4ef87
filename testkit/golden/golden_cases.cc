/*
 * Builds the named list of golden cases, pairing for each case a closure over the reference model
 * with one or more closures over the library that make the same call. The Add functions append to
 * one vector in the order GoldenCases calls them, and the extraction work runs only when a
 * producer is invoked. A producer allocates its own output, makes the call and packs the status
 * and the written values into one byte string, so equal results mean equal bytes. Source images
 * are shared through pointers to const, while the statistics closures hold a bare pointer into the
 * caller's photo. LoadPhotos therefore comes first, and the photos must stay in place until the
 * last producer has run.
 */
#include "golden/golden_cases.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <utility>

#include "pixelprep.h"
#include "reference/extract_model.h"
#include "reference/region_model.h"
#include "reference/resize_model.h"
#include "reference/stats_model.h"
#include "support/call_output.h"

namespace pixelprep::golden {
namespace {

using test::StatusAndBytes;

// An image with its own pixel memory.
struct OwnedImage {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  // The view borrows the vector's memory, so it holds only while this image lives and its pixels
  // are not resized.
  ImageBuffer Buffer() { return {width, height, channels, pixels.data()}; }
  // ImageBuffer has a mutable data pointer, hence the cast. The callers here pass this view only
  // as a source or to a model that copies it; writing through it would change an image that other
  // producers share.
  ImageBuffer Buffer() const {
    return {width, height, channels, const_cast<uint8_t*>(pixels.data())};
  }
};

// The photo with channels bytes per pixel: byte k is photo byte k % 3, the
// copies beyond the first three bit-flipped so that no two channels agree.
OwnedImage WithChannels(const test::Photo& photo, int channels) {
  OwnedImage image{photo.width, photo.height, channels, {}};
  // Widened before multiplying, so that the product is formed in size_t and not in int.
  const size_t pixels = static_cast<size_t>(photo.width) * photo.height;
  image.pixels.resize(pixels * channels);
  for (size_t p = 0; p < pixels; ++p) {
    for (int k = 0; k < channels; ++k) {
      // With five channels, k = 4 reads photo byte 4 % 3 = 1 and flips it with 4 / 3 * 0x5A =
      // 0x5A, so a green of 0x10 is stored as 0x4A. For k below 3 the mask is 0 and the photo byte
      // passes unchanged.
      image.pixels[p * channels + k] =
          static_cast<uint8_t>(photo.pixels[p * 3 + k % 3] ^ (k / 3 * 0x5A));
    }
  }
  return image;
}

// The vector starts as zeros. A byte that a call leaves unwritten thus has a fixed value in the
// output instead of varying from run to run.
OwnedImage Blank(int width, int height, int channels) {
  return {width, height, channels,
          std::vector<uint8_t>(static_cast<size_t>(width) * height * channels)};
}

void AddFillCases(std::vector<GoldenCase>* cases) {
  struct Size {
    int width, height, channels;
  };
  for (const Size s : {Size{640, 640, 3}, Size{97, 33, 1}, Size{50, 20, 4}, Size{13, 7, 5}}) {
    // One value per channel, so five entries serve the widest size above; a size with more
    // channels needs a longer array. Capturing the array by value copies its elements, which lets
    // the closures outlive this loop pass.
    const uint8_t value[5] = {114, 115, 116, 0, 255};
    std::ostringstream name;
    name << "fill/" << s.width << "x" << s.height << "x" << s.channels;
    cases->push_back({name.str(),
                      [s, value] {
                        // The model returns bytes but no status, so success is filled in by hand.
                        // The library side packs the status it really got, and a failing call then
                        // differs in the leading bytes even if its pixels agree.
                        const std::vector<uint8_t> out =
                            reference::ModelFill(s.width, s.height, s.channels, value);
                        return StatusAndBytes(PIXELPREP_OK, out.data(), out.size());
                      },
                      {[s, value] {
                        OwnedImage canvas = Blank(s.width, s.height, s.channels);
                        ImageBuffer buffer = canvas.Buffer();
                        const int status = FillWithPadValue(&buffer, value);
                        return StatusAndBytes(status, canvas.pixels.data(), canvas.pixels.size());
                      }}});
  }
}

void AddStatisticsCases(const char* photo_name, const test::Photo& photo,
                        std::vector<GoldenCase>* cases) {
  const std::string prefix = std::string("stats/") + photo_name;
  // The [=] closures below copy this pointer and not the pixels behind it, which is why the photo
  // must outlive the cases.
  const unsigned char* data = photo.pixels.data();
  const int count = photo.width * photo.height;
  cases->push_back({prefix + "/mean",
                    [=] {
                      const reference::Means m = reference::ModelMean(data, count);
                      const float r[4] = {m.r, m.g, m.b, m.gray};
                      // The size counts floats, not bytes. Both producers put in the same fixed
                      // status here, so only the four values can make them differ.
                      return StatusAndBytes(PIXELPREP_OK, r, 4);
                    },
                    {[=] {
                      float r[4];
                      CalcMean(data, count, r[0], r[1], r[2], r[3]);
                      return StatusAndBytes(PIXELPREP_OK, r, 4);
                    }}});
  // Around the image's own means, and around foreign ones, as extraction
  // passes them when it subtracts no mean.
  const reference::Means own = reference::ModelMean(data, count);
  const std::pair<const char*, reference::Means> centres[] = {
      {"/std_own_means", own}, {"/std_given_means", {123.675f, 116.28f, 103.53f, 117.0f}}};
  for (const auto& centre : centres) {
    // A copy, because the closures run after the centres array is gone.
    const reference::Means m = centre.second;
    cases->push_back({prefix + centre.first,
                      [=] {
                        const reference::Deviations d =
                            reference::ModelStd(data, count, m.r, m.g, m.b, m.gray);
                        const float r[4] = {d.r, d.g, d.b, d.gray};
                        return StatusAndBytes(PIXELPREP_OK, r, 4);
                      },
                      {[=] {
                        float r[4];
                        CalcStd(data, count, m.r, m.g, m.b, m.gray, r[0], r[1], r[2], r[3]);
                        return StatusAndBytes(PIXELPREP_OK, r, 4);
                      }}});
  }
  cases->push_back({prefix + "/minmax",
                    [=] {
                      const reference::Extremes e = reference::ModelMinMax(data, count);
                      // The order must match the argument order of CalcMinMax below: minimum
                      // before maximum, for red, green, blue and then the overall pair. Swapping
                      // two entries on one side would make equal results look different.
                      const float r[8] = {e.min_r, e.max_r, e.min_g,   e.max_g,
                                          e.min_b, e.max_b, e.min_all, e.max_all};
                      return StatusAndBytes(PIXELPREP_OK, r, 8);
                    },
                    {[=] {
                      float r[8];
                      CalcMinMax(data, count, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
                      return StatusAndBytes(PIXELPREP_OK, r, 8);
                    }}});
}

void AddRegionCases(const test::Photo& coffee, const test::Photo& chelsea,
                    std::vector<GoldenCase>* cases) {
  struct Crop {
    int channels;
    ImageRect rect;
  };
  // A rectangle inside, one on the right and bottom edges, the whole image.
  const int w = coffee.width, h = coffee.height;
  // The edge crop starts at w - 37 and is 37 wide, so its right end is exactly w, the last
  // position allowed; the same holds for its bottom. The one-channel crop has odd offsets and
  // sizes, and the four-channel one takes full-width rows but skips the first. The fixed
  // rectangles need a photo of at least 324 by 210 pixels.
  for (const Crop c :
       {Crop{3, {100, 50, 224, 160}}, Crop{3, {w - 37, h - 21, 37, 21}}, Crop{3, {0, 0, w, h}},
        Crop{1, {31, 7, 101, 99}}, Crop{4, {0, 1, w, h - 1}}}) {
    std::ostringstream name;
    name << "crop/coffee/c" << c.channels << "/" << c.rect.x << "," << c.rect.y << ","
         << c.rect.width << "x" << c.rect.height;
    // Both producers share this one image, and copying a std::function copies the pointer rather
    // than the pixels.
    auto large = std::make_shared<const OwnedImage>(WithChannels(coffee, c.channels));
    cases->push_back({name.str(),
                      [large, c] {
                        const std::vector<uint8_t> out =
                            reference::ModelCrop(large->Buffer(), c.rect);
                        return StatusAndBytes(PIXELPREP_OK, out.data(), out.size());
                      },
                      {[large, c] {
                        OwnedImage small = Blank(c.rect.width, c.rect.height, c.channels);
                        const ImageBuffer src = large->Buffer();
                        ImageBuffer dst = small.Buffer();
                        const int status = CropRect(&src, &c.rect, &dst);
                        return StatusAndBytes(status, small.pixels.data(), small.pixels.size());
                      }}});
  }
  // The letterbox placement: the photo centred on a padded square canvas,
  // and pasted over the whole of a canvas of its own size.
  struct Paste {
    int canvas_width, canvas_height;
    ImageRect rect;
  };
  const int cw = chelsea.width, ch = chelsea.height;
  // Half of the spare space goes on either side, rounded down: a photo of 451 by 300 lands at x =
  // 189 / 2 = 94 and y = 340 / 2 = 170. The photo must not exceed 640 in either direction, since a
  // negative offset would make ModelPaste, which checks no bounds, index outside its output.
  for (const Paste p :
       {Paste{640, 640, {(640 - cw) / 2, (640 - ch) / 2, cw, ch}}, Paste{cw, ch, {0, 0, cw, ch}}}) {
    std::ostringstream name;
    name << "paste/chelsea/" << p.canvas_width << "x" << p.canvas_height << "/" << p.rect.x << ","
         << p.rect.y;
    auto small = std::make_shared<const OwnedImage>(WithChannels(chelsea, 3));
    // Makes a new canvas on every call, because PasteRect writes into the one it is given. Model
    // and library so start from the same background. With three channels i % 3 is the channel, so
    // the pixels read 114, 115, 116, and a paste that spills outside its rectangle or shifts a
    // channel changes the result.
    auto canvas = [p] {
      OwnedImage c = Blank(p.canvas_width, p.canvas_height, 3);
      for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = static_cast<uint8_t>(114 + i % 3);
      return c;
    };
    cases->push_back({name.str(),
                      [small, p, canvas] {
                        const OwnedImage large = canvas();
                        const std::vector<uint8_t> out =
                            reference::ModelPaste(large.Buffer(), p.rect, small->Buffer());
                        return StatusAndBytes(PIXELPREP_OK, out.data(), out.size());
                      },
                      {[small, p, canvas] {
                        OwnedImage large = canvas();
                        const ImageBuffer src = small->Buffer();
                        ImageBuffer dst = large.Buffer();
                        const int status = PasteRect(&src, &p.rect, &dst);
                        return StatusAndBytes(status, large.pixels.data(), large.pixels.size());
                      }}});
  }
}

// Down- and upscales, non-integer ratios, scale 1, 2:1 and a strip, in the
// channel counts with their own row kernels; two and five channels (the
// general kernel) on fewer sizes.
void AddResizeCases(const char* photo_name, const test::Photo& photo,
                    std::vector<GoldenCase>* cases) {
  struct Size {
    int width, height;
  };
  // The halves are integer divisions, so an odd side gives a ratio slightly above 2:1: 451 / 2 is
  // 225.
  const Size sizes[] = {
      {224, 224}, {640, 640}, {photo.width / 2, photo.height / 2}, {photo.width, photo.height},
      {333, 187}, {1000, 17}};
  for (int channels : {1, 2, 3, 4, 5}) {
    auto src = std::make_shared<const OwnedImage>(WithChannels(photo, channels));
    const bool general = channels == 2 || channels == 5;
    for (const Size size : sizes) {
      // Only the width is compared, which keeps 640x640 and 333x187. A photo gets 3 * 6 + 2 * 2 =
      // 22 resize cases, unless its full or half width happens to be one of these two numbers.
      if (general && size.width != 333 && size.width != 640) continue;
      std::ostringstream name;
      name << "resize/" << photo_name << "/c" << channels << "/" << size.width << "x"
           << size.height;
      // The model and both library variants have the same signature, so one lambda drives the
      // three of them with equal buffers. The source is shared and only read; the destination is
      // new for each run.
      auto run = [src, size, channels](int (*resize)(const ImageBuffer*, ImageBuffer*)) {
        OwnedImage out = Blank(size.width, size.height, channels);
        const ImageBuffer s = src->Buffer();
        ImageBuffer d = out.Buffer();
        const int status = resize(&s, &d);
        return StatusAndBytes(status, out.pixels.data(), out.pixels.size());
      };
      // One model producer stands against two library producers: the serial and the parallel
      // resize must both give its bytes.
      cases->push_back(
          {name.str(),
           [run] { return run(reference::ModelResizeBilinear); },
           {[run] { return run(ResizeBilinear); }, [run] { return run(ResizeBilinearParallel); }}});
    }
  }
}

// The two extractions, the library's and the model's.
using Extract = int (*)(const ImageBuffer*, float*, const ExtractParams*);
struct ExtractionKind {
  const char* name;
  Extract library, model;
  // Floats written per pixel. It sizes the output buffer, so it must match what the two functions
  // write.
  size_t planes;
};
const ExtractionKind kExtractionKinds[] = {
    {"gray", ExtractRGB24AsGray, reference::ModelExtractGray, 1},
    {"color", ExtractRGB24AsColor, reference::ModelExtractColor, 3}};

void AddExtractionCase(std::string name, std::shared_ptr<const OwnedImage> src,
                       const ExtractParams& params, const ExtractionKind& kind,
                       std::vector<GoldenCase>* cases) {
  // The parameters are captured by value because the callers' objects are loop locals. planes is
  // copied out of kind, so the closure does not depend on that reference.
  auto run = [src, params, planes = kind.planes](Extract extract) {
    std::vector<float> out(planes * src->width * src->height);
    const ImageBuffer s = src->Buffer();
    // The model reports a status here too, so a disagreement about which parameters are valid
    // would also show.
    const int status = extract(&s, out.data(), &params);
    return StatusAndBytes(status, out.data(), out.size());
  };
  cases->push_back({std::move(name),
                    [run, model = kind.model] { return run(model); },
                    {[run, library = kind.library] { return run(library); }}});
}

// Every combination of the three modes, the layout and the channel order,
// gray and color, with ImageNet-style given statistics (which the modes that
// compute statistics replace).
void AddExtractionCases(const char* photo_name, const test::Photo& photo,
                        std::vector<GoldenCase>* cases) {
  auto src = std::make_shared<const OwnedImage>(WithChannels(photo, 3));
  for (const ExtractionKind& kind : kExtractionKinds) {
    // The loops step through the enumerators as integers and so rely on consecutive values. With
    // the ranges that Validate in the extraction model accepts, this makes 4 * 4 * 3 * 2 * 2 = 192
    // cases per kind.
    for (int32_t mean_mode = StatNone; mean_mode <= StatImagePerChannel; ++mean_mode)
      for (int32_t std_mode = StatNone; std_mode <= StatImagePerChannel; ++std_mode)
        for (int32_t range_mode = RangeNone; range_mode <= RangePerChannel; ++range_mode)
          for (int32_t layout = LayoutPlanar; layout <= LayoutInterleaved; ++layout)
            for (uint8_t keep = 0; keep <= 1; ++keep) {
              const ExtractParams params{mean_mode,  {123.675f, 116.28f, 103.53f},
                                         std_mode,   {58.395f, 57.12f, 57.375f},
                                         range_mode, keep,
                                         layout};
              std::ostringstream name;
              // The modes enter the name as numbers, so renumbering an enumerator renames cases,
              // and their digests are no longer found under the new names. keep is converted to
              // int because a uint8_t would be streamed as a character.
              name << "extract/" << photo_name << "/" << kind.name << "/mean" << mean_mode << "_std"
                   << std_mode << "_range" << range_mode << "_layout" << layout << "_keep"
                   << int{keep};
              AddExtractionCase(name.str(), src, params, kind, cases);
            }
  }
}

// Copies the bits unchanged, which a numeric conversion would not do and which a pointer cast
// could not do within the aliasing rules.
float FromBits(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Results that hold NaNs, whose bits are x86-64's on every machine: the
// default NaN of 0 / 0 and inf / inf, NaN statistics carried through, and a
// signalling deviation after a quiet mean (the mean's NaN wins). Each NaN
// stands in one channel of a triple, so that no addition meets two.
void AddNanCases(const test::Photo& photo, std::vector<GoldenCase>* cases) {
  const unsigned char* data = photo.pixels.data();
  const int count = photo.width * photo.height;
  const float inf = std::numeric_limits<float>::infinity();
  // The first has the quiet bit set, the second has it clear. Their low bits differ from each
  // other and from the default NaN 0xFFC00000, so the result shows which operand was passed on.
  // Made quiet, the second becomes 0x7FC00021.
  const float payload = FromBits(0x7FC12345u), signalling = FromBits(0x7F800021u);
  cases->push_back({"nan/stats/no_pixels/mean",
                    [=] {
                      const reference::Means m = reference::ModelMean(data, 0);
                      const float r[4] = {m.r, m.g, m.b, m.gray};
                      return StatusAndBytes(PIXELPREP_OK, r, 4);
                    },
                    {[=] {
                      float r[4];
                      CalcMean(data, 0, r[0], r[1], r[2], r[3]);
                      return StatusAndBytes(PIXELPREP_OK, r, 4);
                    }}});
  struct Centres {
    const char* name;
    int count;
    reference::Means m;
  };
  for (const Centres& c :
       {Centres{"nan/stats/no_pixels/std", 0, {1.0f, 2.0f, 3.0f, 2.0f}},
        Centres{
            "nan/stats/chelsea/std_nan_and_infinite_centres", count, {payload, inf, 103.53f, -inf}},
        Centres{"nan/stats/chelsea/std_infinite_red_nan_gray",
                count,
                {-inf, 116.28f, signalling, payload}}}) {
    // Capturing the reference c by value copies the whole struct, which is needed because the list
    // it refers to ends with the loop. The count used inside is c.count, not the outer count.
    cases->push_back({c.name,
                      [=] {
                        const reference::Deviations d =
                            reference::ModelStd(data, c.count, c.m.r, c.m.g, c.m.b, c.m.gray);
                        const float r[4] = {d.r, d.g, d.b, d.gray};
                        return StatusAndBytes(PIXELPREP_OK, r, 4);
                      },
                      {[=] {
                        float r[4];
                        CalcStd(data, c.count, c.m.r, c.m.g, c.m.b, c.m.gray, r[0], r[1], r[2],
                                r[3]);
                        return StatusAndBytes(PIXELPREP_OK, r, 4);
                      }}});
  }
  struct Given {
    const char* name;
    float mean[3], std_dev[3];
  };
  // With std_zero, a red byte of 124 gives 0 / 0, one of 200 gives +infinity and one of 100 gives
  // -infinity. With infinite mean and deviation, red becomes -inf / inf, a default NaN, while blue
  // stays finite.
  const Given given[] = {
      {"mean_nan", {payload, 116.28f, 103.53f}, {58.395f, 57.12f, 57.375f}},
      // Integer means: bytes equal to them give 0 / 0, the others infinities.
      {"std_zero", {124.0f, 116.0f, 104.0f}, {0.0f, 0.0f, 0.0f}},
      {"mean_and_std_infinite", {inf, -inf, 103.53f}, {inf, inf, 57.375f}},
      {"std_signalling_after_nan_mean", {payload, 116.28f, 103.53f}, {signalling, 57.12f, 1.0f}},
  };
  auto photo_image = std::make_shared<const OwnedImage>(WithChannels(photo, 3));
  for (const Given& g : given) {
    for (const ExtractionKind& kind : kExtractionKinds)
      for (int32_t range_mode : {RangeNone, RangePerChannel})
        for (int32_t layout : {LayoutPlanar, LayoutInterleaved}) {
          // Both modes are StatGiven, so the special values reach the arithmetic as they stand
          // instead of being replaced by computed statistics.
          const ExtractParams params{StatGiven,  {g.mean[0], g.mean[1], g.mean[2]},
                                     StatGiven,  {g.std_dev[0], g.std_dev[1], g.std_dev[2]},
                                     range_mode, 1,
                                     layout};
          std::ostringstream name;
          name << "nan/extract/chelsea/" << kind.name << "/" << g.name << "_range" << range_mode
               << "_layout" << layout;
          AddExtractionCase(name.str(), photo_image, params, kind, cases);
        }
  }
  // A constant image's range is 0: its one value gives 0 / 0.
  auto constant = std::make_shared<OwnedImage>(Blank(19, 7, 3));
  std::fill(constant->pixels.begin(), constant->pixels.end(), uint8_t{77});
  // With both modes at StatNone the zeros and ones are not applied, and a color value comes out as
  // (77 - 77) / (77 - 77).
  const ExtractParams range_only{StatNone,        {0, 0, 0}, StatNone,         {1, 1, 1},
                                 RangePerChannel, 1,         LayoutInterleaved};
  for (const ExtractionKind& kind : kExtractionKinds) {
    AddExtractionCase(std::string("nan/extract/constant/") + kind.name + "/range2", constant,
                      range_only, kind, cases);
  }
}

}  // namespace

// Stops at the first photo that fails, so error tells of that one. After a false return coffee may
// already be filled while chelsea is not.
bool LoadPhotos(const std::string& directory, Photos* photos, std::string* error) {
  return test::ReadPhoto(directory + "/coffee.png", &photos->coffee, error) &&
         test::ReadPhoto(directory + "/chelsea.png", &photos->chelsea, error);
}

// Digests are looked up by name, so names must be unique; the photo name in the prefix keeps the
// repeated groups apart.
std::vector<GoldenCase> GoldenCases(const Photos& photos) {
  std::vector<GoldenCase> cases;
  AddFillCases(&cases);
  AddStatisticsCases("coffee", photos.coffee, &cases);
  AddStatisticsCases("chelsea", photos.chelsea, &cases);
  AddRegionCases(photos.coffee, photos.chelsea, &cases);
  AddResizeCases("coffee", photos.coffee, &cases);
  AddResizeCases("chelsea", photos.chelsea, &cases);
  AddExtractionCases("chelsea", photos.chelsea, &cases);
  AddNanCases(photos.chelsea, &cases);
  return cases;
}

// A file that cannot be opened gives an empty map and no error. Fields are split at whitespace, so
// a case name must not contain any. A repeated name keeps its last digest, and a final name
// without a digest is dropped.
std::map<std::string, std::string> ReadDigests(const std::string& path) {
  std::map<std::string, std::string> digests;
  std::ifstream file(path);
  std::string name, digest;
  while (file >> name >> digest) digests[name] = digest;
  return digests;
}

}  // namespace pixelprep::golden
