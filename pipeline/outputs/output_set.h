// The files of one output set (STEM.npy or STEM-00000.npy ..., STEM.json,
// STEM.png, the previews, the Dask job's journal) as runs share them: one
// run at a time holds a set, and the run that holds it removes what an
// earlier one, killed, left behind.
#ifndef PIXELPREP_PIPELINE_OUTPUTS_OUTPUT_SET_H_
#define PIXELPREP_PIPELINE_OUTPUTS_OUTPUT_SET_H_

#include <string>
#include <vector>

namespace pixelprep::outputs {

// The name of a temporary of the output called base: ".<base>.<16 hex
// digits>.tmp" from random bits, hidden, tied to its output, unguessable.
std::string TemporaryName(const std::string& base, unsigned long long bits);

// Whether name is a temporary (TemporaryName) of one of the files of the set
// whose names start with base.
bool IsLeftover(const std::string& base, const std::string& name);

// Takes the set of stem for this process. The hold is an abstract socket
// named after the output folder (device, inode) and the stem's last part:
// the kernel lets one process hold it and drops it however the process ends,
// SIGKILL included, so no file is left to clean up. Returns true with
// *handle set for Release (-1: nothing to hold, as the folder does not exist
// and nothing can be written there), or false with "stem: another run is
// writing these outputs" or the system's reason.
bool Hold(const std::string& stem, int* handle, std::string* error);
void Release(int handle);

// Removes the leftovers (IsLeftover) beside stem, except any that is the
// same file as one of keep (the inputs). Call while holding the set. Returns
// false with "path: reason" when one cannot be removed.
bool RemoveLeftovers(const std::string& stem, const std::vector<std::string>& keep,
                     std::string* error);

}  // namespace pixelprep::outputs

#endif  // PIXELPREP_PIPELINE_OUTPUTS_OUTPUT_SET_H_
