#include "cli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cpus.h"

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
                            "--output", "-j", "--jobs", "--alpha",
                            "--max-pixels", "--files-from"}) {
    if (name == known) return true;
  }
  return false;
}

}  // namespace

std::string Usage() {
  return "usage: pixelprep-letterbox [options] IMAGE|FOLDER...\n"
         "\n"
         "Letterboxes PNG or JPEG photos into a square canvas (aspect ratio\n"
         "kept, centred on a pad colour) and writes them as one float32 tensor.\n"
         "\n"
         "  -s, --size N        canvas side in pixels (default 640)\n"
         "      --pad R,G,B     pad colour, 0-255 each (default 114,114,114)\n"
         "      --mean R,G,B    subtract this mean, on the [0, 1] scale\n"
         "                      (ImageNet: 0.485,0.456,0.406)\n"
         "      --std R,G,B     divide by this deviation, on the [0, 1] scale\n"
         "                      (default 1,1,1; ImageNet: 0.229,0.224,0.225)\n"
         "      --gray          one gray channel instead of red, green, blue\n"
         "      --interleaved   N x H x W x C instead of N x C x H x W\n"
         "  -o, --output PATH   write PATH.npy, PATH.json and, for one image,\n"
         "                      PATH.png (default letterbox)\n"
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
         "  -h, --help          show this text\n"
         "\n"
         "Folders stand for the .png, .jpg and .jpeg files in them, sorted by\n"
         "path; every other entry is named on standard error with the reason.\n"
         "Files that cannot be read or are damaged are reported and skipped;\n"
         "the run then exits with status 1.\n";
}

Parsed ParseArguments(const std::vector<std::string>& arguments,
                      Config* config, std::string* error) {
  Options& o = config->options;
  long jobs = AvailableCpus();
  bool options_done = false;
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
    if (name == "--gray") {
      o.gray = true;
      continue;
    }
    if (name == "--interleaved") {
      o.interleaved = true;
      continue;
    }
    if (name == "--ignore-orientation") {
      config->read.apply_orientation = false;
      continue;
    }
    if (name == "--allow-damaged") {
      config->read.allow_damaged = true;
      continue;
    }
    if (name == "-r" || name == "--recursive") {
      config->listing.recursive = true;
      continue;
    }
    if (name == "--hidden") {
      config->listing.hidden = true;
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
      if (!ParseInt(value, 1, kMaxSize, &number)) {
        *error = "--size must be a whole number from 1 to " +
                 std::to_string(kMaxSize) + ", got '" + value + "'";
        return Parsed::kError;
      }
      o.size = static_cast<int>(number);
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
    } else if (name == "-o" || name == "--output") {
      if (value.empty()) {
        *error = "--output needs a path";
        return Parsed::kError;
      }
      config->output = value;
    } else if (name == "--alpha") {
      if (value != "drop" && value != "pad") {
        *error = "--alpha must be drop or pad, got '" + value + "'";
        return Parsed::kError;
      }
      config->read.alpha = value == "pad" ? io::Alpha::kPad : io::Alpha::kDrop;
    } else if (name == "--max-pixels") {
      if (!ParseInt(value, 1, io::kLargestMaxPixels, &number)) {
        *error = "--max-pixels must be a whole number from 1 to " +
                 std::to_string(io::kLargestMaxPixels) + ", got '" + value + "'";
        return Parsed::kError;
      }
      config->read.max_pixels = number;
    } else if (name == "--files-from") {
      if (value.empty()) {
        *error = "--files-from needs a path";
        return Parsed::kError;
      }
      config->files_from = value;
    } else {  // -j, --jobs
      if (!ParseInt(value, 1, 1024, &jobs)) {
        *error = "--jobs must be a whole number from 1 to 1024, got '" +
                 value + "'";
        return Parsed::kError;
      }
    }
  }
  for (int c = 0; c < 3; ++c) {
    config->read.pad_rgb[c] = static_cast<uint8_t>(o.pad_rgb[c]);
  }
  if (config->inputs.empty() && config->files_from.empty()) {
    *error = "no input images (see --help)";
    return Parsed::kError;
  }
  config->jobs = static_cast<int>(jobs);
  return Parsed::kRun;
}

}  // namespace pixelprep::letterbox
