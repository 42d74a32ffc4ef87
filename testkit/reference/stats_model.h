// The pixel statistics as plain loops, one pixel at a time, with every
// accumulator in its own precision: the oracle the library's statistics are
// compared with.
#ifndef PIXELPREP_TESTKIT_REFERENCE_STATS_MODEL_H_
#define PIXELPREP_TESTKIT_REFERENCE_STATS_MODEL_H_

namespace pixelprep::reference {

// Results of the four statistics, red, green, blue (then gray or overall).
struct Means {
  float r, g, b, gray;
};
struct Deviations {
  float r, g, b, gray;
};
struct Extremes {
  float min_r, max_r, min_g, max_g, min_b, max_b, min_all, max_all;
};

float ModelGray(float r, float g, float b);
Means ModelMean(const unsigned char* data, int count);
Deviations ModelStd(const unsigned char* data, int count, float mean_r, float mean_g, float mean_b,
                    float mean_gray);
// A count of 0 or less reads nothing and gives NaN in all eight.
Extremes ModelMinMax(const unsigned char* data, int count);

}  // namespace pixelprep::reference

#endif  // PIXELPREP_TESTKIT_REFERENCE_STATS_MODEL_H_
