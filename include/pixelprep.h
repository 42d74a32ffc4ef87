/*
 * pixelprep: exact 8-bit image preparation for model input.
 *
 * Every routine works on memory owned by the caller: the library never
 * allocates, frees or keeps a pointer to an image, rectangle, parameter
 * record or output array. It keeps no state that a caller can observe and
 * starts no threads, so calls on disjoint buffers may run concurrently from
 * any number of threads. The one thing it keeps is the instruction set the
 * processor offers (SSE2, or AVX2), detected at the first call: the value
 * is initialised once even when threads make their first calls together
 * (a C++ function-local static), every thread would find the same one, and
 * every instruction set gives the same bytes, so no caller can tell which
 * is used. Beside it sits an override for the library's own tests, which
 * is not exported.
 *
 * Images are packed and row-major with no row padding: the sample of channel
 * k of pixel (x, y) is data[(y * width + x) * channels + k]. Three-channel
 * pixels hold blue, green, red in that byte order; every colour triple that
 * crosses this interface (means, deviations, extremes) is red, green, blue.
 *
 * Results are defined to the bit: the same inputs give the same output bytes
 * and float bit patterns on every machine and in every build, and under any
 * floating-point environment of the caller. The entry points that compute in
 * floating point (the resizes, the extractions, PixelRGBToGray, CalcMean and
 * CalcStd) do so in the default one, round to nearest with flush-to-zero and
 * denormals-are-zero off and every exception masked, whatever rounding mode,
 * flushing or traps the calling thread has set, and give the caller back its
 * own settings on every return. Exception flags that the work raises may be
 * left raised, as by any floating-point code; flags already raised stay so.
 *
 * The image entry points have C linkage and return a status (PixelprepStatus).
 * The statistics functions are C++ only.
 */
#ifndef PIXELPREP_H_
#define PIXELPREP_H_

#include <stdint.h>

#define PIXELPREP_VERSION_MAJOR 1
#define PIXELPREP_VERSION_MINOR 0
#define PIXELPREP_VERSION_PATCH 0
/* Combined version, MAJOR * 10000 + MINOR * 100 + PATCH. */
#define PIXELPREP_VERSION \
  (PIXELPREP_VERSION_MAJOR * 10000 + PIXELPREP_VERSION_MINOR * 100 + PIXELPREP_VERSION_PATCH)

#if defined(__GNUC__)
#define PIXELPREP_API __attribute__((visibility("default")))
#else
#define PIXELPREP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An 8-bit image in caller memory: width * height * channels bytes at data,
 * rows packed with no gap. width * height * channels must stay below 2^31. */
typedef struct ImageBuffer {
  int32_t width;    /* pixel columns */
  int32_t height;   /* pixel rows */
  int32_t channels; /* bytes per pixel; 3 means blue, green, red */
  uint8_t* data;    /* first byte of the pixel memory */
} ImageBuffer;

/* A rectangle in the pixel coordinates of the larger image: columns x to
 * x + width - 1 and rows y to y + height - 1. */
typedef struct ImageRect {
  int32_t x;      /* first column */
  int32_t y;      /* first row */
  int32_t width;  /* number of columns */
  int32_t height; /* number of rows */
} ImageRect;

/* Where a mean or standard deviation comes from (ExtractParams). */
enum PixelprepStatMode {
  StatNone = 0,      /* not applied */
  StatGiven = 1,     /* the caller's triple (gray output: its gray value) */
  StatImageGray = 2, /* computed from the image; its gray value for all channels */
  StatImagePerChannel =
      3 /* computed from the image; each channel its own (gray output: the gray value) */
};

/* Minimum-maximum scaling of the normalised values (ExtractParams). */
enum PixelprepRangeMode {
  RangeNone = 0,      /* no scaling */
  RangeGlobal = 1,    /* one range over every sample of every channel */
  RangePerChannel = 2 /* each channel its own range (gray output: as RangeGlobal) */
};

/* Output layout of ExtractRGB24AsColor (ExtractParams). */
enum PixelprepLayout {
  LayoutPlanar = 0,     /* three planes of width * height floats */
  LayoutInterleaved = 1 /* three floats per pixel */
};

/* Normalisation of the float extraction. Each output value v is computed in
 * single precision as: v = sample; v -= mean (meanMode != StatNone);
 * v /= stdDev (stdMode != StatNone); v = (v - lower) / (upper - lower)
 * (rangeMode != RangeNone). The bounds are the image's extremes moved by a
 * mean and a deviation too: per-channel bounds always by that channel's own
 * (even when the values use the gray ones), the overall bounds of
 * RangeGlobal always by the gray ones (even when the values use each
 * channel's own). The deviations computed from the image are centred on the
 * means in use, which with StatNone are the given ones. The record is only
 * read. */
typedef struct ExtractParams {
  int32_t meanMode;  /* PixelprepStatMode for the mean */
  float mean[3];     /* given means, red, green, blue */
  int32_t stdMode;   /* PixelprepStatMode for the standard deviation */
  float stdDev[3];   /* given standard deviations, red, green, blue */
  int32_t rangeMode; /* PixelprepRangeMode */
  uint8_t
      keepChannelOrder; /* color output only; non-zero: blue, green, red; zero: red, green, blue */
  int32_t layout;       /* PixelprepLayout; used by the color output, checked by both */
} ExtractParams;

/* Status codes. 103 to 107 mean different checks in different entry points;
 * each has a name per family. */
enum PixelprepStatus {
  PIXELPREP_OK = 0,              /* success */
  PIXELPREP_ERR_NO_MEMORY = 101, /* scratch memory could not be obtained */
  PIXELPREP_ERR_CHANNELS =
      102, /* channel counts differ, are negative (region copy) or are not 3 (extraction) */

  /* CropRect, PasteRect. */
  PIXELPREP_ERR_RECT_X = 103,     /* rect.x < 0 or rect.x >= larger width */
  PIXELPREP_ERR_RECT_RIGHT = 104, /* rect.x + rect.width < 0 or > larger width, or rect.width < 0 */
  PIXELPREP_ERR_RECT_Y = 105,     /* rect.y < 0 or rect.y >= larger height */
  PIXELPREP_ERR_RECT_BOTTOM = 106, /* rect.y + rect.height < 0 or > larger height */
  PIXELPREP_ERR_RECT_SIZE = 107, /* smaller image's width or height differs from the rectangle's */

  /* ResizeBilinear, ResizeBilinearParallel. */
  PIXELPREP_ERR_EMPTY_SOURCE = 103, /* source has no pixels but the destination has */

  /* ExtractRGB24AsGray, ExtractRGB24AsColor. */
  PIXELPREP_ERR_MEAN_MODE = 103,  /* meanMode outside StatNone..StatImagePerChannel */
  PIXELPREP_ERR_STD_MODE = 104,   /* stdMode outside StatNone..StatImagePerChannel */
  PIXELPREP_ERR_RANGE_MODE = 105, /* rangeMode outside RangeNone..RangePerChannel */
  PIXELPREP_ERR_LAYOUT = 106      /* layout outside LayoutPlanar..LayoutInterleaved */
};

/* The families of entry points, which name their statuses apart. */
enum PixelprepFamily {
  PIXELPREP_FAMILY_FILL = 0,   /* FillWithPadValue */
  PIXELPREP_FAMILY_REGION = 1, /* CropRect, PasteRect */
  PIXELPREP_FAMILY_RESIZE = 2, /* ResizeBilinear, ResizeBilinearParallel */
  PIXELPREP_FAMILY_EXTRACT = 3 /* ExtractRGB24AsGray, ExtractRGB24AsColor */
};

/* A status's constant name and a one-line meaning. */
typedef struct PixelprepStatusText {
  const char* name;
  const char* meaning;
} PixelprepStatusText;

/* The name and meaning of status as the entry points of family return it;
 * "unknown status" for a code that family never returns. Defined here, so
 * it adds nothing to the library's interface. */
static inline PixelprepStatusText PixelprepDescribeStatus(int family, int status) {
  /* Each row names its status once: the code is the enum constant, the
   * name its spelling. */
#define PIXELPREP_STATUS_ROW_(family, status, meaning) \
  {                                                    \
    family, status, { #status, meaning }               \
  }
  static const struct {
    int family;
    int status;
    PixelprepStatusText text;
  } rows[] = {PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_CHANNELS,
                                    "channel counts differ, or the shared count is negative"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_X,
                                    "rect.x outside the larger image"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_RIGHT,
                                    "right edge outside the larger image, or a negative width"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_Y,
                                    "rect.y outside the larger image"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_BOTTOM,
                                    "bottom edge outside the larger image"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_SIZE,
                                    "the smaller image's size differs from the rectangle's"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_NO_MEMORY,
                                    "scratch memory could not be obtained"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_CHANNELS,
                                    "channel counts differ"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_EMPTY_SOURCE,
                                    "the source has no pixels but the destination has"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_NO_MEMORY,
                                    "scratch memory could not be obtained"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_CHANNELS,
                                    "the image does not have 3 channels"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_MEAN_MODE,
                                    "meanMode outside StatNone..StatImagePerChannel"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_STD_MODE,
                                    "stdMode outside StatNone..StatImagePerChannel"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_RANGE_MODE,
                                    "rangeMode outside RangeNone..RangePerChannel"),
              PIXELPREP_STATUS_ROW_(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_LAYOUT,
                                    "layout outside LayoutPlanar..LayoutInterleaved")};
#undef PIXELPREP_STATUS_ROW_
  const PixelprepStatusText ok = {"PIXELPREP_OK", "success"};
  const PixelprepStatusText unknown = {"unknown status", "not a status of this family"};
  unsigned i;
  if (status == PIXELPREP_OK && family >= PIXELPREP_FAMILY_FILL &&
      family <= PIXELPREP_FAMILY_EXTRACT) {
    return ok;
  }
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    if (rows[i].family == family && rows[i].status == status) return rows[i].text;
  }
  return unknown;
}

/* Writes the channels bytes at value (the image's own byte order) into every
 * pixel of image. An image with a zero or negative width or height, or with
 * no channels, is left untouched. Always returns PIXELPREP_OK. */
PIXELPREP_API int FillWithPadValue(ImageBuffer* image, const uint8_t* value);

/* Copies the pixels of rect in src (the larger image) into dst, packed, whose
 * size must be the rectangle's. The rectangle must start inside src and may
 * end on its right and bottom edge; rect.x + rect.width and rect.y +
 * rect.height are exact sums, so a rectangle reaching past 2^31 is refused,
 * not wrapped. Checks, in order, the first failing one deciding:
 * 102 channel counts differ, or the shared count is negative; 103 x;
 * 104 right edge, or a negative rect.width; 105 y; 106 bottom edge;
 * 107 dst width or height differs from the rectangle's. On failure nothing is
 * written. A negative rect.height that passes the checks copies nothing and
 * returns 0. The two pixel buffers must not overlap. */
PIXELPREP_API int CropRect(const ImageBuffer* src, const ImageRect* rect, ImageBuffer* dst);

/* Copies src (the smaller image, of the rectangle's size) into the pixels of
 * rect in dst (the larger image); nothing else of dst is read or written.
 * Checks and statuses as for CropRect, with dst as the larger image and src
 * as the one whose size must be the rectangle's. */
PIXELPREP_API int PasteRect(const ImageBuffer* src, const ImageRect* rect, ImageBuffer* dst);

/* Resizes src into dst with a fixed-point bilinear filter (pixel centres
 * aligned, 11-bit weights, truncating), for any channel count. The caller
 * sets dst's width, height and channels and provides its pixel memory.
 * Horizontally, positions left of the first column centre take column 0 and
 * positions at or beyond column width - 2 take column width - 2 alone;
 * vertically, rows are limited to 0 .. height - 2 but keep their blend
 * fraction. A source one pixel wide or high is stretched by repeating its
 * edge. Returns 102 when the channel counts differ, 103 when src has no
 * pixels (zero or negative width or height) while dst has, 101 when scratch
 * memory cannot be had (nothing written). A dst with no pixels, or equal
 * channel counts of 0 or less, is left alone and returns 0. */
PIXELPREP_API int ResizeBilinear(const ImageBuffer* src, ImageBuffer* dst);

/* Same bytes and statuses as ResizeBilinear, with scratch memory obtained and
 * released for every destination row: on 101 the rows before the failing one
 * are written and the rest untouched. Runs on the calling thread. */
PIXELPREP_API int ResizeBilinearParallel(const ImageBuffer* src, ImageBuffer* dst);

/* Converts a three-channel image into width * height gray floats at out:
 * gray = 0.299 red + 0.587 green + 0.114 blue, then normalised as params
 * says (gray mean and deviation; the range of all channel samples).
 * keepChannelOrder and layout do not change the output but layout is
 * checked. Checks, in order: 102 channels != 3; 103 meanMode; 104 stdMode;
 * 105 rangeMode; 106 layout. On failure out is untouched. An image with a
 * zero or negative width or height has no pixels, and so has one whose
 * width * height is above INT32_MAX: once the checks pass, nothing is read
 * or written and 0 is returned. A zero divisor gives the infinities or NaN
 * of the division. */
PIXELPREP_API int ExtractRGB24AsGray(const ImageBuffer* src, float* out,
                                     const ExtractParams* params);

/* Converts a three-channel image into 3 * width * height floats at out,
 * planar or interleaved, blue-green-red (keepChannelOrder) or red-green-blue,
 * each channel normalised as params says: output channel c of pixel
 * p = y * width + x is at c * width * height + p (planar) or 3 * p + c
 * (interleaved). Statuses, and images without pixels, as
 * ExtractRGB24AsGray, plus 101 when scratch memory cannot be had (out
 * untouched). */
PIXELPREP_API int ExtractRGB24AsColor(const ImageBuffer* src, float* out,
                                      const ExtractParams* params);

#ifdef __cplusplus
} /* extern "C" */

/* Statistics of count packed blue-green-red pixels at data; results red,
 * green, blue. The precision of every accumulator is fixed, so results are
 * bit-exact. No argument is checked. */

/* 0.299 r + 0.587 g + 0.114 b in single precision, evaluated as
 * b * 0.114 + (r * 0.299 + g * 0.587). */
PIXELPREP_API float PixelRGBToGray(float r, float g, float b);

/* Per-channel means from single-precision running sums (bytes added in pixel
 * order; past 2^24 the sums round, and that rounding is part of the result),
 * and the gray value of the means. A count of 0 gives NaN in all four. Each
 * output is written once, after every pixel is read. */
PIXELPREP_API void CalcMean(const unsigned char* data, int count, float& meanR, float& meanG,
                            float& meanB, float& meanGray);

/* Population standard deviations around the given means (which need not be
 * the image's own); stdGray measures all three samples of every pixel from
 * meanGray. Red accumulates in single precision, the others in double. A
 * count of 0 gives NaN in all four. Each output is written once, after every
 * pixel is read. */
PIXELPREP_API void CalcStd(const unsigned char* data, int count, float meanR, float meanG,
                           float meanB, float meanGray, float& stdR, float& stdG, float& stdB,
                           float& stdGray);

/* Per-channel extremes, and minAll / maxAll over every sample. A count of 0
 * or less reads no pixel and gives NaN in all eight. Each output is written
 * once, after every pixel is read. */
PIXELPREP_API void CalcMinMax(const unsigned char* data, int count, float& minR, float& maxR,
                              float& minG, float& maxG, float& minB, float& maxB, float& minAll,
                              float& maxAll);

#endif /* __cplusplus */

#endif /* PIXELPREP_H_ */
