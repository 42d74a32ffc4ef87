/*
 * Builds the list of files for a run: ExpandInputs passes other paths through and puts in place of
 * each folder a sorted block of the regular files that HasImageExtension accepts.
 */
#include "inputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace pixelprep::letterbox {

bool HasImageExtension(const std::string& name) {
  // The last dot decides, so "a.png.txt" is refused.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension == "png" || extension == "jpg" || extension == "jpeg";
}

bool ExpandInputs(const std::vector<std::string>& arguments,
                  std::vector<std::string>* files, std::string* error) {
  namespace fs = std::filesystem;
  for (const std::string& argument : arguments) {
    std::error_code code;
    if (!fs::is_directory(argument, code)) {
      files->push_back(argument);
      continue;
    }
    std::vector<std::string> found;
    // increment overwrites code, so a failed type check on one entry does not end the listing.
    for (fs::directory_iterator it(argument, code), end; !code && it != end;
         it.increment(code)) {
      if (it->is_regular_file(code) &&
          HasImageExtension(it->path().filename().string())) {
        found.push_back(it->path().string());
      }
    }
    if (code) {
      *error = argument + ": " + code.message();
      return false;
    }
    // Directory order is unspecified; sorting per folder keeps the arguments' own order.
    std::sort(found.begin(), found.end());
    files->insert(files->end(), found.begin(), found.end());
  }
  return true;
}

}  // namespace pixelprep::letterbox
