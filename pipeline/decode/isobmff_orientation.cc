#include "isobmff_orientation.h"

#include <algorithm>
#include <vector>

#include "sample_rules.h"

namespace pixelprep::io {
namespace {

constexpr uint32_t Type(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
         uint32_t(uint8_t(name[2])) << 8 | uint8_t(name[3]);
}

// Big-endian fields from [at, end); a read past end fails and stays failed.
struct Cursor {
  const uint8_t* at;
  const uint8_t* end;
  bool ok = true;

  uint64_t Take(size_t bytes) {
    if (!ok || static_cast<size_t>(end - at) < bytes) {
      ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value = value << 8 | *at++;
    return value;
  }
};

struct Box {
  uint32_t type = 0;
  Cursor body{nullptr, nullptr};
};

// The next box in boxes, its body bounded by its length; false at the end
// or when the length is smaller than the header or runs past boxes.
bool NextBox(Cursor* boxes, Box* box) {
  if (!boxes->ok || boxes->at == boxes->end) return false;
  const uint8_t* start = boxes->at;
  uint64_t size = boxes->Take(4);
  box->type = static_cast<uint32_t>(boxes->Take(4));
  if (size == 1) size = boxes->Take(8);
  if (size == 0) size = static_cast<uint64_t>(boxes->end - start);  // to the end
  const uint64_t header = static_cast<uint64_t>(boxes->at - start);
  if (!boxes->ok || size < header || size > static_cast<uint64_t>(boxes->end - start)) {
    boxes->ok = false;
    return false;
  }
  box->body = Cursor{boxes->at, start + size};
  boxes->at = start + size;
  return true;
}

// The first box of type among boxes.
bool FindBox(Cursor boxes, uint32_t type, Box* found) {
  while (NextBox(&boxes, found)) {
    if (found->type == type) return true;
  }
  return false;
}

// The primary item's property indices (1-based into ipco) from every ipma
// box among iprp's children, in their order; false when one is malformed or
// lists the item twice.
bool PrimaryAssociations(Cursor iprp, uint32_t primary, std::vector<uint32_t>* indices) {
  bool listed = false;
  Box box;
  while (NextBox(&iprp, &box)) {
    if (box.type != Type("ipma")) continue;
    Cursor& ipma = box.body;
    const uint64_t version = ipma.Take(1);
    const uint64_t flags = ipma.Take(3);
    for (uint64_t entries = ipma.Take(4); ipma.ok && entries > 0; --entries) {
      const uint64_t item = ipma.Take(version < 1 ? 2 : 4);
      const uint64_t count = ipma.Take(1);
      const bool mine = item == primary;
      if (mine && listed) return false;
      listed = listed || mine;
      for (uint64_t i = 0; i < count; ++i) {
        // The top bit says essential; the rest is the index.
        const uint64_t association = ipma.Take((flags & 1) ? 2 : 1);
        const uint64_t index = association & ((flags & 1) ? 0x7fff : 0x7f);
        if (mine && index != 0) indices->push_back(static_cast<uint32_t>(index));  // 0: none
      }
    }
    if (!ipma.ok) return false;
  }
  return iprp.ok;
}

// A rotation or mirror property: kind 0 for neither.
struct Transform {
  uint32_t kind = 0;
  int value = 0;
};

}  // namespace

int IsoMediaFileOrientation(const uint8_t* data, size_t size) {
  if (data == nullptr) return 1;
  Box meta, pitm, iprp, ipco;
  if (!FindBox(Cursor{data, data + size}, Type("meta"), &meta)) return 1;
  meta.body.Take(4);  // version and flags
  if (!FindBox(meta.body, Type("pitm"), &pitm) || !FindBox(meta.body, Type("iprp"), &iprp) ||
      !FindBox(iprp.body, Type("ipco"), &ipco)) {
    return 1;
  }
  const uint64_t pitm_version = pitm.body.Take(1);
  pitm.body.Take(3);
  const uint64_t primary = pitm.body.Take(pitm_version == 0 ? 2 : 4);
  std::vector<uint32_t> indices;
  if (!pitm.body.ok || !PrimaryAssociations(iprp.body, static_cast<uint32_t>(primary), &indices)) {
    return 1;
  }
  // One pass over the properties, each kept where the associations name it.
  std::vector<Transform> transforms(indices.size());
  std::vector<bool> named(indices.size(), false);
  Box property;
  for (uint32_t position = 1; NextBox(&ipco.body, &property); ++position) {
    for (size_t i = 0; i < indices.size(); ++i) {
      if (indices[i] != position) continue;
      named[i] = true;
      const bool rotation = property.type == Type("irot");
      if (rotation || property.type == Type("imir")) {
        const int bits = static_cast<int>(property.body.Take(1));
        if (!property.body.ok) return 1;
        transforms[i] = {property.type, bits & (rotation ? 3 : 1)};  // above: reserved
      }
    }
  }
  if (!ipco.body.ok) return 1;
  int angle = -1, mirror = -1;
  bool mirror_first = false;
  for (size_t i = 0; i < indices.size(); ++i) {
    if (!named[i]) return 1;
    const Transform& t = transforms[i];
    if (t.kind == 0) continue;
    int& slot = t.kind == Type("irot") ? angle : mirror;
    if (slot >= 0) return 1;
    slot = t.value;
    mirror_first = mirror_first || (t.kind == Type("imir") && angle < 0);
  }
  // A mirror then a turn is the opposite turn then the mirror.
  const int turns = angle < 0 ? 0 : mirror_first ? (4 - angle) & 3 : angle;
  return IsoMediaOrientation(turns, mirror);
}

int64_t IsoMediaImagePixels(const uint8_t* data, size_t size) {
  if (data == nullptr) return -1;
  Box meta, iprp, ipco;
  if (!FindBox(Cursor{data, data + size}, Type("meta"), &meta)) return -1;
  meta.body.Take(4);  // version and flags
  if (!FindBox(meta.body, Type("iprp"), &iprp) || !FindBox(iprp.body, Type("ipco"), &ipco)) {
    return -1;
  }
  int64_t total = 0;
  Box property;
  while (NextBox(&ipco.body, &property)) {
    if (property.type != Type("ispe")) continue;
    property.body.Take(4);  // version and flags
    const uint64_t width = property.body.Take(4);
    const uint64_t height = property.body.Take(4);
    if (!property.body.ok) return -1;
    // Each factor below 2^32: the sum stays far below 2^63 for any file.
    total += static_cast<int64_t>(std::min<uint64_t>(width * height, uint64_t{1} << 62) >> 2);
  }
  return ipco.body.ok ? total * 4 : -1;
}

}  // namespace pixelprep::io
