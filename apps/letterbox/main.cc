// pixelprep-letterbox: prepares photos for a detection or classification
// model the way its training pipeline did, with pixelprep's exact routines.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli.h"
#include "run.h"

int main(int argc, char** argv) {
  using namespace pixelprep::letterbox;
  Config config;
  std::string error;
  switch (ParseArguments(std::vector<std::string>(argv + 1, argv + argc), &config, &error)) {
    case Parsed::kHelp:
      std::fputs(Usage().c_str(), stdout);
      return 0;
    case Parsed::kVersion:
      std::fputs(VersionLines().c_str(), stdout);
      return 0;
    case Parsed::kError:
      std::fprintf(stderr, "pixelprep-letterbox: %s\n", error.c_str());
      return 2;
    case Parsed::kRun:
      break;
  }
  const std::string values = NonFiniteSamples(config.options);
  if (!values.empty()) {
    std::fprintf(stderr, "pixelprep-letterbox: --mean and --std: %s\n", values.c_str());
    return 2;
  }
  try {
    return Run(config);
  } catch (const std::exception& e) {  // out of memory, most likely
    std::fprintf(stderr, "pixelprep-letterbox: %s\n", e.what());
    return 1;
  }
}
