// The checks of CropRect and PasteRect as the header states them, in order,
// with the extents summed without overflow: the status oracle of the region
// fuzzer.
#ifndef PIXELPREP_TESTKIT_REFERENCE_REGION_CHECKS_MODEL_H_
#define PIXELPREP_TESTKIT_REFERENCE_REGION_CHECKS_MODEL_H_

#include "pixelprep.h"

namespace pixelprep::reference {

// The status for the larger image large, the rectangle rect in its
// coordinates and the smaller image small (the source of PasteRect, the
// destination of CropRect).
int ModelRegionStatus(const ImageBuffer& large, const ImageRect& rect, const ImageBuffer& small);

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_REGION_CHECKS_MODEL_H_
