/*
 * Loads an EXIF block into libexif and reads the orientation from its first IFD, falling back to
 * 1, upright, whenever no usable value is found.
 */
#include "exif_orientation.h"

#include <libexif/exif-data.h>

#include <climits>
#include <cstring>
#include <vector>

namespace pixelprep::io {

int ExifOrientation(const uint8_t* data, size_t size) {
  // libexif takes the size as unsigned int; a larger one would be cut short.
  if (size > UINT_MAX) return 1;
  ExifData* exif = exif_data_new();
  if (exif == nullptr) return 1;
  // libexif's strict mode would add the tags the EXIF standard requires,
  // with their default values, to what the file holds.
  exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif, data, static_cast<unsigned int>(size));
  int orientation = 1;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
      entry->size >= 2) {
    // The bytes 00 06 are 6 in big-endian order but 1536 in little-endian, which the range check
    // would turn into 1.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    if (value >= 1 && value <= 8) orientation = value;
  }
  // Frees the entry too, so its value is read before this.
  exif_data_unref(exif);
  return orientation;
}

int TiffExifOrientation(const uint8_t* data, size_t size) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> block(sizeof kHeader + size);
  std::memcpy(block.data(), kHeader, sizeof kHeader);
  if (size > 0) std::memcpy(block.data() + sizeof kHeader, data, size);
  return ExifOrientation(block.data(), block.size());
}

}  // namespace pixelprep::io
