// The EXIF orientation tag, read with libexif.
#ifndef PIXELPREP_PIPELINE_DECODE_EXIF_ORIENTATION_H_
#define PIXELPREP_PIPELINE_DECODE_EXIF_ORIENTATION_H_

#include <cstddef>
#include <cstdint>

namespace pixelprep::io {

// The orientation (1 to 8) in the first IFD of an EXIF block that starts
// with "Exif\0\0" and its TIFF header (a JPEG APP1 segment's payload); 1 when
// the tag is absent, malformed or out of range.
int ExifOrientation(const uint8_t* data, size_t size);

// The same for a bare TIFF-headed block, as a PNG eXIf chunk holds it.
int TiffExifOrientation(const uint8_t* data, size_t size);

}  // namespace pixelprep::io

#endif  // PIXELPREP_PIPELINE_DECODE_EXIF_ORIENTATION_H_
