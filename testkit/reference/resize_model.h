// Literal model of the bilinear resize: coefficients computed per pixel
// from its centre's source position, the four-product sum, no tables. The
// oracle of the resize tests.
#ifndef PIXELPREP_TESTKIT_REFERENCE_RESIZE_MODEL_H_
#define PIXELPREP_TESTKIT_REFERENCE_RESIZE_MODEL_H_

#include "pixelprep.h"

namespace pixelprep::reference {

// Same statuses and bytes as ResizeBilinear; never fails to obtain memory.
int ModelResizeBilinear(const ImageBuffer* src, ImageBuffer* dst);

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_RESIZE_MODEL_H_
