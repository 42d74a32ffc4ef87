// The pad fill's block: FillWithPadValue replicates its tuple once into a
// stack block of whole tuples and writes the image as copies of that block.
#ifndef PIXELPREP_SRC_REGION_FILL_H_
#define PIXELPREP_SRC_REGION_FILL_H_

#include <cstddef>

namespace pixelprep::detail {

// The block's capacity in bytes. Large enough that each block copy runs at
// store speed, small enough to replicate cheaply for small images. A tuple
// longer than this is itself copied as the block.
inline constexpr size_t kFillBlockBytes = 4096;

}  // namespace pixelprep::detail

#endif  // PIXELPREP_SRC_REGION_FILL_H_
