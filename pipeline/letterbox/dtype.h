// The sample types the program writes: float32 (normalised), float16 (the
// float32 values rounded to nearest even) and uint8 (the canvas bytes).
#ifndef PIXELPREP_PIPELINE_LETTERBOX_DTYPE_H_
#define PIXELPREP_PIPELINE_LETTERBOX_DTYPE_H_

#include <cstddef>

namespace pixelprep::letterbox {

enum class Dtype { kFloat32, kFloat16, kUint8 };

// "float32", "float16", "uint8": the names of the option and of NumPy.
const char* DtypeName(Dtype dtype);
// NumPy's type string for the .npy header: "<f4", "<f2", "|u1".
const char* NpyDescr(Dtype dtype);
size_t SampleBytes(Dtype dtype);

// Stores count float32 values as dtype in out (count * SampleBytes bytes).
// uint8 takes values that are whole numbers 0 to 255.
void StoreSamples(const float* values, size_t count, Dtype dtype, void* out);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_DTYPE_H_
