// One run of pixelprep-letterbox over the inputs of a parsed command line.
#ifndef PIXELPREP_APPS_LETTERBOX_RUN_H_
#define PIXELPREP_APPS_LETTERBOX_RUN_H_

#include "cli.h"

namespace pixelprep::letterbox {

// Letterboxes every input on config.jobs threads and writes the stacked
// tensor, its manifest and, for a single input, the canvas PNG. Prints the
// figures to standard output and one line per failure to standard error.
// Returns the exit status: 0 when every input was letterboxed, 1 otherwise.
int Run(const Config& config);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_RUN_H_
