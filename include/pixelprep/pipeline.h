/*
 * libpixelprep_pipeline: a photo file to a model's input, around the core
 * library (pixelprep.h). Decoding (PNG through libpng, JPEG through libjpeg,
 * WebP through libwebp, TIFF through libtiff, AVIF through libavif, HEIC
 * through libheif, BMP by itself, EXIF orientation through libexif),
 * Pillow's and OpenCV's resize filters, the fit of an image to a canvas and
 * where it lands, padding, conversion to float32, float16 or uint8 tensors,
 * the number text of the manifests, and pixelprep-letterbox's option table
 * with the reading of its values. pixelprep-letterbox, the Python
 * package and its Dask job are built on these calls, so each rule lives here
 * once.
 *
 * Every call has C linkage, takes the caller's records and memory, runs on
 * the calling thread and keeps nothing between calls; calls on separate
 * buffers may run in parallel. Build with
 * `pkg-config --cflags --libs pixelprep-pipeline`, or link
 * pixelprep::pipeline from the CMake package.
 */
#ifndef PIXELPREP_PIPELINE_H_
#define PIXELPREP_PIPELINE_H_

#include <pixelprep.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Reading photos ---------------------------------------------------- */

/* Images with more pixels than this are refused from their header unless a
 * caller sets another limit: 2^28, a 16384 x 16384 photograph. */
#define PIXELPREP_DEFAULT_MAX_PIXELS (INT64_C(1) << 28)
/* The highest limit a caller may set: three bytes per pixel stay below
 * 2^31, the largest image record the core library takes. */
#define PIXELPREP_LARGEST_MAX_PIXELS ((INT64_C(1) << 31) / 3 - 1)

/* A decoded photo: width * height * 3 bytes at pixels, packed rows, blue,
 * green, red; owner holds the memory until PixelprepReleaseImage. */
typedef struct PixelprepDecodedImage {
  int32_t width;
  int32_t height;
  const uint8_t* pixels;
  void* owner;
} PixelprepDecodedImage;

/* How 16-bit PNG samples v become bytes. */
typedef enum PixelprepSixteenBit {
  PixelprepSixteenScale = 0,    /* "scale": round(v * 255 / 65535) */
  PixelprepSixteenHighByte = 1, /* "high-byte": v >> 8, as cv2.imread */
  PixelprepSixteenPil = 2       /* "pil": as PIL's Image.open(...).convert("RGB"):
                                   gray without alpha min(v, 255), others v >> 8 */
} PixelprepSixteenBit;

struct PixelprepTensorOptions;

/* How to decode, as pixelprep-letterbox's options say. */
typedef struct PixelprepReadOptions {
  int32_t apply_orientation; /* 1: turn upright by the EXIF tag */
  int32_t alpha_pad;         /* 1: composite alpha onto pad_rgb; 0: drop it */
  uint8_t pad_rgb[3];        /* red, green, blue */
  int32_t allow_damaged;     /* 1: keep images the decoder recovered from */
  int64_t max_pixels;        /* refuse larger images; 1 to PIXELPREP_LARGEST_MAX_PIXELS */
  int32_t sixteen_bit;       /* a PixelprepSixteenBit */
  /* Null: decoded at full scale. Else (pixelprep-letterbox's --shrink-on-load)
   * a JPEG is decoded at the smallest of 1/8, 1/4 and 1/2 scale (in the DCT
   * domain; other bytes than a full decode) whose upright result still covers
   * the size these options' fit resizes the full upright image to; read only
   * during the call. Place the result by the full size (PixelprepSourceImage's
   * placed_width, placed_height) for the program's tensor. */
  const struct PixelprepTensorOptions* shrink_fit;
} PixelprepReadOptions;

/* What the reader found besides the pixels. */
typedef struct PixelprepReadInfo {
  int32_t stored_width; /* before the orientation is applied */
  int32_t stored_height;
  int32_t orientation; /* the EXIF orientation applied, 1 (none) to 8 */
  int32_t damaged;     /* 1: kept although the decoder reported damage */
  int32_t shrink;      /* decoded at 1 / shrink of the stored size: 1, 2, 4 or 8 */
} PixelprepReadInfo;

/* Decodes the PNG, JPEG, WebP, TIFF (its first page), BMP, AVIF or HEIC file
 * at path (told apart by its first bytes) with options (null: the defaults).
 * Gray and palette images become three equal channels, samples of more than 8
 * bits v become round(v * 255 / (2^bits - 1)) (16-bit PNG and TIFF, 10- and
 * 12-bit HEIC; AVIF converted to 16-bit RGB first), CMYK and YCCK JPEGs are
 * converted to RGB; 16-bit PNG samples become bytes by
 * options->sixteen_bit. The orientation is EXIF's (JPEG, PNG, WebP), the TIFF
 * tag's, or AVIF's rotation and mirror; libheif turns HEIC upright itself. Returns 0 and fills
 * image, info (may be null) and, for a damaged image kept, the decoder's message in damage; or 1
 * with image zeroed and a one-line reason starting with the path in error. Messages are cut to size
 * - 1 bytes and always terminated. */
int PixelprepReadImage(const char* path, const PixelprepReadOptions* options,
                       PixelprepDecodedImage* image, PixelprepReadInfo* info, char* damage,
                       size_t damage_size, char* error, size_t error_size);

/* The name PixelprepDecodeImage's reasons start with when given none. */
#define PIXELPREP_DEFAULT_IMAGE_NAME "image data"

/* PixelprepReadImage on an encoded photo in memory: size bytes at data (the
 * caller's, read only during the call; null only with size 0), its reasons
 * starting with name (null: PIXELPREP_DEFAULT_IMAGE_NAME). The same bytes give
 * the same pixels, info, damage and reasons (but for the name) as the file
 * would; image is released with PixelprepReleaseImage. */
int PixelprepDecodeImage(const void* data, size_t size, const char* name,
                         const PixelprepReadOptions* options, PixelprepDecodedImage* image,
                         PixelprepReadInfo* info, char* damage, size_t damage_size, char* error,
                         size_t error_size);

/* Frees what PixelprepReadImage or PixelprepDecodeImage gave image and zeroes it; a zeroed image is
 * left alone. */
void PixelprepReleaseImage(PixelprepDecodedImage* image);

/* ---- Resize filters ---------------------------------------------------- */

/* How an image is resized: the core library's bilinear rule (ResizeBilinear),
 * or the bytes of a peer's resize of 8-bit images, Pillow 9.4's
 * Image.resize(size, filter) or OpenCV 4.6's cv2.resize(image, size,
 * interpolation=...). Names: PixelprepFilterName. */
typedef enum PixelprepFilter {
  PixelprepFilterPixelprep = 0,     /* "pixelprep" */
  PixelprepFilterPilNearest = 1,    /* "pil-nearest": Image.NEAREST */
  PixelprepFilterPilBox = 2,        /* "pil-box": Image.BOX */
  PixelprepFilterPilBilinear = 3,   /* "pil-bilinear": Image.BILINEAR */
  PixelprepFilterPilHamming = 4,    /* "pil-hamming": Image.HAMMING */
  PixelprepFilterPilBicubic = 5,    /* "pil-bicubic": Image.BICUBIC */
  PixelprepFilterPilLanczos = 6,    /* "pil-lanczos": Image.LANCZOS */
  PixelprepFilterCvNearest = 7,     /* "cv-nearest": INTER_NEAREST */
  PixelprepFilterCvLinear = 8,      /* "cv-linear": INTER_LINEAR */
  PixelprepFilterCvLinearExact = 9, /* "cv-linear-exact": INTER_LINEAR_EXACT */
  PixelprepFilterCvArea = 10,       /* "cv-area": INTER_AREA */
  PixelprepFilterCvCubic = 11       /* "cv-cubic": INTER_CUBIC */
} PixelprepFilter;

/* PixelprepResize's flags: the last of 2 or 4 channels is not alpha, so
 * Pillow's filters resize it like the others instead of premultiplying. */
#define PIXELPREP_RESIZE_NO_ALPHA 1

/* The name of filter ("pil-bicubic"), or null for a number that is no
 * PixelprepFilter: counting up from 0 lists them all. */
const char* PixelprepFilterName(int32_t filter);

/* Sets *filter to the filter called name; returns 0, or 1 (filter
 * untouched) for an unknown name. */
int PixelprepFilterByName(const char* name, int32_t* filter);

/* src resized to dst's width and height by filter into dst's memory (both
 * with the same channel count, 1 or more, each at least one pixel and fewer
 * than 2^31 bytes, not overlapping). Channels are resized alone, except that
 * Pillow's filters other than pil-nearest take the last of 2 or 4 channels
 * as alpha unless flags has PIXELPREP_RESIZE_NO_ALPHA, as Pillow resizes LA
 * and RGBA images (premultiplied). Returns 0, or 1 with a one-line reason in
 * error (cut to error_size - 1 bytes, terminated). */
int PixelprepResize(const ImageBuffer* src, ImageBuffer* dst, int32_t filter, int32_t flags,
                    char* error, size_t error_size);

/* The libraries the reader decodes with (libpng, libjpeg-turbo, libwebp,
 * libtiff, libavif and its AV1 decoder, libheif and its HEVC decoder,
 * libexif), for the manifests: a new version may change pixels. */
int32_t PixelprepDecoderCount(void);

/* The name and version of decoder index (0 to PixelprepDecoderCount() - 1),
 * as constant text; returns 1 for another index. */
int PixelprepDecoderVersion(int32_t index, const char** name, const char** version);

/* ---- Fitting an image to a canvas, and its tensor ---------------------- */

/* The largest canvas side: a canvas of 16384^2 three-byte pixels stays below
 * 2^31 bytes. */
#define PIXELPREP_MAX_CANVAS_SIDE 16384
/* The largest stride of a minimal canvas. */
#define PIXELPREP_MAX_STRIDE 4096

typedef enum PixelprepFit {
  PixelprepFitLetterbox = 0, /* the whole image, aspect ratio kept, padded */
  PixelprepFitCrop = 1,      /* the shorter side fitted, the overhang cut off */
  PixelprepFitStretch = 2    /* resized to the canvas, aspect ratio not kept */
} PixelprepFit;

typedef enum PixelprepAlign {
  PixelprepAlignCenter = 0, /* odd slack leaves the extra pixel right or bottom */
  PixelprepAlignTopLeft = 1
} PixelprepAlign;

typedef enum PixelprepNormalize {
  PixelprepNormalizePixelprep = 0, /* "pixelprep": (v - 255 mean) / (255 std) */
  PixelprepNormalizeTorch = 1      /* "torch": (v / 255 - mean) / std, as torchvision's
                                      ToTensor + Normalize, each step in single precision */
} PixelprepNormalize;

typedef enum PixelprepDtype {
  PixelprepFloat32 = 0, /* normalised by a PixelprepNormalize, single precision */
  PixelprepFloat16 = 1, /* the float32 values rounded to nearest even */
  PixelprepUint8 = 2    /* the canvas bytes themselves */
} PixelprepDtype;

/* The canvas, the fit and the samples, with pixelprep-letterbox's defaults
 * from PixelprepDefaultTensorOptions. Means and deviations are red, green,
 * blue on the [0, 1] scale. */
typedef struct PixelprepTensorOptions {
  int32_t width;         /* canvas, 1 to PIXELPREP_MAX_CANVAS_SIDE; with minimal, */
  int32_t height;        /* the largest one */
  int32_t fit;           /* a PixelprepFit */
  int32_t align;         /* a PixelprepAlign */
  int32_t no_upscale;    /* 1: scale at most 1 */
  int32_t minimal;       /* 1: the smallest canvas of stride multiples (letterbox fit) */
  int32_t stride;        /* 1 to PIXELPREP_MAX_STRIDE */
  uint8_t pad_rgb[3];    /* canvas colour */
  int32_t subtract_mean; /* 1: subtract mean_rgb */
  float mean_rgb[3];
  float std_rgb[3];    /* each positive */
  int32_t gray;        /* 1: one gray channel instead of three */
  int32_t interleaved; /* 1: height x width x channels instead of planes */
  int32_t bgr;         /* 1: blue, green, red, the stored order */
  int32_t dtype;       /* a PixelprepDtype; uint8 without gray or mean */
  int32_t filter;      /* a PixelprepFilter: how the image is resized */
  int32_t normalize;   /* a PixelprepNormalize; torch not with gray */
  int32_t resize;      /* crop fit, centred, scale free: 0 resizes to the canvas; N,
                          1 to PIXELPREP_MAX_CANVAS_SIDE, resizes the shorter side to
                          N and the longer to N * longer / shorter truncated, then
                          cuts the canvas out of the centre at round(slack / 2) (half
                          to even), padding with pad_rgb: torchvision's Resize(N) +
                          CenterCrop */
  int32_t half_even;   /* 1: resized extents rounded half to even (Python's round) */
  int32_t rgb_image;   /* 1: the image is red, green, blue instead */
  int64_t max_pixels;  /* refuse an image fitted beyond the canvas (a strip cropped) to
                          more pixels than this, as the resize has no window: 1 to
                          PIXELPREP_LARGEST_MAX_PIXELS, PIXELPREP_DEFAULT_MAX_PIXELS by
                          default (pixelprep-letterbox's --max-pixels) */
} PixelprepTensorOptions;

/* Where an image lands on the canvas: it is resized to resized_width x
 * resized_height, the part crop_* of that (all of it unless cut) goes to the
 * canvas at offset_*. A canvas point (x, y) maps back to the original as
 * ((x - offset_x + crop_x) / scale_x, (y - offset_y + crop_y) / scale_y). */
typedef struct PixelprepPlacement {
  int32_t width; /* original size */
  int32_t height;
  int32_t canvas_width;
  int32_t canvas_height;
  double scale_x; /* canvas pixels per original pixel */
  double scale_y; /* the same as scale_x unless stretched */
  int32_t resized_width;
  int32_t resized_height;
  int32_t crop_x;
  int32_t crop_y;
  int32_t crop_width;
  int32_t crop_height;
  int32_t offset_x;
  int32_t offset_y;
} PixelprepPlacement;

/* pixelprep-letterbox's defaults: a 640 x 640 letterbox canvas, centred,
 * pad 114, no mean, deviation 1, red, green, blue planes of float32, the
 * core library's resize. */
PixelprepTensorOptions PixelprepDefaultTensorOptions(void);

/* 0 when options are within their ranges and fit together, else 1 with a
 * one-line reason in error (cut to error_size - 1 bytes, terminated). */
int PixelprepCheckTensorOptions(const PixelprepTensorOptions* options, char* error,
                                size_t error_size);

/* The placement of a width x height image (each at least 1) under checked
 * options: the scale of the fit (at most 1 with no_upscale), resized extents
 * rounded half away from zero to whole pixels (at least 1; at most the
 * canvas unless cropped), the canvas (or the smallest stride multiples
 * holding the resized image) and the slack split by the alignment. Returns 0,
 * or 1 (placement untouched) for an empty image or null records. */
int PixelprepPlace(int32_t width, int32_t height, const PixelprepTensorOptions* options,
                   PixelprepPlacement* placement);

/* What the conversion subtracts and divides by. For the pixelprep rule on
 * the byte scale: 255 times the [0, 1] values, in single precision, and the
 * gray values the core library derives from them (PixelRGBToGray); for
 * torch's, the [0, 1] values themselves (no gray). subtract and divide are
 * 0 where nothing is applied (no mean; uint8 samples). */
typedef struct PixelprepNormalisation {
  int32_t subtract;
  int32_t divide;
  float mean[3]; /* red, green, blue */
  float std[3];
  float gray_mean;
  float gray_std;
  int32_t normalize; /* the PixelprepNormalize applied */
} PixelprepNormalisation;

/* The normalisation options give; 0, or 1 for null records. */
int PixelprepAppliedNormalisation(const PixelprepTensorOptions* options,
                                  PixelprepNormalisation* normalisation);

/* Bytes of the tensor of one image at placement: channels (1 with gray,
 * else 3) * canvas width * canvas height * the dtype's sample size. */
size_t PixelprepTensorBytes(const PixelprepPlacement* placement,
                            const PixelprepTensorOptions* options);

/* The tensor of image (three channels, blue, green, red) under checked
 * options: fitted, placed on the pad colour and converted, written to tensor
 * (tensor_bytes, at least PixelprepTensorBytes), with placement (may be null)
 * set to where the image landed. Returns 0, or 1 with a one-line reason in
 * error when the image or a buffer is unfit or memory runs out. */
int PixelprepTensor(const ImageBuffer* image, const PixelprepTensorOptions* options,
                    PixelprepPlacement* placement, void* tensor, size_t tensor_bytes, char* error,
                    size_t error_size);

/* ---- Images as callers hold them, and batches ------------------------- */

/* An image in a caller's memory: image.channels 1 (gray), 2 (gray, alpha),
 * 3 (colour) or 4 (colour, alpha), rows packed. */
typedef struct PixelprepSourceImage {
  ImageBuffer image;
  int32_t rgb;           /* 1: colour stored red, green, blue (and alpha); 0: blue first */
  int32_t alpha_pad;     /* 1: composite alpha onto pad_rgb; 0: drop it (keep the colours) */
  uint8_t pad_rgb[3];    /* red, green, blue */
  int32_t placed_width;  /* 0, 0: placed by its own size; else the size it is placed */
  int32_t placed_height; /* by (a photo's full upright size, decoded smaller) */
} PixelprepSourceImage;

/* source as the three-channel blue-green-red image the reader would give
 * for a photo of those samples: gray as three equal channels, alpha dropped
 * or composited onto the pad colour as the reader's alpha option does it.
 * Writes width * height * 3 bytes to bgr (bgr_bytes, at least that many;
 * not overlapping the source). Returns 0, or 1 with a one-line reason in
 * error (cut to error_size - 1 bytes, terminated). */
int PixelprepSourceToBgr(const PixelprepSourceImage* source, uint8_t* bgr, size_t bgr_bytes,
                         char* error, size_t error_size);

/* PixelprepTensor of each of count sources (each brought to blue, green,
 * red as PixelprepSourceToBgr does), on jobs threads of the library's own
 * (at most one per image; 1: the calling thread alone). Item i is written
 * at tensors + i * item_bytes (each needing PixelprepTensorBytes of its
 * placement, at most item_bytes) and its placement to placements[i] (may be
 * null); a source with a placed size is placed by it and resized from its own
 * size to the placement's, as pixelprep-letterbox does with --shrink-on-load.
 * The same bytes as one call per image, whatever jobs is. Returns 0;
 * or 1 with *failed (may be null) set to the lowest index of an image that
 * failed (count for a fault of the call itself) and its one-line reason in
 * error; the other items are still written. */
int PixelprepTensorBatch(const PixelprepSourceImage* sources, size_t count,
                         const PixelprepTensorOptions* options, int32_t jobs,
                         PixelprepPlacement* placements, void* tensors, size_t item_bytes,
                         size_t* failed, char* error, size_t error_size);

/* ---- Presets: the pipelines models are trained with ------------------- */

typedef enum PixelprepPreset {
  PixelprepPresetNone = 0,
  /* "torchvision": Resize(resize) + CenterCrop(canvas) + ToTensor +
   * Normalize(mean, std) on Image.open(path).convert("RGB"): the crop fit
   * with resize, filter pil-bilinear, pad 0, ImageNet's statistics by
   * default, torch normalisation, red, green, blue planes of float32; read
   * without the EXIF orientation, 16-bit samples as PIL converts them. */
  PixelprepPresetTorchvision = 1,
  /* "ultralytics": the detection letterbox on cv2.imread: cv-linear to
   * round(w r) x round(h r) (half_even), centred on 114, no mean, torch
   * normalisation (v / 255), red, green, blue planes of float32; read with
   * the EXIF orientation, 16-bit samples v >> 8. */
  PixelprepPresetUltralytics = 2
} PixelprepPreset;

/* The name of preset ("torchvision"), or null for a number that is none. */
const char* PixelprepPresetName(int32_t preset);

/* The options preset sets, which a caller refuses beside it, as
 * pixelprep-letterbox names them, ',' between ("fit,align,..."); "" for
 * none, null for a number that is no preset. */
const char* PixelprepPresetFixes(int32_t preset);

/* Sets what preset implies into options and read (either may be null): its
 * fixed values and the defaults of the open ones (torchvision's filter,
 * mean and std). The canvas size and resize stay the caller's. Returns 0,
 * or 1 for a number that is no preset. */
int PixelprepApplyPreset(int32_t preset, PixelprepTensorOptions* options,
                         PixelprepReadOptions* read);

/* 0 when options make preset's pipeline, else 1 with a one-line reason in
 * error (the torchvision preset needs a resize). */
int PixelprepCheckPreset(int32_t preset, const PixelprepTensorOptions* options, char* error,
                         size_t error_size);

/* ---- The command line -------------------------------------------------- */

/* What an option's value is, and how PixelprepParseOption reads it. */
typedef enum PixelprepOptionKind {
  PixelprepOptionSwitch = 0,    /* no value */
  PixelprepOptionWhole = 1,     /* a whole number from low to high */
  PixelprepOptionSize = 2,      /* "W" or "WxH", whole numbers from low to high */
  PixelprepOptionChoice = 3,    /* one of the words of choices */
  PixelprepOptionBytes = 4,     /* "R,G,B", whole numbers from low to high */
  PixelprepOptionReals = 5,     /* "R,G,B", finite single-precision numbers */
  PixelprepOptionPositives = 6, /* "R,G,B", positive single-precision numbers */
  PixelprepOptionPath = 7       /* any text but the empty one */
} PixelprepOptionKind;

/* Whether the Dask job (python3 -m pixelprep.dask) takes an option. */
typedef enum PixelprepOptionDask {
  PixelprepDaskRefuses = 0, /* pixelprep-letterbox's alone */
  PixelprepDaskTakes = 1,   /* the same option there */
  PixelprepDaskOwn = 2      /* each has its own (--help, --version) */
} PixelprepOptionDask;

/* One option of pixelprep-letterbox, as its --help gives it. */
typedef struct PixelprepOption {
  const char* name;         /* "size" for --size */
  int32_t short_name;       /* 's' for -s, or 0 */
  int32_t kind;             /* a PixelprepOptionKind */
  const char* metavar;      /* the value in --help; null for a switch */
  const char* help;         /* the --help text, its lines separated by '\n' */
  const char* default_text; /* the value when the option is not given, or null */
  const char* choices;      /* a choice's words, ',' between, in the order of
                               its enumeration (PixelprepFit, ...); else null */
  const char* example;      /* a triple's example in its error message, or null */
  int64_t low;              /* the range of a number or of each of its parts */
  int64_t high;
  int32_t dask; /* a PixelprepOptionDask */
} PixelprepOption;

/* A value PixelprepParseOption read. */
typedef struct PixelprepOptionValue {
  int64_t whole[3]; /* a whole number in [0]; a size's width and height; the
                       position of a choice's word; the bytes of a triple */
  float real[3];    /* the numbers of a triple of reals */
} PixelprepOptionValue;

/* pixelprep-letterbox's options, in the order of its --help; count is set
 * to their number. The records live as long as the library. */
const PixelprepOption* PixelprepProgramOptions(size_t* count);

/* Reads text as the value of option. Returns 0 and fills value; or 1 with
 * the one-line reason in error ("--size must be W or WxH, ..., got '0'"),
 * cut to error_size - 1 bytes and terminated. A switch takes no text. */
int PixelprepParseOption(const PixelprepOption* option, const char* text,
                         PixelprepOptionValue* value, char* error, size_t error_size);

/* The most shards a run writes: they are held open, with the manifest and a
 * preview, until all are put in place together. */
#define PIXELPREP_MAX_SHARDS 4094

/* The rule of --shard-size: 0 when images in shards of shard_size (at least
 * 1) make at most PIXELPREP_MAX_SHARDS shards, else 1 with the one-line
 * reason in error ("... make 4095 shards, more than a run can hold open
 * (4094); choose a larger --shard-size"), cut to error_size - 1 bytes and
 * terminated. */
int PixelprepCheckShardCount(int64_t images, int64_t shard_size, char* error, size_t error_size);

/* ---- Output sets and the machine -------------------------------------- */

/* Holds the output set of stem (PATH for PATH.npy or PATH-00000.npy ...,
 * PATH.json, PATH.png, the previews, the Dask job's journal) for this process,
 * as pixelprep-letterbox does for each run: one process at a time on one
 * machine holds a set, and the kernel drops the hold however the process
 * ends. Returns 0 with *handle set (-1 where the folder does not exist, as
 * nothing can be written there); or 1 with "stem: another run is writing these
 * outputs" or the system's reason in error (cut to error_size - 1 bytes,
 * terminated). */
int PixelprepHoldOutputs(const char* stem, int32_t* handle, char* error, size_t error_size);

/* Lets go of a hold PixelprepHoldOutputs gave; -1 is left alone. */
void PixelprepReleaseOutputs(int32_t handle);

/* Removes what runs killed before the end (SIGKILL, a lost worker) left
 * beside stem: the files named ".<output>.<16 hex digits>.tmp" after one of
 * the set's files, each a regular file and none the same file as one of the
 * keep_count paths at keep (the inputs). Call while holding the set. Returns 0,
 * or 1 with "path: reason" in error. */
int PixelprepRemoveLeftovers(const char* stem, const char* const* keep, size_t keep_count,
                             char* error, size_t error_size);

/* The 512-byte ustar header of a member of a webdataset shard
 * (PATH-00000.tar, ...): a regular file called name (1 to 100 bytes, no '/')
 * of size bytes (below 8 GiB), mode 0644, owner, group and time 0, so that the
 * same samples give the same shard on any machine. Each member's bytes follow
 * their header, padded with zeros to a multiple of 512; two zero blocks end
 * the shard. Returns 0, or 1 with "tar member NAME: reason" in error (cut to
 * error_size - 1 bytes, terminated). */
int PixelprepTarMemberHeader(const char* name, uint64_t size, uint8_t* header, char* error,
                             size_t error_size);

/* How many CPUs this process may use, at least 1: those of its affinity mask
 * (taskset, cpusets), fewer where a cgroup v2 quota (cpu.max) of its cgroup or
 * a parent allows less time; pixelprep-letterbox's default --jobs. */
int32_t PixelprepAvailableCpus(void);

/* ---- Digests of what a manifest describes ------------------------------ */

/* The digest a manifest gives of each item and file beside it. */
typedef enum PixelprepDigestAlgorithm {
  PixelprepDigestXxh3_128 = 0, /* "xxh3-128": XXH3's 128 bits, as xxh128sum prints them */
  PixelprepDigestSha256 = 1    /* "sha256": as sha256sum prints it */
} PixelprepDigestAlgorithm;

/* Room for either digest in hex, terminated. */
#define PIXELPREP_DIGEST_HEX_BYTES 65

typedef struct PixelprepDigest PixelprepDigest;

/* A digest of algorithm (a PixelprepDigestAlgorithm) to feed; null for an
 * unknown algorithm or when memory ran out. */
PixelprepDigest* PixelprepDigestBegin(int32_t algorithm);

/* Adds size bytes at data. Returns 0, or 1 if the library failed. */
int PixelprepDigestUpdate(PixelprepDigest* digest, const void* data, size_t size);

/* Ends digest and frees it. With hex not null, writes the digest of all that
 * was fed in lowercase hex there (PIXELPREP_DIGEST_HEX_BYTES). Returns 0, or
 * 1 if the library failed. */
int PixelprepDigestEnd(PixelprepDigest* digest, char hex[PIXELPREP_DIGEST_HEX_BYTES]);

/* "xxh3-128" or "sha256", as manifests and --digest name them; null for an
 * unknown algorithm. */
const char* PixelprepDigestName(int32_t algorithm);

/* ---- Manifest numbers -------------------------------------------------- */

/* Writes value as the manifests' JSON text into text (cut to size - 1 bytes,
 * always terminated); returns the text's full length. */
size_t PixelprepJsonNumber(double value, char* text, size_t size);

/* The shortest decimal that reads back to value, read as a double: what the
 * manifests record for a single-precision option (0.485, not
 * 0.48500001430511475). */
double PixelprepShortestDecimal(float value);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PIXELPREP_PIPELINE_H_ */
