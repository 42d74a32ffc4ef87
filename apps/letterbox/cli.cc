#include "cli.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "cpus.h"
#include "pixelprep/pipeline.h"
#include "manifest.h"

namespace pixelprep::letterbox {
namespace {

constexpr int kMaxSize = PIXELPREP_MAX_CANVAS_SIDE;

bool ParseInt(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

bool ParseFloat(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// "a,b,c" into three values through parse_one.
template <typename T, typename ParseOne>
bool ParseTriple(const std::string& text, T* values, ParseOne parse_one) {
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', start);
    const bool last = i == 2;
    if (last != (comma == std::string::npos)) return false;
    const std::string part =
        text.substr(start, last ? std::string::npos : comma - start);
    if (!parse_one(part, &values[i])) return false;
    start = comma + 1;
  }
  return true;
}

// Codes of the options without a short form.
enum LongOnly : int {
  kPad = 256,
  kMean,
  kStd,
  kGray,
  kInterleaved,
  kIgnoreOrientation,
  kAlpha,
  kAllowDamaged,
  kMaxPixels,
  kHidden,
  kFilesFrom,
  kFit,
  kAlign,
  kNoUpscale,
  kMinimal,
  kStride,
  kBgr,
  kDtype,
  kShardSize,
  kPreview,
  kVersion,
};

constexpr char kShortOptions[] = ":s:o:j:rqh";  // ':' first: missing values
constexpr option kLongOptions[] = {
    {"size", required_argument, nullptr, 's'},
    {"pad", required_argument, nullptr, kPad},
    {"mean", required_argument, nullptr, kMean},
    {"std", required_argument, nullptr, kStd},
    {"gray", no_argument, nullptr, kGray},
    {"interleaved", no_argument, nullptr, kInterleaved},
    {"output", required_argument, nullptr, 'o'},
    {"jobs", required_argument, nullptr, 'j'},
    {"ignore-orientation", no_argument, nullptr, kIgnoreOrientation},
    {"alpha", required_argument, nullptr, kAlpha},
    {"allow-damaged", no_argument, nullptr, kAllowDamaged},
    {"max-pixels", required_argument, nullptr, kMaxPixels},
    {"recursive", no_argument, nullptr, 'r'},
    {"hidden", no_argument, nullptr, kHidden},
    {"files-from", required_argument, nullptr, kFilesFrom},
    {"fit", required_argument, nullptr, kFit},
    {"align", required_argument, nullptr, kAlign},
    {"no-upscale", no_argument, nullptr, kNoUpscale},
    {"minimal", no_argument, nullptr, kMinimal},
    {"stride", required_argument, nullptr, kStride},
    {"bgr", no_argument, nullptr, kBgr},
    {"dtype", required_argument, nullptr, kDtype},
    {"shard-size", required_argument, nullptr, kShardSize},
    {"preview", no_argument, nullptr, kPreview},
    {"quiet", no_argument, nullptr, 'q'},
    {"version", no_argument, nullptr, kVersion},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// value as a whole number from low to high for the option name, or false
// with the reason.
bool WholeNumber(const char* name, const std::string& value, long low,
                 long high, long* number, std::string* error) {
  if (ParseInt(value, low, high, number)) return true;
  *error = std::string(name) + " must be a whole number from " +
           std::to_string(low) + " to " + std::to_string(high) + ", got '" +
           value + "'";
  return false;
}

// "W" or "WxH", each 1 to kMaxSize.
bool ParseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  long w = 0;
  long h = 0;
  if (!ParseInt(text.substr(0, x), 1, kMaxSize, &w)) return false;
  if (x == std::string::npos) {
    h = w;
  } else if (!ParseInt(text.substr(x + 1), 1, kMaxSize, &h)) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// "--name" of the option with this code.
std::string LongName(int code) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == code) return std::string("--") + o->name;
  }
  return "an option";
}

// Options that only make sense together, or not at all.
bool CheckCombinations(const Config& config, const std::set<int>& given,
                       std::string* error) {
  const Options& o = config.options;
  if (given.count(kStride) != 0 && !o.minimal) {
    *error = "--stride is for --minimal";
  } else if (o.minimal && o.fit != Fit::kLetterbox) {
    *error = "--minimal is for --fit letterbox";
  } else if (o.dtype == Dtype::kUint8 && o.gray) {
    *error = "--dtype uint8 gives the canvas bytes, which have no gray channel";
  } else if (o.dtype == Dtype::kUint8 &&
             (given.count(kMean) != 0 || given.count(kStd) != 0)) {
    *error = "--dtype uint8 gives the canvas bytes, without --mean or --std";
  } else {
    return true;
  }
  return false;
}

// Applies one option with its value. Returns false with the reason in error.
bool TakeOption(int code, const std::string& value, Config* config, long* jobs,
                std::string* error) {
  Options& o = config->options;
  long number = 0;
  switch (code) {
    case 's':
      if (!ParseSize(value, &o.width, &o.height)) {
        *error = "--size must be W or WxH, whole numbers from 1 to " +
                 std::to_string(kMaxSize) + ", got '" + value + "'";
        return false;
      }
      return true;
    case kFit:
      if (value == "letterbox") {
        o.fit = Fit::kLetterbox;
      } else if (value == "crop") {
        o.fit = Fit::kCrop;
      } else if (value == "stretch") {
        o.fit = Fit::kStretch;
      } else {
        *error = "--fit must be letterbox, crop or stretch, got '" + value + "'";
        return false;
      }
      return true;
    case kAlign:
      if (value != "center" && value != "top-left") {
        *error = "--align must be center or top-left, got '" + value + "'";
        return false;
      }
      o.align = value == "center" ? Align::kCenter : Align::kTopLeft;
      return true;
    case kNoUpscale:
      o.no_upscale = true;
      return true;
    case kMinimal:
      o.minimal = true;
      return true;
    case kStride:
      if (!WholeNumber("--stride", value, 1, PIXELPREP_MAX_STRIDE, &number, error)) return false;
      o.stride = static_cast<int>(number);
      return true;
    case kBgr:
      o.bgr = true;
      return true;
    case kDtype:
      if (!ParseDtype(value, &o.dtype)) {
        *error = "--dtype must be float32, float16 or uint8, got '" + value + "'";
        return false;
      }
      return true;
    case kShardSize:
      if (!WholeNumber("--shard-size", value, 1, INT32_MAX, &number, error)) {
        return false;
      }
      config->shard_size = number;
      return true;
    case kPreview:
      config->preview = true;
      return true;
    case 'q':
      config->quiet = true;
      return true;
    case kPad:
      if (!ParseTriple(value, o.pad_rgb, [](const std::string& t, int* v) {
            long n = 0;
            if (!ParseInt(t, 0, 255, &n)) return false;
            *v = static_cast<int>(n);
            return true;
          })) {
        *error = "--pad must be three numbers 0-255 like 114,114,114, got '" +
                 value + "'";
        return false;
      }
      return true;
    case kMean:
      if (!ParseTriple(value, o.mean_rgb, ParseFloat)) {
        *error = "--mean must be three numbers like 0.485,0.456,0.406, got '" +
                 value + "'";
        return false;
      }
      o.subtract_mean = true;
      return true;
    case kStd:
      if (!ParseTriple(value, o.std_rgb, ParseFloat) || !(o.std_rgb[0] > 0) ||
          !(o.std_rgb[1] > 0) || !(o.std_rgb[2] > 0)) {
        *error =
            "--std must be three positive numbers like 0.229,0.224,0.225, "
            "got '" +
            value + "'";
        return false;
      }
      return true;
    case kGray:
      o.gray = true;
      return true;
    case kInterleaved:
      o.interleaved = true;
      return true;
    case 'o':
      if (value.empty()) {
        *error = "--output needs a path";
        return false;
      }
      config->output = value;
      return true;
    case 'j':
      return WholeNumber("--jobs", value, 1, 1024, jobs, error);
    case kIgnoreOrientation:
      config->read.apply_orientation = false;
      return true;
    case kAlpha:
      if (value != "drop" && value != "pad") {
        *error = "--alpha must be drop or pad, got '" + value + "'";
        return false;
      }
      config->read.alpha = value == "pad" ? io::Alpha::kPad : io::Alpha::kDrop;
      return true;
    case kAllowDamaged:
      config->read.allow_damaged = true;
      return true;
    case kMaxPixels:
      if (!WholeNumber("--max-pixels", value, 1, io::kLargestMaxPixels, &number,
                       error)) {
        return false;
      }
      config->read.max_pixels = number;
      return true;
    case 'r':
      config->listing.recursive = true;
      return true;
    case kHidden:
      config->listing.hidden = true;
      return true;
    case kFilesFrom:
      if (value.empty()) {
        *error = "--files-from needs a path";
        return false;
      }
      config->files_from = value;
      return true;
    default:
      *error = "unhandled option";
      return false;
  }
}

// Whether element ("--name" or "--name=value") is, or abbreviates, the
// long form of the option with this code.
bool NamesLongOption(const std::string& element, int code) {
  const std::string name = element.substr(2, element.find('=') - 2);
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (o->val == code &&
        std::string(o->name).compare(0, name.size(), name) == 0) {
      return true;
    }
  }
  return false;
}

// The reason getopt_long refused an option (result '?' or ':'), with
// element the argument it last finished. optopt is 0 for an unknown or
// ambiguous long option, else the code of the option at fault, whose short
// form may sit inside a cluster like "-rx".
std::string Refusal(int result, const std::string& element) {
  const bool long_form =
      element.compare(0, 2, "--") == 0 &&
      (optopt == 0 || optopt >= 256 || NamesLongOption(element, optopt));
  const std::string name = long_form ? element.substr(0, element.find('='))
                                     : std::string("-") + char(optopt);
  if (result == ':') return name + " needs a value";
  if (long_form && optopt != 0) return name + " takes no value (see --help)";
  return "unknown option " + name + " (see --help)";
}

}  // namespace

std::string VersionLines() {
  return "pixelprep-letterbox " + VersionText() + "\nlibpixelprep " +
         VersionText() + "\n";
}

std::string Usage() {
  return "usage: pixelprep-letterbox [options] IMAGE|FOLDER...\n"
         "\n"
         "Letterboxes PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC photos onto a\n"
         "canvas (aspect ratio kept, centred on a pad colour) and writes them\n"
         "as one tensor, or shards.\n"
         "\n"
         "  -s, --size W[xH]    canvas in pixels, 1 to 16384 each (default 640)\n"
         "      --fit MODE      letterbox (default): the whole image, padded;\n"
         "                      crop: the shorter side fitted, the centre cut out;\n"
         "                      stretch: resized to the canvas\n"
         "      --align WHERE   center (default) or top-left\n"
         "      --no-upscale    never enlarge: small images keep their size\n"
         "      --minimal       the smallest canvas with sides that are multiples\n"
         "                      of --stride holding the fitted image (one image)\n"
         "      --stride N      for --minimal, 1 to 4096 (default 32)\n"
         "      --pad R,G,B     pad colour, 0-255 each (default 114,114,114)\n"
         "      --mean R,G,B    subtract this mean, on the [0, 1] scale\n"
         "                      (ImageNet: 0.485,0.456,0.406)\n"
         "      --std R,G,B     divide by this deviation, on the [0, 1] scale\n"
         "                      (default 1,1,1; ImageNet: 0.229,0.224,0.225)\n"
         "      --gray          one gray channel instead of red, green, blue\n"
         "      --bgr           blue, green, red: the order photos are stored in\n"
         "      --interleaved   N x H x W x C instead of N x C x H x W\n"
         "      --dtype TYPE    float32 (default); float16: the float32 values\n"
         "                      rounded to nearest even; uint8: the canvas bytes,\n"
         "                      without --mean and --std (not with --gray)\n"
         "  -o, --output PATH   write PATH.npy, PATH.json and, for one image,\n"
         "                      PATH.png; PATH.npy names the same; a folder\n"
         "                      gets letterbox.npy, ... (default letterbox)\n"
         "      --shard-size N  tensors of at most N images, PATH-00000.npy, ...\n"
         "      --preview       also a PNG of each canvas, PATH-preview-00000.png,\n"
         "                      ... (gray with --gray); one image: PATH.png\n"
         "  -j, --jobs N        worker threads (default: the CPUs this process may\n"
         "                      use, as taskset and a cgroup CPU quota allow)\n"
         "      --ignore-orientation  keep the stored pixel order instead of\n"
         "                      turning photos upright by their EXIF tag\n"
         "      --alpha drop|pad  drop alpha, keeping the stored colours\n"
         "                      (default), or composite it onto the pad colour\n"
         "      --allow-damaged keep images whose decoder reported corrupt data\n"
         "      --max-pixels N  refuse larger images, from their header\n"
         "                      (default 268435456, 16384 x 16384)\n"
         "  -r, --recursive     include the images in subfolders\n"
         "      --hidden        include names starting with a dot\n"
         "      --files-from F  also read the paths in F, one a line (- for\n"
         "                      standard input)\n"
         "  -q, --quiet         no progress bar and no summary on standard output\n"
         "      --version       the program's and the library's versions\n"
         "  -h, --help          show this text\n"
         "\n"
         "Each option may be given once. Folders stand for the files in them\n"
         "named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or\n"
         ".heif, sorted by path; every other entry is named on\n"
         "standard error with the reason. Files that cannot be read or are\n"
         "damaged are reported and skipped; the run then exits with status 1.\n";
}

Parsed ParseArguments(const std::vector<std::string>& arguments, Config* config,
                      std::string* error) {
  // getopt_long reorders the pointers of a mutable argv with a program name.
  std::vector<std::string> storage = {"pixelprep-letterbox"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  long jobs = AvailableCpus();
  std::set<int> given;
  optind = 0;  // glibc: start afresh, as every call parses a new list
  opterr = 0;  // the reasons below replace getopt's own messages
  for (int code; (code = getopt_long(argc, argv.data(), kShortOptions,
                                     kLongOptions, nullptr)) != -1;) {
    if (code == 'h') return Parsed::kHelp;
    if (code == kVersion) return Parsed::kVersion;
    if (code == '?' || code == ':') {
      *error = Refusal(code, argv[optind - 1]);
      return Parsed::kError;
    }
    // A second value would silently replace the first; say so instead.
    if (!given.insert(code).second) {
      *error = LongName(code) + " is given twice";
      return Parsed::kError;
    }
    if (!TakeOption(code, optarg != nullptr ? optarg : "", config, &jobs,
                    error)) {
      return Parsed::kError;
    }
  }
  if (!CheckCombinations(*config, given, error)) return Parsed::kError;
  for (int i = optind; i < argc; ++i) config->inputs.push_back(argv[i]);
  for (int c = 0; c < 3; ++c) {
    config->read.pad_rgb[c] = static_cast<uint8_t>(config->options.pad_rgb[c]);
  }
  if (config->inputs.empty() && config->files_from.empty()) {
    *error = "no input images (see --help)";
    return Parsed::kError;
  }
  config->jobs = static_cast<int>(jobs);
  return Parsed::kRun;
}

}  // namespace pixelprep::letterbox
