// pixelprep-letterbox's options, once: the program generates its getopt
// tables, parsing and --help from these records, and the Dask job its
// argparse parser for the ones it takes. A new option is one record here
// (and, in the program, where its value goes).
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "digest.h"
#include "filter.h"
#include "pixelprep/pipeline.h"
#include "presets.h"

// Two steps, because # takes its argument unexpanded: this macro expands the name first and
// PIXELPREP_TEXT_OF quotes the result. With one step the help would say "1 to
// PIXELPREP_MAX_CANVAS_SIDE each" instead of the number.
#define PIXELPREP_TEXT(number) PIXELPREP_TEXT_OF(number)
// Quotes the tokens as they stand and computes nothing, so a limit shown this way has to be
// defined as a plain number: 4 * 8 would appear as "4 * 8" in the help.
#define PIXELPREP_TEXT_OF(number) #number

namespace {

// A switch carries no default, choices or range, and Read in parse_option.cc accepts it without
// looking at the text.
constexpr int32_t kSwitch = PixelprepOptionSwitch;
// low and high are inclusive and enforced by ParseWhole, so a record of this kind needs a real
// range: with both left at 0, only the value 0 would pass.
constexpr int32_t kWhole = PixelprepOptionWhole;
// The parsed value is the word's position in the choices string, so the order of the words
// matters: in "center,top-left", top-left is 1. Code that uses the position has to change along
// with any reordering. Parsing does not read low and high for this kind.
constexpr int32_t kChoice = PixelprepOptionChoice;
// Parsing checks only that a path is not empty. It puts nothing into the value record, so the
// caller has to keep the text itself.
constexpr int32_t kPath = PixelprepOptionPath;
// Goes in the last field of a record. --version and --help carry PixelprepDaskOwn there instead.
constexpr int32_t kTakes = PixelprepDaskTakes;
// Marks --minimal, --stride and --preview. --stride has a meaning only with --minimal, so those
// two should keep the same mark.
constexpr int32_t kRefuses = PixelprepDaskRefuses;

// name, short, kind, metavar, help, default, choices, example, low, high, dask
constexpr PixelprepOption kOptions[] = {
    {"preset", 0, kChoice, "NAME",
     "a trained pipeline, whose options it sets:\n"
     "torchvision: Resize(--resize) + CenterCrop(--size)\n"
     "+ ToTensor + Normalize, as PIL reads; ultralytics:\n"
     "the detection letterbox, as cv2.imread reads;\n"
     "none (default); see the manual",
     "none", pixelprep::letterbox::kPresetChoices, nullptr, 0, 0, kTakes},
    {"size", 's', PixelprepOptionSize, "W[xH]",
     "canvas in pixels, 1 to " PIXELPREP_TEXT(PIXELPREP_MAX_CANVAS_SIDE) " each (default 640)",
     "640", nullptr, nullptr, 1, PIXELPREP_MAX_CANVAS_SIDE, kTakes},
    {"fit", 0, kChoice, "MODE",
     "letterbox (default): the whole image, padded;\n"
     "crop: the shorter side fitted, the centre cut out;\n"
     "stretch: resized to the canvas",
     "letterbox", "letterbox,crop,stretch", nullptr, 0, 0, kTakes},
    {"resize", 0, kWhole, "N",
     "for --fit crop: the shorter side to N, the longer\n"
     "truncated, then the centre cut out (torchvision's\n"
     "Resize(N) + CenterCrop)",
     nullptr, nullptr, nullptr, 1, PIXELPREP_MAX_CANVAS_SIDE, kTakes},
    {"align", 0, kChoice, "WHERE", "center (default) or top-left", "center", "center,top-left",
     nullptr, 0, 0, kTakes},
    {"no-upscale", 0, kSwitch, nullptr, "never enlarge: small images keep their size", nullptr,
     nullptr, nullptr, 0, 0, kTakes},
    {"filter", 0, kChoice, "NAME",
     "the resize: pixelprep (default), the bytes of\n"
     "Pillow's (pil-nearest, pil-box, pil-bilinear,\n"
     "pil-hamming, pil-bicubic, pil-lanczos) or OpenCV's\n"
     "(cv-nearest, cv-linear, cv-linear-exact, cv-area,\n"
     "cv-cubic); see the manual",
     "pixelprep", pixelprep::filters::kFilterChoices, nullptr, 0, 0, kTakes},
    {"minimal", 0, kSwitch, nullptr,
     "the smallest canvas with sides that are multiples\n"
     "of --stride holding the fitted image (one image)",
     nullptr, nullptr, nullptr, 0, 0, kRefuses},
    {"stride", 0, kWhole, "N",
     "for --minimal, 1 to " PIXELPREP_TEXT(PIXELPREP_MAX_STRIDE) " (default 32)", "32", nullptr,
     nullptr, 1, PIXELPREP_MAX_STRIDE, kRefuses},
    {"pad", 0, PixelprepOptionBytes, "R,G,B", "pad colour, 0-255 each (default 114,114,114)",
     "114,114,114", nullptr, "114,114,114", 0, 255, kTakes},
    {"mean", 0, PixelprepOptionReals, "R,G,B",
     "subtract this mean, on the [0, 1] scale\n"
     "(ImageNet: 0.485,0.456,0.406)",
     nullptr, nullptr, "0.485,0.456,0.406", 0, 0, kTakes},
    {"std", 0, PixelprepOptionPositives, "R,G,B",
     "divide by this deviation, on the [0, 1] scale\n"
     "(default 1,1,1; ImageNet: 0.229,0.224,0.225)",
     "1,1,1", nullptr, "0.229,0.224,0.225", 0, 0, kTakes},
    {"normalize", 0, kChoice, "RULE",
     "pixelprep (default): (v - 255 mean) / (255 std);\n"
     "torch: (v / 255 - mean) / std, as torchvision",
     "pixelprep", "pixelprep,torch", nullptr, 0, 0, kTakes},
    {"gray", 0, kSwitch, nullptr, "one gray channel instead of red, green, blue", nullptr, nullptr,
     nullptr, 0, 0, kTakes},
    {"bgr", 0, kSwitch, nullptr, "blue, green, red: the order photos are stored in", nullptr,
     nullptr, nullptr, 0, 0, kTakes},
    {"interleaved", 0, kSwitch, nullptr, "N x H x W x C instead of N x C x H x W", nullptr, nullptr,
     nullptr, 0, 0, kTakes},
    {"dtype", 0, kChoice, "TYPE",
     "float32 (default); float16: the float32 values\n"
     "rounded to nearest even; uint8: the canvas bytes,\n"
     "without --mean and --std (not with --gray)",
     "float32", "float32,float16,uint8", nullptr, 0, 0, kTakes},
    {"output", 'o', kPath, "PATH",
     "write PATH.npy, PATH.json and, for one image,\n"
     "PATH.png; PATH.npy names the same; a folder\n"
     "gets letterbox.npy, ... (default letterbox)",
     "letterbox", nullptr, nullptr, 0, 0, kTakes},
    {"shard-size", 0, kWhole, "N",
     "tensors of at most N images, PATH-00000.npy, ...,\n"
     "at most " PIXELPREP_TEXT(PIXELPREP_MAX_SHARDS) " of them",
     nullptr, nullptr, nullptr, 1, INT32_MAX, kTakes},
    {"webdataset", 0, kSwitch, nullptr,
     "shards as tar files PATH-00000.tar, ..., each image\n"
     "KEY.npy (its tensor) and KEY.json (its entry), KEY\n"
     "its place in the set in 8 digits",
     nullptr, nullptr, nullptr, 0, 0, kTakes},
    {"digest", 0, kChoice, "NAME",
     "the digest the manifest gives of each item and\n"
     "tensor file: xxh3-128 (default) or sha256",
     "xxh3-128", pixelprep::digest::kAlgorithmChoices, nullptr, 0, 0, kTakes},
    {"preview", 0, kSwitch, nullptr,
     "also a PNG of each canvas, PATH-preview-00000.png,\n"
     "... (gray with --gray); one image: PATH.png",
     nullptr, nullptr, nullptr, 0, 0, kRefuses},
    {"jobs", 'j', kWhole, "N",
     "worker threads (default: the CPUs this process may\n"
     "use, as taskset and a cgroup CPU quota allow)",
     nullptr, nullptr, nullptr, 1, 1024, kTakes},
    {"ignore-orientation", 0, kSwitch, nullptr,
     "keep the stored pixel order instead of\n"
     "turning photos upright by their EXIF tag",
     nullptr, nullptr, nullptr, 0, 0, kTakes},
    {"alpha", 0, kChoice, "drop|pad",
     "drop alpha, keeping the stored colours\n"
     "(default), or composite it onto the pad colour",
     "drop", "drop,pad", nullptr, 0, 0, kTakes},
    {"sixteen-bit", 0, kChoice, "RULE",
     "16-bit PNG samples v: scale (default), round(v *\n"
     "255 / 65535); high-byte: v >> 8 (cv2.imread);\n"
     "pil: as PIL's convert(\"RGB\")",
     "scale", "scale,high-byte,pil", nullptr, 0, 0, kTakes},
    {"shrink-on-load", 0, kSwitch, nullptr,
     "decode JPEGs at 1/2, 1/4 or 1/8 scale where the\n"
     "fitted size still fits in that (other bytes than a\n"
     "full decode; the manifest gives each scale)",
     nullptr, nullptr, nullptr, 0, 0, kTakes},
    {"allow-damaged", 0, kSwitch, nullptr, "keep images whose decoder reported corrupt data",
     nullptr, nullptr, nullptr, 0, 0, kTakes},
    {"max-pixels", 0, kWhole, "N",
     "refuse larger images, from their header\n"
     "(default 268435456, 16384 x 16384)",
     "268435456", nullptr, nullptr, 1, PIXELPREP_LARGEST_MAX_PIXELS, kTakes},
    {"recursive", 'r', kSwitch, nullptr, "include the images in subfolders", nullptr, nullptr,
     nullptr, 0, 0, kTakes},
    {"hidden", 0, kSwitch, nullptr, "include names starting with a dot", nullptr, nullptr, nullptr,
     0, 0, kTakes},
    {"files-from", 0, kPath, "F",
     "also read the paths in F, one a line (- for\n"
     "standard input)",
     nullptr, nullptr, nullptr, 0, 0, kTakes},
    {"quiet", 'q', kSwitch, nullptr, "no progress bar and no summary on standard output", nullptr,
     nullptr, nullptr, 0, 0, kTakes},
    {"version", 0, kSwitch, nullptr, "the program's and the library's versions", nullptr, nullptr,
     nullptr, 0, 0, PixelprepDaskOwn},
    {"help", 'h', kSwitch, nullptr, "show this text", nullptr, nullptr, nullptr, 0, 0,
     PixelprepDaskOwn},
};

}  // namespace

// Tells whether the images, split into shards of shard_size, stay within PIXELPREP_MAX_SHARDS: 0
// if they do, 1 with a reason in error if not. No images make 0 shards, which passes as long as
// shard_size is positive.
extern "C" int PixelprepCheckShardCount(int64_t images, int64_t shard_size, char* error,
                                        size_t error_size) {
  // Division rounded up, so that a partly filled last shard counts: 10 images by 4 give (10 + 3) /
  // 4 = 3. Testing the size first keeps zero out of the divisor. The sum has to fit in int64_t;
  // --shard-size stops at INT32_MAX, which leaves room for very large counts.
  const int64_t shards = shard_size > 0 ? (images + shard_size - 1) / shard_size : 0;
  // A size of zero or less also leaves shards at 0, so the limit alone would let it pass; hence
  // the second test of the size.
  if (shard_size > 0 && shards <= PIXELPREP_MAX_SHARDS) return 0;
  // The longer message has about 100 fixed characters and three numbers of at most 20 each, so it
  // fits; snprintf would cut a longer one rather than overrun.
  char reason[256];
  if (shard_size <= 0) {
    std::snprintf(reason, sizeof reason, "a shard size of %" PRId64 " is not positive", shard_size);
  } else {
    // The limit becomes part of the format string when this is compiled, so only three arguments
    // follow.
    std::snprintf(reason, sizeof reason,
                  "%" PRId64 " images in shards of %" PRId64 " make %" PRId64
                  " shards, more than a run can hold open (" PIXELPREP_TEXT(
                      PIXELPREP_MAX_SHARDS) "); choose a larger --shard-size",
                  images, shard_size, shards);
  }
  // A caller may pass no buffer and rely on the return value alone. Otherwise the text is cut to
  // error_size - 1 characters and ends in a NUL.
  if (error != nullptr && error_size > 0) std::snprintf(error, error_size, "%s", reason);
  return 1;
}

// The table is constant and lives as long as the program, so callers read it in place and free
// nothing. It has no closing record: a caller that walks it needs the count.
extern "C" const PixelprepOption* PixelprepProgramOptions(size_t* count) {
  // Taken from the array itself, so a new record needs no number changed here.
  if (count != nullptr) *count = sizeof kOptions / sizeof kOptions[0];
  return kOptions;
}
