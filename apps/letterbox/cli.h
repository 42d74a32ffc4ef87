// The command line of pixelprep-letterbox.
#ifndef PIXELPREP_APPS_LETTERBOX_CLI_H_
#define PIXELPREP_APPS_LETTERBOX_CLI_H_

#include <cstdint>
#include <string>
#include <vector>

#include "digest.h"
#include "image_io.h"
#include "inputs.h"
#include "letterbox.h"
#include "presets.h"

namespace pixelprep::letterbox {

struct Config {
  Preset preset = Preset::kNone;  // what options and read were set from
  Options options;
  std::string output = "letterbox";                         // writes <output>.npy, .json (, .png)
  int jobs = 0;                                             // worker threads; 0 until parsed
  int64_t shard_size = 0;                                   // items per tensor file; 0: one file
  bool webdataset = false;                                  // tar shards of samples
  digest::Algorithm digest = digest::Algorithm::kXxh3_128;  // of items and files
  bool quiet = false;                                       // no progress bar, no summary
  bool preview = false;                                     // a PNG of every image's canvas
  bool shrink_on_load = false;      // JPEGs decoded at the scale the fit needs
  std::vector<std::string> inputs;  // files and folders, in order
  std::string files_from;           // a list of more inputs, "-" for stdin
  Listing listing;                  // how folders are listed
  io::ReadOptions read;             // how photos are decoded
};

enum class Parsed { kRun, kHelp, kVersion, kError };

// Parses arguments (without the program name). On kError, error holds a
// one-line reason.
Parsed ParseArguments(const std::vector<std::string>& arguments, Config* config,
                      std::string* error);

// The --help text.
std::string Usage();

// The --version text: the program's and the library's versions.
std::string VersionLines();

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_CLI_H_
