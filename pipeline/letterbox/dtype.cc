/*
 * Describes each sample type through one constant table and converts float32 samples to the chosen
 * type as they are stored.
 */
#include "dtype.h"

#include <cstdint>
#include <cstring>

#include "half.h"

namespace pixelprep::letterbox {
namespace {

struct DtypeInfo {
  Dtype dtype;
  const char* name;
  const char* descr;
  size_t bytes;
};

// Info indexes this table by the enum's value, so the rows must stay in the order of Dtype's
// enumerators.
constexpr DtypeInfo kDtypes[] = {{Dtype::kFloat32, "float32", "<f4", 4},
                                 {Dtype::kFloat16, "float16", "<f2", 2},
                                 {Dtype::kUint8, "uint8", "|u1", 1}};

const DtypeInfo& Info(Dtype dtype) { return kDtypes[static_cast<int>(dtype)]; }

}  // namespace

const char* DtypeName(Dtype dtype) { return Info(dtype).name; }
const char* NpyDescr(Dtype dtype) { return Info(dtype).descr; }
size_t SampleBytes(Dtype dtype) { return Info(dtype).bytes; }

void StoreSamples(const float* values, size_t count, Dtype dtype, void* out) {
  static_assert(sizeof(float) == 4, "float32 samples");
  switch (dtype) {
    case Dtype::kFloat32:
      std::memcpy(out, values, count * sizeof(float));
      break;
    case Dtype::kFloat16:
      // Unlike the byte copy above, this writes through a uint16_t pointer, so out must be aligned
      // for one.
      FloatsToHalves(values, static_cast<uint16_t*>(out), count);
      break;
    case Dtype::kUint8: {
      uint8_t* bytes = static_cast<uint8_t*>(out);
      for (size_t i = 0; i < count; ++i) {
        // The cast drops any fraction (254.9 would give 254) and is undefined for values outside
        // the byte's range, so rounding and clamping belong to the caller.
        bytes[i] = static_cast<uint8_t>(values[i]);
      }
      break;
    }
  }
}

}  // namespace pixelprep::letterbox
