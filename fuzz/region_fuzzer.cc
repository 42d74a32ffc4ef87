// CropRect and PasteRect on records of any field values, the images in
// buffers of exactly their size: the status of the checks' model, the model's
// bytes on success, the destination untouched on failure, the source never
// written, and the same from every kernel set.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "pixelprep.h"
#include "reference/region_checks_model.h"
#include "reference/region_model.h"

namespace {

using pixelprep::fuzz::ExactBuffer;
using pixelprep::fuzz::PromisedBytes;

constexpr uint8_t kPoison = 0xC3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pixelprep::fuzz;
  FuzzInput in(data, size);
  const bool crop = in.Byte() & 1;
  ImageBuffer large{in.Field(-2, 40), in.Field(-2, 24), in.Field(-1, 5), nullptr};
  ImageRect rect{in.Field(-2, 44), in.Field(-2, 28), in.Field(-2, 44), in.Field(-2, 28)};
  // The smaller image mostly fits the rectangle, so that the copy runs.
  ImageBuffer small{rect.width, rect.height, large.channels, nullptr};
  const uint8_t mismatch = in.Byte();
  if (mismatch & 1) small.width = in.Field(-2, 44);
  if (mismatch & 2) small.height = in.Field(-2, 28);
  if (mismatch & 4) small.channels = in.Field(-1, 5);

  const int64_t large_bytes = PromisedBytes(large.width, large.height, large.channels);
  const int64_t small_bytes = PromisedBytes(small.width, small.height, small.channels);
  if (large_bytes > kMaxImageBytes || small_bytes > kMaxImageBytes) return 0;
  ExactBuffer<uint8_t> large_pixels(static_cast<std::size_t>(large_bytes));
  ExactBuffer<uint8_t> small_pixels(static_cast<std::size_t>(small_bytes));
  large.data = large_pixels.data();
  small.data = small_pixels.data();
  ExactBuffer<uint8_t>& source = crop ? large_pixels : small_pixels;
  ExactBuffer<uint8_t>& destination = crop ? small_pixels : large_pixels;
  in.Fill(source.data(), source.size());
  const std::vector<uint8_t> source_before = source.ByteCopy();

  const int expected = pixelprep::reference::ModelRegionStatus(large, rect, small);
  destination.Poison(kPoison);
  std::vector<uint8_t> want = destination.ByteCopy();
  // With no channels nothing is copied; the model would still walk every
  // pixel of a rectangle that can be 2^31 wide, doing nothing in each.
  if (expected == PIXELPREP_OK && large.channels > 0) {
    want = crop ? pixelprep::reference::ModelCrop(large, rect)
                : pixelprep::reference::ModelPaste(large, rect, small);
  }

  ForEachIsa([&](pixelprep::detail::Isa) {
    destination.Poison(kPoison);
    const int status = crop ? CropRect(&large, &rect, &small) : PasteRect(&small, &rect, &large);
    PIXELPREP_FUZZ_CHECK(status == expected);
    PIXELPREP_FUZZ_CHECK(destination.ByteCopy() == want);
    PIXELPREP_FUZZ_CHECK(source.ByteCopy() == source_before);
  });
  return 0;
}
