// What an aarch64 processor runs: NEON (Advanced SIMD) is part of every
// aarch64 core, so nothing needs detecting.
#include "dispatch.h"

namespace pixelprep::detail {

Isa DetectIsa() { return Isa::kNeon; }

bool StringCopyOutrunsStores() { return false; }

bool HasAvx512Registers() { return false; }

bool CpuSupports(Isa isa) { return isa == Isa::kScalar || isa == Isa::kNeon; }

}  // namespace pixelprep::detail
