// The check that keeps a run from replacing its own inputs: an output path
// that is the same file as an input (the same device and inode, symlinks
// and hard links included) is refused before any work is done.
#ifndef PIXELPREP_APPS_LETTERBOX_OUTPUT_GUARD_H_
#define PIXELPREP_APPS_LETTERBOX_OUTPUT_GUARD_H_

#include <string>
#include <vector>

namespace pixelprep::letterbox {

// Finds the first output that is also an input. Paths that do not exist
// are no clash. Returns false when there is none.
bool FindOutputThatIsAnInput(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs, std::string* output,
                             std::string* input);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_OUTPUT_GUARD_H_
