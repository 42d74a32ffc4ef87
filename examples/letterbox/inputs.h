// The images a run works on: files as given, folders replaced by the PNG
// and JPEG files directly inside them in name order.
#ifndef PIXELPREP_EXAMPLES_LETTERBOX_INPUTS_H_
#define PIXELPREP_EXAMPLES_LETTERBOX_INPUTS_H_

#include <string>
#include <vector>

namespace pixelprep::letterbox {

// A name ending in .png, .jpg or .jpeg, in any letter case.
bool HasImageExtension(const std::string& name);

// Expands arguments in order. A path that is not a folder is kept as it is
// (reading it later reports what is wrong with it). Returns false with a
// reason when a folder cannot be listed.
bool ExpandInputs(const std::vector<std::string>& arguments,
                  std::vector<std::string>* files, std::string* error);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_EXAMPLES_LETTERBOX_INPUTS_H_
