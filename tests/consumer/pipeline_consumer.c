/* Uses the installed pipeline header and library from C, as a host program
 * does: a photo's placement and tensor with the program's defaults. Prints
 * one line and exits 0 when every check holds. */
#include <pixelprep/pipeline.h>
#include <stdio.h>
#include <stdlib.h>

int main(void) {
  enum { W = 60, H = 40 };
  static uint8_t photo[W * H * 3];
  for (int i = 0; i < W * H * 3; ++i) photo[i] = (uint8_t)(i % 251);
  const ImageBuffer image = {W, H, 3, photo};

  PixelprepTensorOptions options = PixelprepDefaultTensorOptions();
  char error[256];
  if (PixelprepCheckTensorOptions(&options, error, sizeof error) != 0) {
    fprintf(stderr, "pipeline consumer: defaults refused: %s\n", error);
    return 1;
  }
  PixelprepPlacement placement;
  if (PixelprepPlace(W, H, &options, &placement) != 0) return 1;
  const size_t bytes = PixelprepTensorBytes(&placement, &options);
  float* tensor = malloc(bytes);
  if (tensor == NULL) return 1;
  const int status =
      PixelprepTensor(&image, &options, &placement, tensor, bytes, error, sizeof error);
  /* 60 x 40 fits 640 x 427 at row 106; the top-left canvas pixel is pad. */
  const int ok = status == 0 && placement.resized_width == 640 && placement.resized_height == 427 &&
                 placement.offset_y == 106 && tensor[0] == 114.0f / 255.0f;
  free(tensor);
  if (!ok) {
    fprintf(stderr, "pipeline consumer: status %d (%s)\n", status, error);
    return 1;
  }
  printf("pipeline consumer: %dx%d -> %dx%d at (%d, %d)\n", W, H, placement.resized_width,
         placement.resized_height, placement.offset_x, placement.offset_y);
  return 0;
}
