/*
 * Builds small ISO media files in memory and checks the orientation, 1 to 8, that
 * IsoMediaFileOrientation derives from the turn and the mirror associated with the primary item.
 * Numbers from Be go into boxes made by Box, and File nests these into a complete file whose
 * properties, associations and primary item a test chooses. The first test covers what turns and
 * mirrors combine to, the second the wider field and length forms. The third cuts or damages
 * files, and all of those must give 1, the upright orientation.
 */
#include "isobmff_orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace pixelprep::io {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// value in bytes big-endian bytes.
Bytes Be(uint64_t value, int bytes) {
  // A value too wide for bytes loses its high part. With at most 8 bytes the shift stays below 64.
  Bytes out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return out;
}

// The length counts the box's own eight header bytes: Irot(1) is nine bytes long and starts 0, 0,
// 0, 9. type must have at least four characters.
Bytes Box(const char* type, const Bytes& body) {
  return Cat({Be(8 + body.size(), 4), Bytes(type, type + 4), body});
}

Bytes Irot(int angle) { return Box("irot", {static_cast<uint8_t>(angle)}); }
Bytes Imir(int mode) { return Box("imir", {static_cast<uint8_t>(mode)}); }

// An ipma of version 0 and 7-bit indices with the top bit set (essential):
// item 1 (the primary) associated with the given properties.
Bytes Ipma(std::initializer_list<uint8_t> primary, std::initializer_list<uint8_t> other = {}) {
  // Version and flags, an entry count of 2, then item 1 with its own count of associations. The
  // entry for item 2 is written even when other is empty, with a count of 0. Index 3 is stored as
  // 0x83.
  Bytes body = Cat({Be(0, 4), Be(2, 4), Be(1, 2), Be(primary.size(), 1)});
  for (uint8_t index : primary) body.push_back(0x80 | index);
  body = Cat({body, Be(2, 2), Be(other.size(), 1)});
  for (uint8_t index : other) body.push_back(0x80 | index);
  return Box("ipma", body);
}

Bytes Pitm(uint32_t item) { return Box("pitm", Cat({Be(0, 4), Be(item, 2)})); }

// ftyp, then meta (hdlr, pitm, iprp (ipco of properties 1 (a coding
// configuration) and 2 (a size), then extra, then ipma)), then mdat.
Bytes File(std::initializer_list<Bytes> extra, const Bytes& ipma, const Bytes& pitm = Pitm(1)) {
  // Properties are numbered from 1 by their place in ipco, so with these two in front the first of
  // extra is property 3 and the second 4.
  Bytes ipco = Cat({Box("hvcC", Bytes(23, 1)), Box("ispe", Cat({Be(0, 4), Be(6, 4), Be(4, 4)}))});
  for (const Bytes& property : extra) ipco = Cat({ipco, property});
  const Bytes iprp = Box("iprp", Cat({Box("ipco", ipco), ipma}));
  const Bytes meta = Box("meta", Cat({Be(0, 4), Box("hdlr", Bytes(25, 0)), pitm, iprp}));
  return Cat({Box("ftyp", Cat({Bytes{'h', 'e', 'i', 'c'}, Be(0, 4)})), meta,
              Box("mdat", Bytes(16, 0x5a))});
}

int Orientation(const Bytes& file) { return IsoMediaFileOrientation(file.data(), file.size()); }

TEST(IsoMediaFileOrientation, EachRotationAndMirrorInEitherOrder) {
  struct Case {
    const char* name;
    Bytes file;
    int orientation;
  };
  // Turn and mirror apply in the order of the indices in ipma, not of the boxes in ipco. In the
  // reserved bits case 0xfd & 3 leaves a quarter turn and 0xfe & 1 leaves mode 0, hence the same 5
  // as for quarter, top-bottom.
  const Case cases[] = {
      {"none", File({}, Ipma({1, 2})), 1},
      {"a quarter turn", File({Irot(1)}, Ipma({1, 2, 3})), 8},
      {"a half turn", File({Irot(2)}, Ipma({1, 2, 3})), 3},
      {"three quarters", File({Irot(3)}, Ipma({1, 2, 3})), 6},
      {"no turn", File({Irot(0)}, Ipma({1, 2, 3})), 1},
      {"top and bottom", File({Imir(0)}, Ipma({1, 2, 3})), 4},
      {"left and right", File({Imir(1)}, Ipma({1, 2, 3})), 2},
      {"quarter, top-bottom", File({Irot(1), Imir(0)}, Ipma({1, 2, 3, 4})), 5},
      {"quarter, left-right", File({Irot(1), Imir(1)}, Ipma({1, 2, 3, 4})), 7},
      {"half, top-bottom", File({Irot(2), Imir(0)}, Ipma({1, 2, 3, 4})), 2},
      {"half, left-right", File({Irot(2), Imir(1)}, Ipma({1, 2, 3, 4})), 4},
      {"three quarters, top-bottom", File({Irot(3), Imir(0)}, Ipma({1, 2, 3, 4})), 7},
      {"three quarters, left-right", File({Irot(3), Imir(1)}, Ipma({1, 2, 3, 4})), 5},
      // A mirror first, then the turn: the opposite turn, then the mirror.
      {"top-bottom, quarter", File({Irot(1), Imir(0)}, Ipma({1, 2, 4, 3})), 7},
      {"left-right, quarter", File({Irot(1), Imir(1)}, Ipma({1, 2, 4, 3})), 5},
      {"top-bottom, three quarters", File({Imir(0), Irot(3)}, Ipma({1, 2, 3, 4})), 5},
      {"top-bottom, half", File({Imir(0), Irot(2)}, Ipma({1, 2, 3, 4})), 2},
      // The reserved bits above the angle and the mode are not theirs.
      {"reserved bits", File({Irot(0xfd), Imir(0xfe)}, Ipma({3, 4})), 5},
      // Only the primary item's properties count, wherever they are.
      {"another item's", File({Irot(1), Imir(1)}, Ipma({1, 2}, {3, 4})), 1},
      {"primary is item 2", File({Irot(1), Imir(1)}, Ipma({1, 2}, {3, 4}), Pitm(2)), 7},
      {"index 0 names none", File({Irot(3)}, Ipma({0, 3})), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Orientation(c.file), c.orientation);
  }
}

TEST(IsoMediaFileOrientation, ReadsEveryFieldWidthAndBoxLength) {
  // ipma version 1 (32-bit item IDs) with 15-bit indices, the essential
  // bit clear on one; pitm version 1; meta with a 64-bit length; ipco's
  // last box running to the end of it (length 0).
  const Bytes ipma = Box(
      "ipma", Cat({Bytes{1, 0, 0, 1}, Be(1, 4), Be(7, 4), Be(2, 1), Be(0x8003, 2), Be(0x0004, 2)}));
  const Bytes pitm = Box("pitm", Cat({Bytes{1, 0, 0, 0}, Be(7, 4)}));
  const Bytes ipco = Box("ipco", Cat({Box("hvcC", Bytes(5, 1)), Box("ispe", Bytes(12, 0)), Irot(3),
                                      Cat({Be(0, 4), Bytes{'i', 'm', 'i', 'r'}, {1}})}));
  // ipma stands before ipco here, so the associations are met before the properties they number.
  const Bytes iprp = Box("iprp", Cat({ipma, ipco}));
  const Bytes children = Cat({Be(0, 4), pitm, iprp});
  // A 32-bit length of 1 says that the real length follows the type in eight bytes, which makes
  // the header 16 bytes long. The turn (3) and the mirror (4) then give 5, as three quarters,
  // left-right does above.
  const Bytes meta =
      Cat({Be(1, 4), Bytes{'m', 'e', 't', 'a'}, Be(16 + children.size(), 8), children});
  EXPECT_EQ(Orientation(Cat({Box("ftyp", Bytes(8, 0)), meta})), 5);
}

TEST(IsoMediaFileOrientation, AbsentOrMalformedBoxesGiveOne) {
  // The uncut file gives 8, so a 1 below comes from the cut and not from a file without a turn.
  // Its mdat takes the last 8 + 16 = 24 bytes, which is where meta ends.
  const Bytes good = File({Irot(1)}, Ipma({1, 2, 3}));
  ASSERT_EQ(Orientation(good), 8);
  // Every cut inside meta leaves its length running past the file.
  const size_t meta_end = good.size() - 24;
  for (size_t size = 0; size < meta_end; ++size) {
    SCOPED_TRACE(size);
    EXPECT_EQ(Orientation(Bytes(good.begin(), good.begin() + size)), 1);
  }
  struct Case {
    const char* name;
    Bytes file;
  };
  // The turn is property 2 here, which the associations below name as 0x82.
  const Bytes ipco_ok = Cat({Box("hvcC", Bytes(23, 1)), Irot(1)});
  const auto with_iprp = [](const Bytes& iprp_body, const Bytes& pitm = Pitm(1)) {
    return Cat({Box("meta", Cat({Be(0, 4), pitm, Box("iprp", iprp_body)}))});
  };
  // Item 0 associated with the rotation: what a missing primary item ID
  // would read as.
  const Bytes zero = Box("ipma", Cat({Be(0, 4), Be(1, 4), Be(0, 2), Bytes{1, 0x82}}));
  // Conflicting or short data is not used in part: two quarter turns are not added up to a half
  // turn, which would be 3, and an ipma that claims nine entries gives 1 although its one entry
  // names the turn for the primary item.
  const Case cases[] = {
      {"no meta", Cat({Box("ftyp", Bytes(8, 0)), Box("mdat", Bytes(8, 0))})},
      {"no pitm", Box("meta", Cat({Be(0, 4), Box("iprp", Cat({Box("ipco", ipco_ok), zero}))}))},
      {"no iprp", Box("meta", Cat({Be(0, 4), Pitm(1)}))},
      {"no ipco", with_iprp(Ipma({2}))},
      {"no ipma", with_iprp(Box("ipco", ipco_ok))},
      {"primary not associated", File({Irot(1)}, Ipma({}, {3}))},
      {"no such property", File({Irot(1)}, Ipma({1, 2, 4}))},
      {"two rotations", File({Irot(1), Irot(1)}, Ipma({1, 2, 3, 4}))},
      {"two mirrors", File({Imir(1), Imir(1)}, Ipma({1, 2, 3, 4}))},
      {"the primary listed twice",
       with_iprp(
           Cat({Box("ipco", ipco_ok), Box("ipma", Cat({Be(0, 4), Be(2, 4), Be(1, 2), Bytes{1, 0x82},
                                                       Be(1, 2), Bytes{1, 0x82}}))}))},
      {"an empty irot", File({Box("irot", {})}, Ipma({3}))},
      {"a short pitm", with_iprp(Cat({Box("ipco", ipco_ok), zero}), Box("pitm", Be(0, 5)))},
      {"more ipma entries than bytes",
       with_iprp(Cat({Box("ipco", ipco_ok),
                      Box("ipma", Cat({Be(0, 4), Be(9, 4), Be(1, 2), Bytes{1, 0x82}}))}))},
      {"more associations than bytes",
       with_iprp(Cat({Box("ipco", ipco_ok),
                      Box("ipma", Cat({Be(0, 4), Be(1, 4), Be(1, 2), Bytes{9, 0x82}}))}))},
      {"a property shorter than its header",
       with_iprp(
           Cat({Box("ipco", Cat({Be(4, 4), Bytes{'f', 'r', 'e', 'e'}, Irot(1)})), Ipma({2})}))},
      {"a property longer than ipco",
       with_iprp(
           Cat({Box("ipco", Cat({Irot(1), Be(99, 4), Bytes{'f', 'r', 'e', 'e'}})), Ipma({1})}))},
      {"a 64-bit length past the file",
       Cat({Be(1, 4), Bytes{'m', 'e', 't', 'a'}, Be(uint64_t{1} << 62, 8), Be(0, 4)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Orientation(c.file), 1);
  }
  EXPECT_EQ(IsoMediaFileOrientation(nullptr, 0), 1);
}

}  // namespace
}  // namespace pixelprep::io
