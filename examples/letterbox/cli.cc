#include "cli.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "cpus.h"
#include "manifest.h"

namespace pixelprep::letterbox {
namespace {

// A canvas of kMaxSize^2 three-byte pixels stays below 2^31 bytes.
constexpr int kMaxSize = 16384;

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

bool TakesValue(const std::string& name) {
  for (const char* known : {"-s", "--size", "--pad", "--mean", "--std", "-o",
                            "--output", "-j", "--jobs", "--fit", "--align",
                            "--stride", "--dtype", "--shard-size"}) {
    if (name == known) return true;
  }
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

}  // namespace

std::string VersionLines() {
  return "pixelprep-letterbox " + VersionText() + "\nlibpixelprep " +
         VersionText() + "\n";
}

std::string Usage() {
  return "usage: pixelprep-letterbox [options] IMAGE|FOLDER...\n"
         "\n"
         "Letterboxes PNG or JPEG photos onto a canvas (aspect ratio kept,\n"
         "centred on a pad colour) and writes them as one tensor, or as shards.\n"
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
         "  -q, --quiet         no progress bar and no summary on standard output\n"
         "      --version       the program's and the library's versions\n"
         "  -h, --help          show this text\n"
         "\n"
         "Folders stand for the .png, .jpg and .jpeg files in them, in name\n"
         "order. Files that cannot be read are reported and skipped; the run\n"
         "then exits with status 1.\n";
}

Parsed ParseArguments(const std::vector<std::string>& arguments,
                      Config* config, std::string* error) {
  Options& o = config->options;
  long jobs = AvailableCpus();
  bool options_done = false;
  bool stride_given = false;
  bool std_given = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    if (options_done || name.size() < 2 || name[0] != '-') {
      config->inputs.push_back(name);
      continue;
    }
    if (name == "--") {
      options_done = true;
      continue;
    }
    if (name == "-h" || name == "--help") return Parsed::kHelp;
    if (name == "--version") return Parsed::kVersion;
    if (name == "-q" || name == "--quiet") {
      config->quiet = true;
      continue;
    }
    if (name == "--no-upscale") {
      o.no_upscale = true;
      continue;
    }
    if (name == "--minimal") {
      o.minimal = true;
      continue;
    }
    if (name == "--preview") {
      config->preview = true;
      continue;
    }
    if (name == "--bgr") {
      o.bgr = true;
      continue;
    }
    if (name == "--gray") {
      o.gray = true;
      continue;
    }
    if (name == "--interleaved") {
      o.interleaved = true;
      continue;
    }
    // The remaining options take a value, as "--name value" or "--name=value".
    std::string value;
    const size_t equals = name.find('=');
    const bool inline_value =
        name.compare(0, 2, "--") == 0 && equals != std::string::npos;
    if (inline_value) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (!TakesValue(name)) {
      *error = "unknown option " + name + " (see --help)";
      return Parsed::kError;
    }
    if (!inline_value) {
      if (i + 1 == arguments.size()) {
        *error = name + " needs a value";
        return Parsed::kError;
      }
      value = arguments[++i];
    }
    long number = 0;
    if (name == "-s" || name == "--size") {
      if (!ParseSize(value, &o.width, &o.height)) {
        *error = "--size must be W or WxH, whole numbers from 1 to " +
                 std::to_string(kMaxSize) + ", got '" + value + "'";
        return Parsed::kError;
      }
    } else if (name == "--fit") {
      if (value == "letterbox") {
        o.fit = Fit::kLetterbox;
      } else if (value == "crop") {
        o.fit = Fit::kCrop;
      } else if (value == "stretch") {
        o.fit = Fit::kStretch;
      } else {
        *error = "--fit must be letterbox, crop or stretch, got '" + value + "'";
        return Parsed::kError;
      }
    } else if (name == "--align") {
      if (value == "center") {
        o.align = Align::kCenter;
      } else if (value == "top-left") {
        o.align = Align::kTopLeft;
      } else {
        *error = "--align must be center or top-left, got '" + value + "'";
        return Parsed::kError;
      }
    } else if (name == "--stride") {
      if (!ParseInt(value, 1, 4096, &number)) {
        *error = "--stride must be a whole number from 1 to 4096, got '" +
                 value + "'";
        return Parsed::kError;
      }
      o.stride = static_cast<int>(number);
      stride_given = true;
    } else if (name == "--dtype") {
      if (!ParseDtype(value, &o.dtype)) {
        *error = "--dtype must be float32, float16 or uint8, got '" + value + "'";
        return Parsed::kError;
      }
    } else if (name == "--shard-size") {
      if (!ParseInt(value, 1, INT32_MAX, &number)) {
        *error = "--shard-size must be a whole number from 1 to " +
                 std::to_string(INT32_MAX) + ", got '" + value + "'";
        return Parsed::kError;
      }
      config->shard_size = number;
    } else if (name == "--pad") {
      if (!ParseTriple(value, o.pad_rgb, [](const std::string& t, int* v) {
            long n = 0;
            if (!ParseInt(t, 0, 255, &n)) return false;
            *v = static_cast<int>(n);
            return true;
          })) {
        *error = "--pad must be three numbers 0-255 like 114,114,114, got '" +
                 value + "'";
        return Parsed::kError;
      }
    } else if (name == "--mean") {
      if (!ParseTriple(value, o.mean_rgb, ParseFloat)) {
        *error = "--mean must be three numbers like 0.485,0.456,0.406, got '" +
                 value + "'";
        return Parsed::kError;
      }
      o.subtract_mean = true;
    } else if (name == "--std") {
      if (!ParseTriple(value, o.std_rgb, ParseFloat) || !(o.std_rgb[0] > 0) ||
          !(o.std_rgb[1] > 0) || !(o.std_rgb[2] > 0)) {
        *error =
            "--std must be three positive numbers like 0.229,0.224,0.225, "
            "got '" + value + "'";
        return Parsed::kError;
      }
      std_given = true;
    } else if (name == "-o" || name == "--output") {
      if (value.empty()) {
        *error = "--output needs a path";
        return Parsed::kError;
      }
      config->output = value;
    } else {  // -j, --jobs
      if (!ParseInt(value, 1, 1024, &jobs)) {
        *error = "--jobs must be a whole number from 1 to 1024, got '" +
                 value + "'";
        return Parsed::kError;
      }
    }
  }
  if (stride_given && !o.minimal) {
    *error = "--stride is for --minimal";
    return Parsed::kError;
  }
  if (o.minimal && o.fit != Fit::kLetterbox) {
    *error = "--minimal is for --fit letterbox";
    return Parsed::kError;
  }
  if (o.dtype == Dtype::kUint8 && o.gray) {
    *error = "--dtype uint8 gives the canvas bytes, which have no gray channel";
    return Parsed::kError;
  }
  if (o.dtype == Dtype::kUint8 && (o.subtract_mean || std_given)) {
    *error = "--dtype uint8 gives the canvas bytes, without --mean or --std";
    return Parsed::kError;
  }
  if (config->inputs.empty()) {
    *error = "no input images (see --help)";
    return Parsed::kError;
  }
  config->jobs = static_cast<int>(jobs);
  return Parsed::kRun;
}

}  // namespace pixelprep::letterbox
