// FillWithPadValue on records of any field values: status 0 always, the
// literal model's bytes from every kernel set for an image that owns pixels,
// and not one byte written (nor one byte of the tuple read) for a record that
// owns none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "pixelprep.h"
#include "reference/region_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pixelprep::fuzz;
  FuzzInput in(data, size);
  const int32_t width = in.Field(-2, 300);
  const int32_t height = in.Field(-2, 9);
  const int32_t channels = in.Field(-1, 9);
  const int64_t bytes = PromisedBytes(width, height, channels);
  if (bytes > kMaxImageBytes) return 0;

  // The tuple holds channels bytes only when the image owns pixels; a
  // record without pixels must not read it at all.
  ExactBuffer<uint8_t> value(bytes > 0 ? static_cast<std::size_t>(channels) : 0);
  in.Fill(value.data(), value.size());
  ExactBuffer<uint8_t> pixels(static_cast<std::size_t>(bytes));
  const uint8_t poison = static_cast<uint8_t>(value.size() ? value.data()[0] ^ 0x5A : 0xA5);

  const std::vector<uint8_t> want =
      bytes > 0 ? pixelprep::reference::ModelFill(width, height, channels, value.data())
                : std::vector<uint8_t>();
  ForEachIsa([&](pixelprep::detail::Isa) {
    pixels.Poison(poison);
    ImageBuffer image{width, height, channels, pixels.data()};
    PIXELPREP_FUZZ_CHECK(FillWithPadValue(&image, value.data()) == PIXELPREP_OK);
    PIXELPREP_FUZZ_CHECK(image.width == width && image.height == height &&
                         image.channels == channels && image.data == pixels.data());
    PIXELPREP_FUZZ_CHECK(pixels.ByteCopy() == want);
  });
  return 0;
}
