// The orientation an ISO base media file (HEIC and other HEIF images) gives
// its primary image with rotation (irot) and mirror (imir) properties, read
// from the file's own boxes: libheif turns the picture but has no call that
// says how.
#ifndef PIXELPREP_PIPELINE_DECODE_ISOBMFF_ORIENTATION_H_
#define PIXELPREP_PIPELINE_DECODE_ISOBMFF_ORIENTATION_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::io {

// The EXIF orientation (1 to 8) that the primary item's irot and imir
// properties amount to, applied in the order of its property associations
// (essential or not, as libheif applies them). 1 when it has neither, when
// meta, pitm, iprp, ipco or ipma is absent, when a length runs past its
// box or the file, when an association names a property ipco lacks, or when either
// property is associated twice (which libheif refuses).
int IsoMediaFileOrientation(const uint8_t* data, size_t size);

// About the pixels all image items of the file declare together (each ispe
// property's width times height, to a multiple of 4: the primary image, a
// grid's tiles, an alpha plane, thumbnails), 0 for none, -1 when meta, iprp
// or ipco is absent or a length runs past its box or the file. libheif
// takes the memory of every one of them.
int64_t IsoMediaImagePixels(const uint8_t* data, size_t size);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_ISOBMFF_ORIENTATION_H_
