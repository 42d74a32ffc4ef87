// The command line of pixelprep-letterbox.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_CLI_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_CLI_H_

#include <string>
#include <vector>

#include "image_io.h"
#include "inputs.h"
#include "letterbox.h"

namespace pixelprep::letterbox {

struct Config {
  Options options;
  std::string output = "letterbox";  // writes <output>.npy, .json (, .png)
  int jobs = 0;                      // worker threads; 0 until parsed
  std::vector<std::string> inputs;   // files and folders, in order
  std::string files_from;            // a list of more inputs, "-" for stdin
  Listing listing;                   // how folders are listed
  io::ReadOptions read;              // how photos are decoded
};

enum class Parsed { kRun, kHelp, kError };

// Parses arguments (without the program name). On kError, error holds a
// one-line reason.
Parsed ParseArguments(const std::vector<std::string>& arguments,
                      Config* config, std::string* error);

// The --help text.
std::string Usage();

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_CLI_H_
