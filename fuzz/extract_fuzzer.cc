// ExtractRGB24AsGray and ExtractRGB24AsColor on records of any field values
// (modes inside and outside their ranges, any float bits as given
// statistics), the output in a buffer of exactly its size: the literal
// model's status and float bits from every kernel set, the output untouched
// on failure and the parameter record never written.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "fuzz_support.h"
#include "pixelprep.h"
#include "reference/extract_model.h"

namespace {

using pixelprep::fuzz::ExactBuffer;
using pixelprep::fuzz::FuzzInput;

constexpr uint8_t kPoison = 0x7F;

// A mode mostly inside [0, last], now and then anywhere.
int32_t Mode(FuzzInput& in, int32_t last) {
  return in.Byte() < 224 ? in.Range(0, last) : in.Field(-1, last + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pixelprep::fuzz;
  FuzzInput in(data, size);
  ImageBuffer src{in.Field(-2, 40), in.Field(-2, 30), 3, nullptr};
  if (in.Byte() < 16) src.channels = in.Field(-1, 5);
  ExtractParams params{};
  params.meanMode = Mode(in, StatImagePerChannel);
  for (float& m : params.mean) m = in.Float();
  params.stdMode = Mode(in, StatImagePerChannel);
  for (float& s : params.stdDev) s = in.Float();
  params.rangeMode = Mode(in, RangePerChannel);
  params.keepChannelOrder = in.Byte() % 3 == 0 ? 0 : in.Byte();
  params.layout = Mode(in, LayoutInterleaved);

  const int64_t src_bytes = PromisedBytes(src.width, src.height, src.channels);
  if (src_bytes > kMaxImageBytes) return 0;
  ExactBuffer<uint8_t> pixels(static_cast<std::size_t>(src_bytes));
  in.Fill(pixels.data(), pixels.size());
  src.data = pixels.data();
  // Floats per output plane: width * height when both are positive.
  const std::size_t plane = static_cast<std::size_t>(PromisedBytes(src.width, src.height, 1));

  struct Extraction {
    int (*library)(const ImageBuffer*, float*, const ExtractParams*);
    int (*model)(const ImageBuffer*, float*, const ExtractParams*);
    std::size_t planes;
  };
  for (const Extraction e :
       {Extraction{ExtractRGB24AsGray, pixelprep::reference::ModelExtractGray, 1},
        Extraction{ExtractRGB24AsColor, pixelprep::reference::ModelExtractColor, 3}}) {
    ExactBuffer<float> want(e.planes * plane);
    want.Poison(kPoison);
    // Copied byte for byte, padding included, so that memcmp shows any write.
    ExtractParams record;
    std::memcpy(&record, &params, sizeof record);
    // The model walks every row even when a row is empty; a record with no
    // pixels keeps its status and its (empty) statistics with each positive
    // side shrunk to 1, which spares it billions of empty rows.
    ImageBuffer model_src = src;
    if (plane == 0) {
      if (model_src.width > 0) model_src.width = 1;
      if (model_src.height > 0) model_src.height = 1;
    }
    const int expected = e.model(&model_src, want.data(), &record);
    ExactBuffer<float> out(want.size());
    ForEachIsa([&](pixelprep::detail::Isa) {
      out.Poison(kPoison);
      PIXELPREP_FUZZ_CHECK(e.library(&src, out.data(), &record) == expected);
      PIXELPREP_FUZZ_CHECK(out.SameBytes(want));
      PIXELPREP_FUZZ_CHECK(std::memcmp(&record, &params, sizeof record) == 0);
    });
  }
  return 0;
}
