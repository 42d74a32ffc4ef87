/*
 * Turns an argument list into a filled Config or a one-line reason. ParseArguments runs
 * getopt_long over the list and gives each accepted option to TakeOption, which checks and stores
 * its value, numbers through ParseInt, ParseFloat or ParseTriple. A refused option goes to
 * Refusal, which words the message. What remains after the options becomes the inputs. getopt
 * keeps its position and results in process-wide variables, so two threads must not parse at once.
 * Adding an option takes a row in kLongOptions, a case in TakeOption and a line in Usage.
 */
#include "cli.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "cpus.h"

namespace pixelprep::letterbox {
namespace {

// A canvas of kMaxSize^2 three-byte pixels stays below 2^31 bytes.
constexpr int kMaxSize = 16384;

// Accepts text only if strtol consumes all of it, so "12x" fails. Empty text is refused first, as
// strtol would stop at the terminating zero and the result would pass as 0. errno is cleared
// beforehand because strtol sets it on overflow but does not reset it on success. value is left
// alone on failure.
bool ParseInt(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

// isfinite turns away "inf" and "nan", and also "1e99", which strtof returns as infinity.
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
    // The third part alone must have no comma after it. "1,2" fails at i = 1, where no comma is
    // found, and "1,2,3,4" at i = 2, where one is. Parts already parsed stay in values after a
    // failure.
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
  // Starts above the character codes, so these cannot collide with the letters of the short
  // options; Refusal also relies on 256 as the boundary.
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
};

constexpr char kShortOptions[] = ":s:o:j:rh";  // ':' first: missing values
// A null flag makes getopt_long return the last column, so a long option with a short form shares
// its case in TakeOption. The zero row ends both getopt's search and the loop in NamesLongOption.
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
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

// Applies one option with its value. Returns false with the reason in error.
bool TakeOption(int code, const std::string& value, Config* config, long* jobs,
                std::string* error) {
  Options& o = config->options;
  long number = 0;
  switch (code) {
    // At the upper limit the canvas takes 16384 * 16384 * 3 = 805306368 bytes.
    case 's':
      if (!ParseInt(value, 1, kMaxSize, &number)) {
        *error = "--size must be a whole number from 1 to " +
                 std::to_string(kMaxSize) + ", got '" + value + "'";
        return false;
      }
      o.size = static_cast<int>(number);
      return true;
    // The 0-255 range matters later, when ParseArguments narrows these values to uint8_t.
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
      // With a flag of its own, --mean 0,0,0 still counts as a given mean.
      o.subtract_mean = true;
      return true;
    case kStd:
      // The deviations become divisors, so zero and negative values are refused, though parsing
      // has already stored them in o by then.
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
      // Goes to the caller's long; config->jobs receives it only once the whole command line has
      // passed.
      if (!ParseInt(value, 1, 1024, jobs)) {
        *error =
            "--jobs must be a whole number from 1 to 1024, got '" + value + "'";
        return false;
      }
      return true;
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
      if (!ParseInt(value, 1, io::kLargestMaxPixels, &number)) {
        *error = "--max-pixels must be a whole number from 1 to " +
                 std::to_string(io::kLargestMaxPixels) + ", got '" + value +
                 "'";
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
    // 'h' does not get here, as ParseArguments answers it itself.
    default:
      *error = "unhandled option";
      return false;
  }
}

// Whether element ("--name" or "--name=value") is, or abbreviates, the
// long form of the option with this code.
bool NamesLongOption(const std::string& element, int code) {
  // element must start with "--", which Refusal tests first. In "--size=5" the '=' is at 6, which
  // leaves 4 characters, "size". Without an '=', npos - 2 is still far beyond the end, so substr
  // takes the rest.
  const std::string name = element.substr(2, element.find('=') - 2);
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    // A prefix is enough, since getopt_long accepts abbreviations such as "--si" for "--size".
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
  // When the value is missing, "--size" and "-s" both leave 's' in optopt, so only the text of
  // element tells them apart.
  const bool long_form =
      element.compare(0, 2, "--") == 0 &&
      (optopt == 0 || optopt >= 256 || NamesLongOption(element, optopt));
  const std::string name = long_form ? element.substr(0, element.find('='))
                                     : std::string("-") + char(optopt);
  // The order of these tests matters. "--help=1" arrives as '?' with optopt 'h' and takes no
  // value; "--foo" has optopt 0 and is unknown; "-rx" leaves 'x' and is reported as "-x".
  if (result == ':') return name + " needs a value";
  if (long_form && optopt != 0) return name + " takes no value (see --help)";
  return "unknown option " + name + " (see --help)";
}

}  // namespace

// The defaults and limits are plain text here, so they have to be edited by hand along with the
// values they describe.
std::string Usage() {
  return "usage: pixelprep-letterbox [options] IMAGE|FOLDER...\n"
         "\n"
         "Letterboxes PNG or JPEG photos into a square canvas (aspect ratio\n"
         "kept, centred on a pad colour) and writes them as one float32 "
         "tensor.\n"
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
         "  -j, --jobs N        worker threads (default: the CPUs this process "
         "may\n"
         "                      use, as taskset and a cgroup CPU quota allow)\n"
         "      --ignore-orientation  keep the stored pixel order instead of\n"
         "                      turning photos upright by their EXIF tag\n"
         "      --alpha drop|pad  drop alpha, keeping the stored colours\n"
         "                      (default), or composite it onto the pad "
         "colour\n"
         "      --allow-damaged keep images whose decoder reported corrupt "
         "data\n"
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

// config should be freshly made: inputs are appended to it, and options not mentioned keep the
// values they had. After kHelp or kError it may be partly filled.
Parsed ParseArguments(const std::vector<std::string>& arguments, Config* config,
                      std::string* error) {
  // getopt_long reorders the pointers of a mutable argv with a program name.
  std::vector<std::string> storage = {"pixelprep-letterbox"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of storage, so storage must not grow or change from here on.
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  // The default, which --jobs overwrites through TakeOption.
  long jobs = AvailableCpus();
  optind = 0;  // glibc: start afresh, as every call parses a new list
  opterr = 0;  // the reasons below replace getopt's own messages
  for (int code; (code = getopt_long(argc, argv.data(), kShortOptions,
                                     kLongOptions, nullptr)) != -1;) {
    // Options are taken in order, so "--help --nope" asks for the help while "--nope --help" is an
    // error.
    if (code == 'h') return Parsed::kHelp;
    if (code == '?' || code == ':') {
      *error = Refusal(code, argv[optind - 1]);
      return Parsed::kError;
    }
    // optarg is null for an option without a value, and a std::string must not be built from null.
    if (!TakeOption(code, optarg != nullptr ? optarg : "", config, &jobs,
                    error)) {
      return Parsed::kError;
    }
  }
  // By default getopt_long has moved the options ahead of the other arguments by now, and those
  // keep their order.
  for (int i = optind; i < argc; ++i) config->inputs.push_back(argv[i]);
  // The decoder gets its own copy of the pad colour. Copying after the loop covers the default
  // too, and lets --pad and --alpha come in either order.
  for (int c = 0; c < 3; ++c) {
    config->read.pad_rgb[c] = static_cast<uint8_t>(config->options.pad_rgb[c]);
  }
  // A --files-from list is enough on its own, with no path on the command line.
  if (config->inputs.empty() && config->files_from.empty()) {
    *error = "no input images (see --help)";
    return Parsed::kError;
  }
  config->jobs = static_cast<int>(jobs);
  return Parsed::kRun;
}

}  // namespace pixelprep::letterbox
