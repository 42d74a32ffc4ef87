/*
 * Computes the expected floats of both extractions in three steps: validate, resolve the
 * statistics, then transform the samples one by one. Source bytes are read as blue, green, red,
 * while the statistics are held as red, green, blue, so the code converts between the two orders.
 * Range limits pass through the same mean and deviation steps as the samples. The order of
 * operands in Sub and Div decides which NaN survives, so these expressions must not be rearranged.
 * A nonzero status is returned before out is touched.
 */
#include "reference/extract_model.h"

#include "reference/nan_rule.h"

namespace pixelprep::reference {
namespace {

struct Resolved {
  float mean[3];    // red, green, blue
  float stdDev[3];  // red, green, blue
  float grayMean, grayStd;
  float minR, maxR, minG, maxG, minB, maxB, minAll, maxAll;
};

// The first failing check wins: an image with one channel and a bad meanMode gives 102, not 103.
int Validate(const ImageBuffer* src, const ExtractParams* p) {
  if (src->channels != 3) return 102;
  if (p->meanMode < 0 || p->meanMode > 3) return 103;
  if (p->stdMode < 0 || p->stdMode > 3) return 104;
  if (p->rangeMode < 0 || p->rangeMode > 2) return 105;
  if (p->layout < 0 || p->layout > 1) return 106;
  return 0;
}

// A negative width or height means no pixels.
int PixelCount(const ImageBuffer* src) {
  if (src->width < 0 || src->height < 0) return 0;
  return src->width * src->height;
}

Resolved Resolve(const ImageBuffer* src, const ExtractParams* p) {
  const int n = PixelCount(src);
  Resolved r;
  for (int i = 0; i < 3; ++i) {
    r.mean[i] = p->mean[i];
    r.stdDev[i] = p->stdDev[i];
  }
  // Modes 2 and 3 compute the same four means; ModelExtractColor later picks the gray or the
  // channel ones. This must precede the deviations, which are centred on the result. With meanMode
  // 0 that centre is still the given mean, although none is subtracted.
  if (p->meanMode == 2 || p->meanMode == 3) {
    CalcMean(src->data, n, r.mean[0], r.mean[1], r.mean[2], r.grayMean);
  } else {
    r.grayMean = PixelRGBToGray(r.mean[0], r.mean[1], r.mean[2]);
  }
  if (p->stdMode == 2 || p->stdMode == 3) {
    CalcStd(src->data, n, r.mean[0], r.mean[1], r.mean[2], r.grayMean, r.stdDev[0], r.stdDev[1],
            r.stdDev[2], r.grayStd);
  } else {
    r.grayStd = PixelRGBToGray(r.stdDev[0], r.stdDev[1], r.stdDev[2]);
  }
  r.minR = r.maxR = r.minG = r.maxG = r.minB = r.maxB = r.minAll = r.maxAll = 0.0f;
  if (p->rangeMode != 0) {
    CalcMinMax(src->data, n, r.minR, r.maxR, r.minG, r.maxG, r.minB, r.maxB, r.minAll, r.maxAll);
  }
  return r;
}

}  // namespace

int ModelExtractGray(const ImageBuffer* src, float* out, const ExtractParams* params) {
  if (const int status = Validate(src, params)) return status;
  const Resolved r = Resolve(src, params);
  float lower = 0.0f, upper = 0.0f;
  // With bytes from 50 to 200, mean 100 and deviation 50, the limits become -1 and 2. A gray of
  // 125 becomes 0.5 and then (0.5 + 1) / 3 = 0.5.
  if (params->rangeMode != 0) {
    lower = r.minAll;
    upper = r.maxAll;
    if (params->meanMode != 0) {
      lower = Sub(lower, r.grayMean);
      upper = Sub(upper, r.grayMean);
    }
    if (params->stdMode != 0) {
      lower = Div(lower, r.grayStd);
      upper = Div(upper, r.grayStd);
    }
  }
  const int width = src->width < 0 || src->height < 0 ? 0 : src->width;
  const int height = src->width < 0 || src->height < 0 ? 0 : src->height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* px = src->data + (y * width + x) * 3;
      const float b0 = px[0], b1 = px[1], b2 = px[2];
      // The arguments are reversed because the function takes red first.
      float v = PixelRGBToGray(b2, b1, b0);
      if (params->meanMode != 0) v = Sub(v, r.grayMean);
      if (params->stdMode != 0) v = Div(v, r.grayStd);
      if (params->rangeMode != 0) v = Div(Sub(v, lower), Sub(upper, lower));
      out[y * width + x] = v;
    }
  }
  return 0;
}

int ModelExtractColor(const ImageBuffer* src, float* out, const ExtractParams* params) {
  if (const int status = Validate(src, params)) return status;
  Resolved r = Resolve(src, params);
  if (params->rangeMode != 0) {
    if (params->meanMode != 0) {
      r.minR = Sub(r.minR, r.mean[0]);
      r.maxR = Sub(r.maxR, r.mean[0]);
      r.minG = Sub(r.minG, r.mean[1]);
      r.maxG = Sub(r.maxG, r.mean[1]);
      r.minB = Sub(r.minB, r.mean[2]);
      r.maxB = Sub(r.maxB, r.mean[2]);
      // The overall limits use the gray statistics, also when the samples use those of their own
      // channel.
      r.minAll = Sub(r.minAll, r.grayMean);
      r.maxAll = Sub(r.maxAll, r.grayMean);
    }
    if (params->stdMode != 0) {
      r.minR = Div(r.minR, r.stdDev[0]);
      r.maxR = Div(r.maxR, r.stdDev[0]);
      r.minG = Div(r.minG, r.stdDev[1]);
      r.maxG = Div(r.maxG, r.stdDev[1]);
      r.minB = Div(r.minB, r.stdDev[2]);
      r.maxB = Div(r.maxB, r.stdDev[2]);
      r.minAll = Div(r.minAll, r.grayStd);
      r.maxAll = Div(r.maxAll, r.grayStd);
    }
  }
  // Blue first, to match the byte index k; 2 - k below does the same for the statistics.
  const float channelMin[3] = {r.minB, r.minG, r.minR};
  const float channelMax[3] = {r.maxB, r.maxG, r.maxR};
  float mean[3], dev[3], lower[3], upper[3];
  for (int k = 0; k < 3; ++k) {
    mean[k] = params->meanMode == 2 ? r.grayMean : r.mean[2 - k];
    dev[k] = params->stdMode == 2 ? r.grayStd : r.stdDev[2 - k];
    lower[k] = params->rangeMode == 1 ? r.minAll : channelMin[k];
    upper[k] = params->rangeMode == 1 ? r.maxAll : channelMax[k];
  }
  const int width = src->width < 0 || src->height < 0 ? 0 : src->width;
  const int height = src->width < 0 || src->height < 0 ? 0 : src->height;
  const int n = width * height;
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int p = y * width + x;
        float v = src->data[p * 3 + k];
        if (params->meanMode != 0) v = Sub(v, mean[k]);
        if (params->stdMode != 0) v = Div(v, dev[k]);
        if (params->rangeMode != 0) v = Div(Sub(v, lower[k]), Sub(upper[k], lower[k]));
        int index;
        // For n = 100, p = 7 and blue (k = 0), planar output goes to 7 when the order is kept and
        // to 207 when reversed; interleaved output goes to 21 or 23.
        if (params->layout == 0) {
          index = params->keepChannelOrder ? k * n + p : (2 - k) * n + p;
        } else {
          index = params->keepChannelOrder ? 3 * p + k : 3 * p + (2 - k);
        }
        out[index] = v;
      }
    }
  }
  return 0;
}

}  // namespace pixelprep::reference
