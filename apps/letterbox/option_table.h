// pixelprep-letterbox's options as getopt_long and --help take them, made
// from the pipeline library's table (PixelprepProgramOptions).
#ifndef PIXELPREP_APPS_LETTERBOX_OPTION_TABLE_H_
#define PIXELPREP_APPS_LETTERBOX_OPTION_TABLE_H_

#include <getopt.h>

#include <string>
#include <vector>

#include "pixelprep/pipeline.h"

namespace pixelprep::letterbox {

struct OptionTable {
  // Each record's code is its short letter, or kFirstLongOnly and up.
  static constexpr int kFirstLongOnly = 256;

  std::vector<option> long_options;             // in table order, then a zero record
  std::string short_options;                    // ':' first: missing values reported
  std::vector<const PixelprepOption*> by_code;  // null where no option

  // The record of a code getopt_long returned, or null.
  const PixelprepOption* Find(int code) const;
};

// Made once, on first use.
const OptionTable& ProgramOptionTable();

// The options part of --help: per option its forms and value, then its
// text, the first line from column 22 on and the others indented to it.
std::string OptionHelp();

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_OPTION_TABLE_H_
