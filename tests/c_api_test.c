/* The public header compiled as C99, its records' layout as a C host sees
 * it, and one call through the shared library. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "pixelprep.h"

/* Layout is settled while compiling, so a moved field stops the build before main runs; main then
   fills a tiny image and exits 1 at the first failed check, 0 otherwise. */
_Static_assert(sizeof(ImageBuffer) == 24, "ImageBuffer size");
_Static_assert(offsetof(ImageBuffer, channels) == 8, "ImageBuffer.channels");
/* Three 4-byte ints end at byte 12, so an 8-byte pointer is aligned up to 16; this holds only on
   64-bit targets. */
_Static_assert(offsetof(ImageBuffer, data) == 16, "ImageBuffer.data");
_Static_assert(sizeof(ImageRect) == 16, "ImageRect size");
_Static_assert(offsetof(ImageRect, height) == 12, "ImageRect.height");
_Static_assert(sizeof(ExtractParams) == 44, "ExtractParams size");
_Static_assert(offsetof(ExtractParams, stdMode) == 16, "ExtractParams.stdMode");
_Static_assert(offsetof(ExtractParams, rangeMode) == 32, "ExtractParams.rangeMode");
_Static_assert(offsetof(ExtractParams, keepChannelOrder) == 36, "ExtractParams.keepChannelOrder");
_Static_assert(offsetof(ExtractParams, layout) == 40, "ExtractParams.layout");

int main(void) {
  uint8_t pixels[6];
  const uint8_t expected[6] = {1, 2, 3, 1, 2, 3};
  const uint8_t value[3] = {1, 2, 3};
  /* 2 x 1 pixels of 3 channels take exactly the 6 bytes of the array. */
  ImageBuffer image = {2, 1, 3, pixels};
  /* No expected byte is 0, so any byte the fill skips shows in the comparison. */
  memset(pixels, 0, sizeof pixels);
  if (FillWithPadValue(&image, value) != PIXELPREP_OK) {
    fprintf(stderr, "FillWithPadValue did not return PIXELPREP_OK\n");
    return 1;
  }
  if (memcmp(pixels, expected, sizeof pixels) != 0) {
    fprintf(stderr, "FillWithPadValue wrote the wrong bytes\n");
    return 1;
  }
  printf("c_api: 1 passed, 0 failed\n");
  return 0;
}
