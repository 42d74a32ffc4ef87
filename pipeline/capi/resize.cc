// The resize filter C entry points over filter.h.
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "filter.h"
#include "pixelprep/pipeline.h"
#include "report.h"

namespace filters = pixelprep::filters;
using pixelprep::capi::Report;

extern "C" const char* PixelprepFilterName(int32_t filter) { return filters::FilterName(filter); }

// A null argument or an unknown name returns 1 and leaves filter unwritten.
extern "C" int PixelprepFilterByName(const char* name, int32_t* filter) {
  filters::Filter found;
  if (name == nullptr || filter == nullptr || !filters::FilterByName(name, &found)) return 1;
  *filter = static_cast<int32_t>(found);
  return 0;
}

extern "C" int PixelprepResize(const ImageBuffer* src, ImageBuffer* dst, int32_t filter,
                               int32_t flags, char* error, size_t error_size) {
  Report("", error, error_size);
  try {
    if (src == nullptr || dst == nullptr) {
      Report("no source or destination given", error, error_size);
      return 1;
    }
    // The name lookup doubles as the validity test, so the cast to Filter further down sees a
    // number that has a name.
    if (filters::FilterName(filter) == nullptr) {
      Report("unknown filter " + std::to_string(filter), error, error_size);
      return 1;
    }
    // Masks off the one known bit; whatever is left is an unknown flag and is refused instead of
    // being ignored.
    if ((flags & ~PIXELPREP_RESIZE_NO_ALPHA) != 0) {
      Report("unknown flags " + std::to_string(flags), error, error_size);
      return 1;
    }
    // The flag is negative and the argument positive: flags 0 passes true,
    // PIXELPREP_RESIZE_NO_ALPHA passes false. An empty reason means the resize was done.
    const std::string reason = filters::Resize(*src, *dst, static_cast<filters::Filter>(filter),
                                               (flags & PIXELPREP_RESIZE_NO_ALPHA) == 0);
    Report(reason, error, error_size);
    return reason.empty() ? 0 : 1;
  } catch (const std::bad_alloc&) {
    Report("out of memory", error, error_size);
  } catch (const std::exception& e) {
    Report(e.what(), error, error_size);
  }
  return 1;
}
