// JPEG through libjpeg, with its warnings about corrupt data counted as
// damage, the decoding work bounded by the number of scans, and CMYK / YCCK
// converted here.
#include <stdio.h>
// jpeglib.h wants stdio.h first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "decoders.h"
#include "exif_orientation.h"
#include "pixel_rules.h"

namespace pixelprep::io {
namespace {

struct JpegErrors {
  jpeg_error_mgr base;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];  // of the error that jumped
  int code = 0;                   // its libjpeg message code
  bool allow_damaged = false;
  bool damaged = false;
  char damage[JMSG_LENGTH_MAX];  // the first warning about corrupt data
  std::vector<uint8_t> cmyk_row;
};

[[noreturn]] void OnError(j_common_ptr jpeg) {
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  errors->code = jpeg->err->msg_code;
  (*jpeg->err->format_message)(jpeg, errors->message);
  std::longjmp(errors->jump, 1);
}

// Level -1 is a warning, higher levels are trace messages. Every libjpeg
// warning but two says the data is corrupt; with damage not allowed the
// decoder stops at the first.
void OnMessage(j_common_ptr jpeg, int level) {
  if (level >= 0) return;
  const int code = jpeg->err->msg_code;
  if (code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR) return;
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  ++jpeg->err->num_warnings;
  if (!errors->damaged) {
    errors->damaged = true;
    (*jpeg->err->format_message)(jpeg, errors->damage);
  }
  if (!errors->allow_damaged) {
    std::memcpy(errors->message, errors->damage, sizeof errors->message);
    errors->code = code;
    std::longjmp(errors->jump, 1);
  }
}

// Each scan of a progressive or multi-scan file is a pass over every block
// of its components, whatever few bytes it holds, so the work of decoding
// is the pixels times the scans. Encoders write up to about a dozen
// (libjpeg's progressive script, 10; optimised scripts a few more); a file
// of thousands of valid ones makes one image cost minutes, so more than
// this many are refused, which bounds the work per image by its pixels.
constexpr int kMaxScans = 100;
constexpr int kTooManyScans = -1;  // our error code beside libjpeg's

// libjpeg calls this between pieces of work, with the scan being read.
void OnProgress(j_common_ptr common) {
  auto* jpeg = reinterpret_cast<j_decompress_ptr>(common);
  if (jpeg->input_scan_number <= kMaxScans) return;
  auto* errors = reinterpret_cast<JpegErrors*>(jpeg->err);
  errors->code = kTooManyScans;
  std::snprintf(errors->message, sizeof errors->message,
                "more than %d scans, too much decoding work", kMaxScans);
  std::longjmp(errors->jump, 1);
}

// Errors that say what the decoder lacks, not what the file does wrong.
bool IsUnsupported(int code) {
  switch (code) {
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_EMPTY_IMAGE:
    case JERR_IMAGE_TOO_BIG:
    case JERR_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_SOF_UNSUPPORTED:
    case kTooManyScans:
      return true;
    default:
      return false;
  }
}

std::string ErrorText(const std::string& path, const JpegErrors& errors) {
  if (errors.code == JERR_OUT_OF_MEMORY) return path + ": out of memory";
  const char* kind = IsUnsupported(errors.code) ? "unsupported JPEG: " : "damaged JPEG: ";
  return path + ": " + kind + errors.message;
}

int FindOrientation(const jpeg_decompress_struct& jpeg) {
  for (jpeg_saved_marker_ptr m = jpeg.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      return ExifOrientation(m->data, m->data_length);
    }
  }
  return 1;
}

// extent at 1 / shrink, as libjpeg rounds it: up.
int64_t Scaled(int64_t extent, int shrink) { return (extent + shrink - 1) / shrink; }

// The smallest scale 1 / shrink of a stored width x height image whose
// upright result still covers options.shrink_target's size; 1 without one.
int Shrink(const ReadOptions& options, int width, int height, int orientation) {
  if (options.shrink_target == nullptr) return 1;
  if (orientation >= 5) std::swap(width, height);  // turned a quarter
  int target_width = width;
  int target_height = height;
  options.shrink_target(options.shrink_target_context, width, height, &target_width,
                        &target_height);
  for (const int shrink : {8, 4, 2}) {
    if (Scaled(width, shrink) >= target_width && Scaled(height, shrink) >= target_height) {
      return shrink;
    }
  }
  return 1;
}

}  // namespace

// No object with a destructor is alive in this frame but those made before
// setjmp, so the error handlers may jump back into it.
bool ReadJpeg(FILE* file, const std::string& path, const ReadOptions& options, Bgr8Image* out,
              ReadInfo* info, std::string* error) {
  jpeg_decompress_struct jpeg;
  JpegErrors errors;
  errors.allow_damaged = options.allow_damaged;
  jpeg.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnError;
  errors.base.emit_message = OnMessage;
  errors.progress.progress_monitor = OnProgress;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&jpeg);
    info->damaged = errors.damaged;
    if (errors.damaged) info->damage = errors.damage;
    *error = ErrorText(path, errors);
    return false;
  }
  jpeg_create_decompress(&jpeg);
  jpeg.progress = &errors.progress;
  jpeg_stdio_src(&jpeg, file);
  if (options.apply_orientation) jpeg_save_markers(&jpeg, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&jpeg, TRUE);
  if (static_cast<int64_t>(jpeg.image_width) * jpeg.image_height > options.max_pixels) {
    *error = path + ": " + TooManyPixels(jpeg.image_width, jpeg.image_height, options.max_pixels);
    jpeg_destroy_decompress(&jpeg);
    return false;
  }
  if (options.apply_orientation) info->orientation = FindOrientation(jpeg);
  const bool cmyk = jpeg.jpeg_color_space == JCS_CMYK || jpeg.jpeg_color_space == JCS_YCCK;
  jpeg.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
  info->shrink = Shrink(options, jpeg.image_width, jpeg.image_height, info->orientation);
  jpeg.scale_num = 1;
  jpeg.scale_denom = static_cast<unsigned int>(info->shrink);
  info->stored_width = static_cast<int>(jpeg.image_width);
  info->stored_height = static_cast<int>(jpeg.image_height);
  {
    // A file of several scans holds every component's coefficients, two
    // bytes a sample in blocks of 8 (a baseline file may have several too);
    // then the pixels, a CMYK row and the upright copy.
    const int64_t padded =
        ((jpeg.image_width + 15) & ~int64_t{15}) * ((jpeg.image_height + 15) & ~int64_t{15});
    const int64_t pixels =
        Scaled(jpeg.image_width, info->shrink) * Scaled(jpeg.image_height, info->shrink);
    BeforePixels(options, static_cast<int>(jpeg.image_width), static_cast<int>(jpeg.image_height),
                 2 * jpeg.num_components * padded + 6 * pixels + 4 * int64_t{jpeg.image_width});
  }
  jpeg_start_decompress(&jpeg);
  out->width = static_cast<int>(jpeg.output_width);
  out->height = static_cast<int>(jpeg.output_height);
  const size_t row_bytes = static_cast<size_t>(out->width) * 3;
  if (!TryResize(&out->pixels, row_bytes * out->height) ||
      (cmyk && !TryResize(&errors.cmyk_row, static_cast<size_t>(out->width) * 4))) {
    ERREXIT1(&jpeg, JERR_OUT_OF_MEMORY, 0);
  }
  while (jpeg.output_scanline < jpeg.output_height) {
    uint8_t* bgr = out->pixels.data() + row_bytes * jpeg.output_scanline;
    JSAMPROW row = cmyk ? errors.cmyk_row.data() : bgr;
    jpeg_read_scanlines(&jpeg, &row, 1);
    if (cmyk) CmykToBgr(row, bgr, out->width, jpeg.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  info->damaged = errors.damaged;
  if (errors.damaged) info->damage = errors.damage;
  return true;
}

}  // namespace pixelprep::io
