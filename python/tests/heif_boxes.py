"""Rotation and mirror properties added to a HEIF file as heif-enc writes it
(ftyp, meta, mdat; an ipma of version 0 with 7-bit indices), which heif-enc
itself cannot write: the boxes are parsed, the properties appended to ipco
and associated with the primary item, and iloc's file offsets moved by what
meta grew."""
import struct

# The boxes on the way to the properties, and the bytes before their
# children (a full box's version and flags).
CONTAINERS = {b"meta": 4, b"iprp": 0, b"ipco": 0}


def parse(data):
    """data's boxes as [kind, payload], a container's payload (head,
    children), any other box's its bytes."""
    boxes, at = [], 0
    while at < len(data):
        size, kind = struct.unpack_from(">I4s", data, at)
        body = data[at + 8:at + size]
        head = CONTAINERS.get(kind)
        boxes.append([kind, body if head is None else (body[:head], parse(body[head:]))])
        at += size
    return boxes


def serialise(kind, payload):
    if isinstance(payload, tuple):
        payload = payload[0] + b"".join(serialise(*box) for box in payload[1])
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def find(boxes, kind):
    return next(box for box in boxes if box[0] == kind)


def children(box):
    return box[1][1]


def shift_iloc(iloc, delta):
    """iloc's body with the offsets of items stored in the file (construction
    method 0) moved by delta."""
    version = iloc[0]
    offset_size, length_size = iloc[4] >> 4, iloc[4] & 15
    base_size, index_size = iloc[5] >> 4, (iloc[5] & 15) if version else 0
    widths = {4: ">I", 8: ">Q"}
    out = bytearray(iloc)
    count = ">H" if version < 2 else ">I"
    (items,) = struct.unpack_from(count, iloc, 6)
    at = 6 + struct.calcsize(count)
    for _ in range(items):
        at += struct.calcsize(count)  # item ID
        method = 0
        if version:
            method = struct.unpack_from(">H", iloc, at)[0] & 15
            at += 2
        at += 2  # data reference index
        fields = [(at, base_size)]
        at += base_size
        (extents,) = struct.unpack_from(">H", iloc, at)
        at += 2
        for _ in range(extents):
            at += index_size
            fields.append((at, offset_size))
            at += offset_size + length_size
        if method != 0:
            continue
        for where, width in fields[:1] if base_size else fields[1:]:
            (value,) = struct.unpack_from(widths[width], out, where)
            struct.pack_into(widths[width], out, where, value + delta)
    return bytes(out)


def with_transforms(heif, transforms):
    """heif with transforms (each ("irot", quarter turns anticlockwise) or
    ("imir", mode)) added to its primary item's properties, essential, in
    that order, after the ones it has."""
    top = parse(heif)
    meta = find(top, b"meta")
    before = len(serialise(*meta))
    (primary,) = struct.unpack(">H", find(children(meta), b"pitm")[1][4:6])
    iprp = find(children(meta), b"iprp")
    ipco, ipma = children(find(children(iprp), b"ipco")), find(children(iprp), b"ipma")
    first = len(ipco) + 1
    ipco.extend([kind.encode(), bytes([value])] for kind, value in transforms)
    body = ipma[1]
    assert body[:4] == bytes(4), "an ipma of version 0 and 7-bit indices"
    (entries,) = struct.unpack_from(">I", body, 4)
    at, out = 8, bytearray(body[:8])
    for _ in range(entries):
        item, count = struct.unpack_from(">HB", body, at)
        associations = body[at + 3:at + 3 + count]
        if item == primary:
            associations += bytes(0x80 | (first + i) for i in range(len(transforms)))
        out += struct.pack(">HB", item, len(associations)) + associations
        at += 3 + count
    ipma[1] = bytes(out)
    iloc = find(children(meta), b"iloc")
    iloc[1] = shift_iloc(iloc[1], len(serialise(*meta)) - before)
    return b"".join(serialise(*box) for box in top)
