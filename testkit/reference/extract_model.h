// The float extraction as plain code: the checks in order, the statistics
// resolved through the library's statistics functions, then one loop per
// output value with every operation spelled out. The oracle the
// entry points and their kernels are compared with.
#ifndef PIXELPREP_TESTKIT_REFERENCE_EXTRACT_MODEL_H_
#define PIXELPREP_TESTKIT_REFERENCE_EXTRACT_MODEL_H_

#include "pixelprep.h"

namespace pixelprep::reference {

int ModelExtractGray(const ImageBuffer* src, float* out, const ExtractParams* params);
int ModelExtractColor(const ImageBuffer* src, float* out, const ExtractParams* params);

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_EXTRACT_MODEL_H_
