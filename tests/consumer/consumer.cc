// Uses the installed header and library: pads a canvas, then checks the
// result with the exported statistics. Prints one line and exits 0 when
// every check holds.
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
  ok &= Check(header_version == PACKAGE_VERSION_STRING,
              "package version differs from the header's");
#endif

  const int side = 4;
  std::vector<uint8_t> canvas(side * side * 3, 0);
  ImageBuffer image = {side, side, 3, canvas.data()};
  const uint8_t pad[3] = {10, 20, 30};  // blue, green, red
  ok &= Check(FillWithPadValue(&image, pad) == PIXELPREP_OK,
              "FillWithPadValue failed");

  float mean_r, mean_g, mean_b, mean_gray;
  CalcMean(canvas.data(), side * side, mean_r, mean_g, mean_b, mean_gray);
  ok &= Check(mean_r == 30.0f && mean_g == 20.0f && mean_b == 10.0f,
              "CalcMean does not see the pad colour");
  ok &= Check(mean_gray == PixelRGBToGray(30.0f, 20.0f, 10.0f),
              "CalcMean's gray differs from PixelRGBToGray");

  if (!ok) return 1;
  std::printf("consumer: pixelprep %d ok\n", PIXELPREP_VERSION);
  return 0;
}
