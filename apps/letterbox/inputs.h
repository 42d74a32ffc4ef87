// The images a run works on: files as given, folders replaced by the photo
// files in them (told by their names' extensions), sorted by path.
#ifndef PIXELPREP_APPS_LETTERBOX_INPUTS_H_
#define PIXELPREP_APPS_LETTERBOX_INPUTS_H_

#include <string>
#include <vector>

namespace pixelprep::letterbox {

struct Listing {
  bool recursive = false;  // descend into subfolders
  bool hidden = false;     // include names starting with a dot
};

// A folder entry that is not an image of the run, and why.
struct PassedOver {
  std::string path;
  std::string reason;
};

// A name ending in .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic
// or .heif, in any letter case. Folders are listed by name, not content, so
// that listing opens no file; the reader tells the format by content.
bool HasImageExtension(const std::string& name);

// Expands arguments in order. A path that is not a folder is kept as it is
// (reading it later reports what is wrong with it). A folder gives its image
// files, named as the folder was given joined with their path inside it and
// sorted by those names' bytes; every other entry lands in passed_over.
// Symbolic links to files are followed, links to folders are not. Returns
// false with a reason when a folder given cannot be listed.
bool ExpandInputs(const std::vector<std::string>& arguments, const Listing& listing,
                  std::vector<std::string>* files, std::vector<PassedOver>* passed_over,
                  std::string* error);

// Appends the lines of list_path ("-" for standard input) to paths, one path
// a line; empty lines are ignored. Returns false with a reason when the list
// cannot be read.
bool ReadPathList(const std::string& list_path, std::vector<std::string>* paths,
                  std::string* error);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_APPS_LETTERBOX_INPUTS_H_
