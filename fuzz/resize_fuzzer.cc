// ResizeBilinear and ResizeBilinearParallel on records of any field values,
// the images in buffers of exactly their size: the literal model's status
// and bytes from both entry points and every kernel set, the destination
// untouched on failure. Now and then one side of an image is long (up to
// 2^16), for extreme scale factors, or the destination width is an exact
// ratio of the source's (2x, 3:2, 2:1, 3:1; 2:1, 2x or 3:2 on both axes), whose
// rows have kernels of their own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "pixelprep.h"
#include "reference/resize_model.h"

namespace {

using pixelprep::fuzz::ExactBuffer;
using pixelprep::fuzz::FuzzInput;

constexpr uint8_t kPoison = 0x3C;

// Each input resizes seven times (the model, then both entry points on
// every kernel set), so images stay smaller than in the other targets.
constexpr int64_t kMaxResizeBytes = int64_t{1} << 16;

int32_t Side(FuzzInput& in, int32_t small) {
  return in.Byte() < 16 ? in.Range(1, 65535) : in.Field(-2, small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pixelprep::fuzz;
  FuzzInput in(data, size);
  ImageBuffer src{Side(in, 40), Side(in, 40), in.Field(-1, 6), nullptr};
  ImageBuffer dst{Side(in, 70), Side(in, 70), src.channels, nullptr};
  if (in.Byte() < 16) dst.channels = in.Field(-1, 6);
  switch (src.width > 0 && src.width <= 65535 ? in.Byte() % 8 : 7) {
    case 0:
      dst.width = 2 * src.width;
      break;
    case 1:
      if (src.width % 3 == 0) dst.width = 2 * src.width / 3;
      break;
    case 2:
      if (src.width % 2 == 0) dst.width = src.width / 2;
      break;
    case 3:
      if (src.width % 2 == 0 && src.height > 0 && src.height % 2 == 0) {
        dst.width = src.width / 2;
        dst.height = src.height / 2;
      }
      break;
    case 4:
      if (src.width % 3 == 0) dst.width = src.width / 3;
      break;
    case 5:
      // Both axes 2x: row weights of 512 and 1536.
      dst.width = 2 * src.width;
      if (src.height > 0 && src.height <= 65535) dst.height = 2 * src.height;
      break;
    case 6:
      // Both axes 3:2: row weights of 512 and 1536 again.
      if (src.width % 3 == 0 && src.height > 0 && src.height <= 65535 && src.height % 3 == 0) {
        dst.width = 2 * src.width / 3;
        dst.height = 2 * src.height / 3;
      }
      break;
    default:
      break;
  }

  const int64_t src_bytes = PromisedBytes(src.width, src.height, src.channels);
  const int64_t dst_bytes = PromisedBytes(dst.width, dst.height, dst.channels);
  if (src_bytes > kMaxResizeBytes || dst_bytes > kMaxResizeBytes) return 0;
  ExactBuffer<uint8_t> src_pixels(static_cast<std::size_t>(src_bytes));
  ExactBuffer<uint8_t> dst_pixels(static_cast<std::size_t>(dst_bytes));
  in.Fill(src_pixels.data(), src_pixels.size());
  src.data = src_pixels.data();

  ExactBuffer<uint8_t> model_pixels(static_cast<std::size_t>(dst_bytes));
  model_pixels.Poison(kPoison);
  ImageBuffer model_src = src;
  ImageBuffer model_dst = dst;
  model_dst.data = model_pixels.data();
  // With no channels the model still walks every destination pixel, doing
  // nothing in each; the status depends only on the signs of the sides, so
  // positive sides shrink to 1 for it.
  if (src.channels <= 0) {
    for (ImageBuffer* image : {&model_src, &model_dst}) {
      if (image->width > 0) image->width = 1;
      if (image->height > 0) image->height = 1;
    }
  }
  const int expected = pixelprep::reference::ModelResizeBilinear(&model_src, &model_dst);
  const std::vector<uint8_t> want = model_pixels.ByteCopy();
  const std::vector<uint8_t> source_before = src_pixels.ByteCopy();

  ForEachIsa([&](pixelprep::detail::Isa) {
    for (auto resize : {ResizeBilinear, ResizeBilinearParallel}) {
      dst_pixels.Poison(kPoison);
      dst.data = dst_pixels.data();
      PIXELPREP_FUZZ_CHECK(resize(&src, &dst) == expected);
      PIXELPREP_FUZZ_CHECK(dst_pixels.ByteCopy() == want);
      PIXELPREP_FUZZ_CHECK(src_pixels.ByteCopy() == source_before);
    }
  });
  return 0;
}
