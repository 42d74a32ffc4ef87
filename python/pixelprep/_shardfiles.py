"""The files of a sharded letterbox set, byte for byte as pixelprep-letterbox
--shard-size writes them: NumPy .npy shards whose headers all have the
length of the largest count (or with --webdataset tar shards of KEY.npy and
KEY.json samples), one JSON manifest, each put in place through a temporary
in its own folder that is synced before it is renamed."""
import json
import os
import secrets
import struct
from typing import Any, Dict, List, Optional, Sequence, Tuple

from ._digest import Digest
from ._pipeline import TAR_BLOCK, json_number, tar_member_header

_MAGIC = b"\x93NUMPY\x01\x00"
_LARGEST_COUNT = 2 ** 63 - 1
_BLOCK = 1 << 22


def _header_dict(descr: str, shape: Sequence[int]) -> str:
    dims = ", ".join(str(d) for d in shape)
    if len(shape) == 1:
        dims += ","
    return f"{{'descr': '{descr}', 'fortran_order': False, 'shape': ({dims}), }}"


def header_length(descr: str, item_shape: Sequence[int]) -> int:
    """Bytes before the first item: the same for every count."""
    largest = _header_dict(descr, (_LARGEST_COUNT, *item_shape))
    return -(-(len(_MAGIC) + 2 + len(largest) + 1) // 64) * 64


def npy_header(descr: str, count: int, item_shape: Sequence[int]) -> bytes:
    text = _header_dict(descr, (count, *item_shape))
    text = text.ljust(header_length(descr, item_shape) - len(_MAGIC) - 2 - 1) + "\n"
    return _MAGIC + struct.pack("<H", len(text)) + text.encode("latin1")


def sample_npy_header(descr: str, item_shape: Sequence[int]) -> bytes:
    """The header of one item as a .npy of its own: a webdataset sample's,
    padded as numpy.save pads it."""
    text = _header_dict(descr, item_shape)
    length = -(-(len(_MAGIC) + 2 + len(text) + 1) // 64) * 64
    text = text.ljust(length - len(_MAGIC) - 2 - 1) + "\n"
    return _MAGIC + struct.pack("<H", len(text)) + text.encode("latin1")


def shard_name(base: str, number: int, webdataset: bool = False) -> str:
    return f"{base}-{number:05d}.{'tar' if webdataset else 'npy'}"


def sample_key(position: int) -> str:
    """A webdataset sample's name: its place in the set in eight digits."""
    return f"{position:08d}"


def tar_member(name: str, data: bytes) -> bytes:
    """A member of a webdataset shard: its header, data, zeros to the block."""
    return tar_member_header(name, len(data)) + data + bytes(-len(data) % TAR_BLOCK)


# Two zero blocks end a tar file.
TAR_END = bytes(2 * TAR_BLOCK)


def sync_folder(folder: str) -> None:
    fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


class Temporary:
    """A new file beside path under an unpredictable name, created so that
    no one else's file or link is opened; put() syncs it and renames it to
    path, discard() removes it."""

    def __init__(self, path: str) -> None:
        self.path = path
        folder, name = os.path.split(path)
        flags = os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC
        while True:
            self.name = os.path.join(folder, f".{name}.{secrets.token_hex(8)}.tmp")
            try:
                self.fd = os.open(self.name, flags, 0o666)
                break
            except FileExistsError:
                continue

    def write(self, data: Any) -> None:
        view = memoryview(data).cast("B")
        while view:
            view = view[os.write(self.fd, view):]

    def put(self) -> None:
        os.fsync(self.fd)
        os.close(self.fd)
        self.fd = -1
        os.replace(self.name, self.path)
        sync_folder(os.path.dirname(self.path) or ".")

    def discard(self) -> None:
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1
            os.unlink(self.name)


def file_digest(path: str, digest: str) -> str:
    whole = Digest(digest)
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(_BLOCK), b""):
            whole.update(block)
    return whole.hexdigest()


def file_is_whole(path: str, shard: Dict[str, Any], digest: str) -> bool:
    """Whether the file at path has the size and digest of the manifest
    entry of its shard."""
    try:
        return os.path.getsize(path) == shard["bytes"] and file_digest(path, digest) == shard["hash"]
    except OSError:
        return False


def shard_is_whole(path: str, shard: Dict[str, Any], data_offset: int, item_bytes: int,
                   descr: str, item_shape: Sequence[int], digest: str) -> bool:
    """Whether the file at path is the .npy shard the manifest entry
    describes: its size, its header for the entry's count, and its digest."""
    count = shard["images"]
    if shard["bytes"] != data_offset + count * item_bytes:
        return False
    try:
        with open(path, "rb") as f:
            if f.read(data_offset) != npy_header(descr, count, item_shape):
                return False
    except OSError:
        return False
    return file_is_whole(path, shard, digest)


def items(sources: Sequence[Tuple[str, int, int]], data_offset: int,
          item_bytes: int) -> Any:
    """Each item of the (part file, start, stop) ranges, in order."""
    for path, start, stop in sources:
        with open(path, "rb") as f:
            f.seek(data_offset + start * item_bytes)
            for _ in range(start, stop):
                item = f.read(item_bytes)
                if len(item) != item_bytes:
                    raise OSError(f"{path}: ends before its items")
                yield item


def write_samples(sources: Sequence[Tuple[str, int, int]], data_offset: int, item_bytes: int,
                  npy_header: bytes, samples: Sequence[Tuple[str, str]],
                  out: Temporary, digest: str) -> Tuple[int, str]:
    """Writes a webdataset shard into out: for each item of sources and its
    (key, entry text) in samples, KEY.npy and KEY.json, then the end of the
    archive. Returns (bytes written, their digest)."""
    sha = Digest(digest)
    written = 0
    for item, (key, text) in zip(items(sources, data_offset, item_bytes), samples):
        for member in (tar_member(key + ".npy", npy_header + item),
                       tar_member(key + ".json", text.encode())):
            sha.update(member)
            out.write(member)
            written += len(member)
    sha.update(TAR_END)
    out.write(TAR_END)
    return written + len(TAR_END), sha.hexdigest()


def copy_items(sources: Sequence[Tuple[str, int, int]], data_offset: int, item_bytes: int,
               header: bytes, out: Temporary, digest: str) -> Tuple[int, str]:
    """Writes header, then items start..stop of each (part file, start, stop)
    into out: (bytes written, their digest)."""
    whole = Digest(digest, header)
    out.write(header)
    written = len(header)
    for path, start, stop in sources:
        with open(path, "rb") as f:
            f.seek(data_offset + start * item_bytes)
            left = (stop - start) * item_bytes
            while left:
                block = f.read(min(left, _BLOCK))
                if not block:
                    raise OSError(f"{path}: ends before its items")
                whole.update(block)
                out.write(block)
                left -= len(block)
                written += len(block)
    return written, whole.hexdigest()


def _put_name(entry: Dict[str, Any], key: str, name: str) -> None:
    # A name that is not UTF-8 is given with each bad byte replaced, and
    # beside it in hex, as the program does.
    raw = os.fsencode(name)
    try:
        entry[key] = raw.decode("utf-8")
    except UnicodeDecodeError:
        entry[key] = raw.decode("utf-8", "replace")
        entry[key + "_hex"] = raw.hex()


def image_entry(file: str, fit: str, placement: Any, hash_hex: str,
                read: Any, shrink_on_load: bool) -> Dict[str, Any]:
    """A manifest entry of an image, without its shard and index; placement
    from prepare, read the ReadInfo of read_image_with_info; the scale it
    was decoded at given with shrink_on_load."""
    entry: Dict[str, Any] = {}
    _put_name(entry, "file", file)
    entry["width"], entry["height"] = placement.original
    entry["stored"] = list(read.stored)
    entry["orientation"] = read.orientation
    entry["damaged"] = read.damaged
    if read.damaged:
        entry["damage"] = read.damage
    entry["fit"] = fit
    scale_x, scale_y = placement.scale
    entry["scale"] = scale_x if scale_x == scale_y else [scale_x, scale_y]
    if shrink_on_load:
        entry["shrink"] = read.shrink
    entry["resized"] = list(placement.resized)
    if fit == "crop":
        entry["crop"] = [*placement.crop,
                         *(min(r, c) for r, c in zip(placement.resized, placement.canvas))]
    entry["offset"] = list(placement.offset)
    entry["hash"] = hash_hex
    return entry


def skipped_entry(file: str, reason: str) -> Dict[str, Any]:
    entry: Dict[str, Any] = {}
    _put_name(entry, "file", file)
    entry["reason"] = reason
    return entry


def placed_entry(shard: int, index: int, entry: Dict[str, Any],
                 key: Optional[str]) -> Dict[str, Any]:
    """An image's manifest entry with its place, and a webdataset's key."""
    place: Dict[str, Any] = {"shard": shard, "index": index}
    if key is not None:
        place["key"] = key
    return {**place, **entry}


def sample_json(entry: Dict[str, Any]) -> str:
    """A placed entry as a webdataset sample's KEY.json."""
    return _pretty(entry, "") + "\n"


def manifest_json(head: Dict[str, Any], shards: List[Dict[str, Any]], shard_size: int,
                  data_offset: Optional[int], shape: Sequence[int], settings: Dict[str, Any],
                  images: List[Dict[str, Any]], skipped: List[Dict[str, Any]]) -> str:
    """The manifest's text: head (program and versions), the shards, then
    settings (dtype, layout and the options) after the shape; images are
    placed entries in input order. A data_offset of None is a webdataset's."""
    manifest: Dict[str, Any] = dict(head)
    if data_offset is None:
        manifest["format"] = "webdataset"
    manifest.update({"shards": shards, "shard_size": shard_size})
    if data_offset is not None:
        manifest["tensor_data_offset"] = data_offset
    manifest["dtype"] = settings["dtype"]
    manifest["shape"] = list(shape)
    manifest.update((k, v) for k, v in settings.items() if k != "dtype")
    manifest["preview"] = None
    manifest["images"] = images
    manifest["skipped"] = skipped
    return _pretty(manifest, "") + "\n"


def _pretty(value: Any, indent: str) -> str:
    # The layout of the program's JSON library: two spaces a level, one
    # element a line, empty containers as [] and {}, strings as UTF-8 with
    # its escapes, floats in its own shortest form.
    inner = indent + "  "
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = (f"{inner}{json.dumps(k, ensure_ascii=False)}: {_pretty(v, inner)}"
                 for k, v in value.items())
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    if isinstance(value, (list, tuple)):
        if not value:
            return "[]"
        return "[\n" + ",\n".join(inner + _pretty(v, inner) for v in value) + "\n" + indent + "]"
    if isinstance(value, float):
        return json_number(value)
    return json.dumps(value, ensure_ascii=False)


def write_whole(path: str, data: bytes) -> None:
    temporary = Temporary(path)
    try:
        temporary.write(data)
        temporary.put()
    except BaseException:
        temporary.discard()
        raise


def read_json(path: str) -> Optional[Any]:
    try:
        with open(path, "rb") as f:
            return json.loads(f.read())
    except (OSError, ValueError):
        return None
