// float32 to IEEE binary16 (float16), rounded to nearest with ties to even,
// with the same bits on every machine: a portable conversion, and F16C's
// where an x86-64 processor has it.
#ifndef PIXELPREP_PIPELINE_LETTERBOX_HALF_H_
#define PIXELPREP_PIPELINE_LETTERBOX_HALF_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::letterbox {

// One value. Overflow gives infinity; a NaN stays a NaN with the sign and
// the top ten bits of its payload, and is made quiet, as F16C does.
uint16_t FloatToHalf(float value);

// count values through FloatToHalf.
void FloatsToHalvesPortable(const float* in, uint16_t* out, size_t count);
#if defined(__x86_64__)
// The same with F16C's VCVTPS2PH; only on processors that have it.
void FloatsToHalvesF16c(const float* in, uint16_t* out, size_t count);
bool HasF16c();
#endif

// The F16C conversion where there is one, else the portable one.
void FloatsToHalves(const float* in, uint16_t* out, size_t count);

}  // namespace pixelprep::letterbox

#endif  // PIXELPREP_PIPELINE_LETTERBOX_HALF_H_
