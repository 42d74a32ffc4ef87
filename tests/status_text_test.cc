// The header's status lookup names every code by the constant that has its
// value, per family, and no code a family does not return.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "pixelprep.h"

namespace {

// Checks PixelprepDescribeStatus first against a table of known family and code pairs, then
// against statuses that real calls return. The table drives both halves of the first test: its
// entries must be found under their own names, and every other pair in the swept range must be
// unknown. A status added to the lookup therefore needs an entry here, or the sweep fails on it.
struct Named {
  int family;
  int status;
  const char* constant;  // the spelling of the enumerator whose value status is
};
// The # operator turns the argument into text as it is spelled, while the plain use keeps its
// value, so name and number come from one token and cannot drift apart.
#define PIXELPREP_NAMED(family, constant) \
  { family, constant, #constant }

// PIXELPREP_OK is listed once per family because the lookup is by pair. The fill family has no
// other entry, so any other swept code must be unknown there.
constexpr Named kEveryStatus[] = {
    PIXELPREP_NAMED(PIXELPREP_FAMILY_FILL, PIXELPREP_OK),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_OK),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_CHANNELS),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_X),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_RIGHT),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_Y),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_BOTTOM),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_REGION, PIXELPREP_ERR_RECT_SIZE),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_RESIZE, PIXELPREP_OK),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_NO_MEMORY),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_CHANNELS),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_RESIZE, PIXELPREP_ERR_EMPTY_SOURCE),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_OK),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_NO_MEMORY),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_CHANNELS),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_MEAN_MODE),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_STD_MODE),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_RANGE_MODE),
    PIXELPREP_NAMED(PIXELPREP_FAMILY_EXTRACT, PIXELPREP_ERR_LAYOUT),
};

TEST(StatusText, NamesEachCodeByItsFamilysConstant) {
  std::set<std::pair<int, int>> named;
  for (const Named& n : kEveryStatus) {
    const PixelprepStatusText text = PixelprepDescribeStatus(n.family, n.status);
    // If two constants of one family shared a value, the lookup could return only one name and the
    // other entry would fail here.
    EXPECT_STREQ(text.name, n.constant) << "family " << n.family;
    EXPECT_GT(std::string(text.meaning).size(), 0u) << n.constant;
    named.insert({n.family, n.status});
  }
  // Every other code, and any code of a family that does not exist, is unknown.
  for (int family = PIXELPREP_FAMILY_FILL - 1; family <= PIXELPREP_FAMILY_EXTRACT + 1; ++family) {
    for (int status = -1; status < 200; ++status) {
      if (named.count({family, status})) continue;
      EXPECT_STREQ(PixelprepDescribeStatus(family, status).name, "unknown status")
          << "family " << family << " status " << status;
    }
  }
}

TEST(StatusText, NamesWhatACallReturned) {
  uint8_t pixels[12] = {}, piece[3] = {};
  ImageBuffer three = {2, 2, 3, pixels};
  ImageBuffer one = {2, 2, 1, pixels};
  ImageBuffer small = {1, 1, 3, piece};
  // Only x is out of range: the 1 x 1 size matches the small image, so the refusal can be pinned
  // to PIXELPREP_ERR_RECT_X.
  const ImageRect outside = {-1, 0, 1, 1};
  ExtractParams params = {};
  params.meanMode = 9;
  float out[4];
  // The library calls run while this array is being initialised; the loop below only looks up the
  // statuses they left.
  const struct {
    int family;
    int status;
    const char* name;
  } calls[] = {
      {PIXELPREP_FAMILY_RESIZE, ResizeBilinear(&three, &one), "PIXELPREP_ERR_CHANNELS"},
      {PIXELPREP_FAMILY_REGION, CropRect(&three, &outside, &small), "PIXELPREP_ERR_RECT_X"},
      {PIXELPREP_FAMILY_EXTRACT, ExtractRGB24AsGray(&three, out, &params),
       "PIXELPREP_ERR_MEAN_MODE"},
  };
  for (const auto& call : calls) {
    EXPECT_STREQ(PixelprepDescribeStatus(call.family, call.status).name, call.name);
  }
}

}  // namespace
