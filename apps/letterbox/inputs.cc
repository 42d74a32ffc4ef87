/*
 * Turns the arguments of a run into a flat list of image paths, and reads further paths from a
 * list file or standard input. ExpandInputs keeps an argument that is not a folder untouched and
 * hands a folder to ListFolder, which calls itself for subfolders and sorts each entry into images
 * or passed-over entries with a reason. Each folder's results are sorted on their own and then
 * appended, so the order of the arguments survives. ReadPathList only collects lines; it neither
 * expands folders nor checks that a path exists.
 */
#include "inputs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace pixelprep::letterbox {
namespace {

namespace fs = std::filesystem;

// Lists folder into files and passed_over. A subfolder that cannot be listed
// is passed over with the reason; the folder itself failing is an error.
bool ListFolder(const fs::path& folder, const Listing& listing, std::vector<std::string>* files,
                std::vector<PassedOver>* passed_over, std::error_code* code) {
  for (fs::directory_iterator it(folder, *code), end; !*code && it != end; it.increment(*code)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    const auto pass = [&](const char* reason) { passed_over->push_back({path.string(), reason}); };
    std::error_code link_code;
    // symlink_status describes the entry itself, status what it leads to; both are needed to tell
    // a folder from a link to one.
    const fs::file_status link = it->symlink_status(link_code);
    std::error_code target_code;
    const fs::file_status target = it->status(target_code);
    if (!listing.hidden && name[0] == '.') {
      pass("hidden (--hidden includes it)");
    } else if (target_code == std::errc::too_many_symbolic_link_levels) {
      // Tested before the none type below, which a loop also yields; otherwise the loop would be
      // listed as an image.
      pass("symbolic link loop");
    } else if (target.type() == fs::file_type::none) {
      // What it is cannot be told (a path past PATH_MAX): reading it
      // fails with the reason, so the run names it and counts it skipped.
      files->push_back(path.string());
    } else if (fs::is_symlink(link) && !fs::exists(target)) {
      pass("dangling symbolic link");
    } else if (fs::is_directory(target)) {
      if (fs::is_symlink(link)) {
        // Not following these also keeps the recursion from going round in a cycle.
        pass("symbolic link to a folder (not followed)");
      } else if (!listing.recursive) {
        pass("folder (-r includes it)");
      } else {
        // A code of its own, as a failure written to *code would end the loop over the parent.
        std::error_code sub_code;
        if (!ListFolder(path, listing, files, passed_over, &sub_code)) {
          passed_over->push_back({path.string(), "cannot list: " + sub_code.message()});
        }
      }
    } else if (!fs::is_regular_file(target)) {
      pass("not a regular file");
    } else if (!HasImageExtension(name)) {
      pass("not named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or .heif");
    } else {
      files->push_back(path.string());
    }
  }
  return !*code;
}

bool ByPath(const PassedOver& a, const PassedOver& b) { return a.path < b.path; }

}  // namespace

bool HasImageExtension(const std::string& name) {
  // Only the last dot counts: "a.tar.PNG" gives "png" and matches, while "photo." gives an empty
  // extension and does not.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) {
    // tolower is undefined for negative values, which bytes from 0x80 up are where char is signed.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static const char* const kExtensions[] = {"png",  "jpg", "jpeg", "webp", "tif",
                                            "tiff", "bmp", "avif", "heic", "heif"};
  for (const char* known : kExtensions) {
    if (extension == known) return true;
  }
  return false;
}

bool ExpandInputs(const std::vector<std::string>& arguments, const Listing& listing,
                  std::vector<std::string>* files, std::vector<PassedOver>* passed_over,
                  std::string* error) {
  for (const std::string& argument : arguments) {
    std::error_code code;
    // A path that is missing or cannot be examined also gives false here, so it is kept as a file.
    if (!fs::is_directory(argument, code)) {
      files->push_back(argument);
      continue;
    }
    std::vector<std::string> found;
    std::vector<PassedOver> passed;
    if (!ListFolder(argument, listing, &found, &passed, &code)) {
      *error = argument + ": " + code.message();
      return false;
    }
    // Directory order is unspecified. Whole paths are compared, so "a-b.png" comes before
    // "a/b.png" ('-' is below '/').
    std::sort(found.begin(), found.end());
    std::sort(passed.begin(), passed.end(), ByPath);
    files->insert(files->end(), found.begin(), found.end());
    passed_over->insert(passed_over->end(), passed.begin(), passed.end());
  }
  return true;
}

bool ReadPathList(const std::string& list_path, std::vector<std::string>* paths,
                  std::string* error) {
  std::ifstream file;
  if (list_path != "-") {
    file.open(list_path);
    if (!file) {
      *error = list_path + ": " + std::strerror(errno);
      return false;
    }
  }
  std::istream& in = list_path == "-" ? std::cin : file;
  const std::string list_name = list_path == "-" ? std::string("standard input") : list_path;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Empty lines count too, so the number in an error matches the line in the list.
    ++number;
    // The system would read the path only up to the NUL, the manifest name
    // all of it.
    if (line.find('\0') != std::string::npos) {
      *error = list_name + ": line " + std::to_string(number) + " holds a NUL byte";
      return false;
    }
    if (!line.empty()) paths->push_back(line);
  }
  // getline stops the loop at the end of the list and on an error alike; only bad() tells a failed
  // read apart.
  if (in.bad()) {
    *error = list_name + ": read failed";
    return false;
  }
  return true;
}

}  // namespace pixelprep::letterbox
