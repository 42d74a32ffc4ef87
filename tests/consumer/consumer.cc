// Uses the installed header and library the way a host program does: the
// typical letterbox sequence, then the exported statistics. Prints one line
// and exits 0 when every check holds.
#include <pixelprep.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STRINGIFY2(x) #x
#define STRINGIFY(x) STRINGIFY2(x)

namespace {

bool Check(bool ok, const char* what) {
  if (!ok) std::fprintf(stderr, "consumer: %s\n", what);
  return ok;
}

}  // namespace

int main() {
  bool ok = true;
#ifdef PACKAGE_VERSION_STRING
  // Built through find_package: the package and the header must agree.
  const std::string header_version = STRINGIFY(PIXELPREP_VERSION_MAJOR) "." STRINGIFY(
      PIXELPREP_VERSION_MINOR) "." STRINGIFY(PIXELPREP_VERSION_PATCH);
  ok &=
      Check(header_version == PACKAGE_VERSION_STRING, "package version differs from the header's");
#endif

  // A 4 x 2 photo of one colour (blue 10, green 20, red 30) upscaled to
  // 8 x 4 and centred on an 8 x 8 canvas of pad colour; a flat image stays
  // flat through the bilinear filter.
  std::vector<uint8_t> photo(4 * 2 * 3);
  for (size_t i = 0; i < photo.size(); i += 3) {
    photo[i] = 10;
    photo[i + 1] = 20;
    photo[i + 2] = 30;
  }
  std::vector<uint8_t> resized(8 * 4 * 3);
  std::vector<uint8_t> canvas(8 * 8 * 3);
  ImageBuffer photo_image = {4, 2, 3, photo.data()};
  ImageBuffer resized_image = {8, 4, 3, resized.data()};
  ImageBuffer canvas_image = {8, 8, 3, canvas.data()};
  const uint8_t pad[3] = {114, 114, 114};
  const ImageRect middle = {0, 2, 8, 4};
  ok &=
      Check(ResizeBilinear(&photo_image, &resized_image) == PIXELPREP_OK, "ResizeBilinear failed");
  ok &= Check(FillWithPadValue(&canvas_image, pad) == PIXELPREP_OK, "FillWithPadValue failed");
  ok &=
      Check(PasteRect(&resized_image, &middle, &canvas_image) == PIXELPREP_OK, "PasteRect failed");

  ExtractParams params;
  std::memset(&params, 0, sizeof params);
  params.stdMode = StatGiven;
  params.stdDev[0] = params.stdDev[1] = params.stdDev[2] = 255.0f;
  params.layout = LayoutPlanar;
  std::vector<float> tensor(3 * 8 * 8);
  ok &= Check(ExtractRGB24AsColor(&canvas_image, tensor.data(), &params) == PIXELPREP_OK,
              "ExtractRGB24AsColor failed");
  // Plane 0 is red: pad in row 0, the photo's red in row 2.
  ok &= Check(tensor[0] == 114.0f / 255.0f, "pad value wrong");
  ok &= Check(tensor[2 * 8] == 30.0f / 255.0f, "red plane wrong");
  ok &= Check(tensor[2 * 64 + 2 * 8] == 10.0f / 255.0f, "blue plane wrong");

  // A status comes back for a bad call, and nothing is written.
  const ImageRect outside = {8, 0, 1, 1};
  ok &= Check(CropRect(&canvas_image, &outside, &resized_image) == PIXELPREP_ERR_RECT_X,
              "CropRect outside the image did not return PIXELPREP_ERR_RECT_X");

  // The C++ statistics: the canvas rows 2 to 5 are the photo's colour.
  float mean_r, mean_g, mean_b, mean_gray;
  CalcMean(canvas.data() + 2 * 8 * 3, 4 * 8, mean_r, mean_g, mean_b, mean_gray);
  ok &= Check(mean_r == 30.0f && mean_g == 20.0f && mean_b == 10.0f,
              "CalcMean does not see the photo's colour");
  ok &= Check(mean_gray == PixelRGBToGray(30.0f, 20.0f, 10.0f),
              "CalcMean's gray differs from PixelRGBToGray");

  if (!ok) return 1;
  std::printf("consumer: pixelprep %d ok\n", PIXELPREP_VERSION);
  return 0;
}
