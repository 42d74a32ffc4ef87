#include "dispatch.h"

#include <atomic>

namespace pixelprep::detail {
namespace {

constexpr int kNotForced = -1;

// Written only by the test hook; every entry point only reads it.
std::atomic<int> forced_isa{kNotForced};

}  // namespace

Isa ActiveIsa() {
  static const Isa detected = DetectIsa();
  const int forced = forced_isa.load(std::memory_order_relaxed);
  return forced == kNotForced ? detected : static_cast<Isa>(forced);
}

bool ForceKernelsForTest(Isa isa) {
  if (!CpuSupports(isa)) return false;
  forced_isa.store(static_cast<int>(isa), std::memory_order_relaxed);
  return true;
}

void ResetKernelsForTest() { forced_isa.store(kNotForced, std::memory_order_relaxed); }

}  // namespace pixelprep::detail
