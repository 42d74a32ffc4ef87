// The C entry points of output sets and of the CPUs a process may use, for
// the Python package and its Dask job: the same hold and the same leftovers
// as pixelprep-letterbox's.
#include <exception>
#include <string>
#include <vector>

#include "cpus.h"
#include "output_set.h"
#include "pixelprep/pipeline.h"
#include "report.h"
#include "tar_member.h"

using pixelprep::capi::Report;

// On a null argument or an exception the handle is not written. Otherwise it receives what Hold
// stored, or the initial -1 if Hold stored nothing, even when the hold was refused.
extern "C" int PixelprepHoldOutputs(const char* stem, int32_t* handle, char* error,
                                    size_t error_size) {
  if (stem == nullptr || handle == nullptr) {
    Report("no output given", error, error_size);
    return 1;
  }
  try {
    std::string reason;
    int held = -1;
    const bool ok = pixelprep::outputs::Hold(stem, &held, &reason);
    *handle = held;
    // Runs on success too, so an empty reason clears old text from the caller's buffer.
    Report(reason, error, error_size);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    Report(std::string(stem) + ": " + e.what(), error, error_size);
    return 1;
  }
}

extern "C" void PixelprepReleaseOutputs(int32_t handle) { pixelprep::outputs::Release(handle); }

// A null keep is accepted when keep_count is 0 and gives an empty list of names to keep.
extern "C" int PixelprepRemoveLeftovers(const char* stem, const char* const* keep,
                                        size_t keep_count, char* error, size_t error_size) {
  if (stem == nullptr || (keep == nullptr && keep_count > 0)) {
    Report("no output given", error, error_size);
    return 1;
  }
  try {
    // Copies the C strings into std::string, so the entries of keep must be non-null and
    // terminated.
    const std::vector<std::string> inputs(keep, keep + keep_count);
    std::string reason;
    const bool ok = pixelprep::outputs::RemoveLeftovers(stem, inputs, &reason);
    Report(reason, error, error_size);
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    Report(std::string(stem) + ": " + e.what(), error, error_size);
    return 1;
  }
}

// The return value follows TarMemberHeader's result, not whether a reason was given; the reason is
// copied out in both cases.
extern "C" int PixelprepTarMemberHeader(const char* name, uint64_t size, uint8_t* header,
                                        char* error, size_t error_size) {
  if (name == nullptr || header == nullptr) {
    Report("no tar member given", error, error_size);
    return 1;
  }
  std::string reason;
  const bool ok = pixelprep::outputs::TarMemberHeader(name, size, header, &reason);
  Report(reason, error, error_size);
  return ok ? 0 : 1;
}

extern "C" int32_t PixelprepAvailableCpus(void) {
  try {
    return pixelprep::host::AvailableCpus();
  } catch (const std::exception&) {
    // One CPU is the fallback, so a caller sizing its workers by this number still gets a usable
    // count.
    return 1;
  }
}
