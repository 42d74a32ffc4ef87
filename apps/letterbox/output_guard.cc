/*
 * Compares each output with each input by file identity rather than by path text, and reports the
 * first pair that match.
 */
#include "output_guard.h"

#include <sys/stat.h>

namespace pixelprep::letterbox {

bool FindOutputThatIsAnInput(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs, std::string* output,
                             std::string* input) {
  for (const std::string& out : outputs) {
    struct stat out_stat;
    if (stat(out.c_str(), &out_stat) != 0) continue;
    for (const std::string& in : inputs) {
      struct stat in_stat;
      // Inode numbers are unique only within one file system, so the device must match too.
      if (stat(in.c_str(), &in_stat) == 0 && in_stat.st_dev == out_stat.st_dev &&
          in_stat.st_ino == out_stat.st_ino) {
        *output = out;
        *input = in;
        return true;
      }
    }
  }
  return false;
}

}  // namespace pixelprep::letterbox
