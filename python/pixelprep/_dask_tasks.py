"""What the Dask job's workers run: letterboxing a piece of the input list
into a part file, and putting shards together from part files. Plain
functions of plain arguments, so that any worker that can import pixelprep
and see the output folder runs them."""
import os
from typing import Any, Dict, Iterator, List, Sequence, Tuple

from . import _shardfiles
from ._digest import Digest
from ._letterbox import _options, letterbox_batch
from ._reader import ImageReadError, read_image_with_info

# Images letterboxed at once: a part is written in steps of this many, so
# that a worker holds a few tensors, never a shard.
STEP = 8


def _reason(path: str, error: BaseException) -> str:
    # The reader's reasons start with the path, as the program's do; the
    # manifest gives them without it.
    text = str(error)
    prefix = path + ": "
    return text[len(prefix):] if text.startswith(prefix) else text


def _letterboxed(read: List[Tuple[int, str, Any, Dict[str, Any]]],
                 letterbox_options: Dict[str, Any], threads: int,
                 outcomes: List[Tuple[str, Any]]) -> Iterator[Tuple[int, str, Any, Any, Any]]:
    """(slot, path, item, placement, info) of each read image, placed by
    its full size when it was decoded smaller, as the program places it; an
    image the library refuses (one the batch cannot take) is marked skipped
    in outcomes instead."""
    if not read:
        return
    sizes = [info.full_size if info.shrink > 1 else None for _, _, _, info in read]
    try:
        batch, placements = letterbox_batch([image for _, _, image, _ in read], jobs=threads,
                                            original_sizes=sizes, **letterbox_options)
    except ValueError:
        for (slot, path, image, info), size in zip(read, sizes):
            try:
                items, placement = letterbox_batch([image], jobs=1, original_sizes=[size],
                                                   **letterbox_options)
            except ValueError as error:  # its reason after the image's name
                outcomes[slot] = ("skipped", _reason("images[0]", error))
                continue
            yield slot, path, items[0], placement[0], info
        return
    for (slot, path, _, info), item, placement in zip(read, batch, placements):
        yield slot, path, item, placement, info


def letterbox_piece(files: Sequence[str], letterbox_options: Dict[str, Any],
                    read_options: Dict[str, Any], part_path: str, descr: str,
                    item_shape: Sequence[int], threads: int, may_be_shard: bool,
                    fit: str, digest: str, shrink_on_load: bool) -> Dict[str, Any]:
    """Letterboxes files in order into the part file part_path (a .npy of
    the successful items, its header for their count). Returns the outcome
    per file (("ok", manifest entry) or ("skipped", reason)), the count and,
    if may_be_shard and every file succeeded, the digest (named by digest,
    as the items') of the whole part file. fit names the fit the options
    make, for the entries; with shrink_on_load, JPEGs are decoded at the
    scale the fit needs, as the program's --shrink-on-load decodes them."""
    if shrink_on_load:
        read_options = {**read_options, "shrink_to": _options(**letterbox_options)[0].record}
    fd = os.open(part_path, os.O_RDWR | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW | os.O_CLOEXEC,
                 0o666)
    outcomes: List[Tuple[str, Any]] = []
    count = 0
    # Hashed as it is written, in case it becomes a shard as it is.
    whole = Digest(digest, _shardfiles.npy_header(descr, len(files), item_shape)) \
        if may_be_shard else None
    try:
        with os.fdopen(fd, "r+b", closefd=False) as part:
            part.write(_shardfiles.npy_header(descr, 0, item_shape))
            for first in range(0, len(files), STEP):
                read = []  # (outcome slot, path, image, info)
                for path in files[first:first + STEP]:
                    try:
                        image, info = read_image_with_info(path, **read_options)
                    except (ImageReadError, MemoryError, ValueError) as error:
                        outcomes.append(("skipped", _reason(path, error)))
                        continue
                    read.append((len(outcomes), path, image, info))
                    outcomes.append(("ok", None))
                for slot, path, item, placement, info in _letterboxed(
                        read, letterbox_options, threads, outcomes):
                    if whole is not None:
                        whole.update(item)
                    outcomes[slot] = ("ok", _shardfiles.image_entry(
                        path, fit, placement, Digest(digest, item).hexdigest(), info,
                        shrink_on_load))
                    part.write(item)
                    count += 1
            part.seek(0)
            part.write(_shardfiles.npy_header(descr, count, item_shape))
            part.flush()
    finally:
        os.close(fd)
    return {"outcomes": outcomes, "count": count,
            "hash": whole.hexdigest() if whole is not None and count == len(files) else None}


def write_shard(path: str, sources: Sequence[Tuple[str, int, int]], count: int,
                descr: str, item_shape: Sequence[int], item_bytes: int,
                whole_part_hash: Any, digest: str, samples: Any = None) -> Dict[str, Any]:
    """Puts the shard of count items taken from sources ((part file, first,
    end) ranges) at path through a synced temporary. A shard that is one
    whole part is that part file, renamed; others are copied together; with
    samples (each item's key and entry text) it is a webdataset's tar; each
    hashed with digest. Returns the manifest's entry of the shard."""
    data_offset = _shardfiles.header_length(descr, item_shape)
    if whole_part_hash is not None:
        part = sources[0][0]
        fd = os.open(part, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
        os.replace(part, path)
        _shardfiles.sync_folder(os.path.dirname(path) or ".")
        size, hash_hex = data_offset + count * item_bytes, whole_part_hash
    else:
        out = _shardfiles.Temporary(path)
        try:
            if samples is None:
                size, hash_hex = _shardfiles.copy_items(
                    sources, data_offset, item_bytes,
                    _shardfiles.npy_header(descr, count, item_shape), out, digest)
            else:
                size, hash_hex = _shardfiles.write_samples(
                    sources, data_offset, item_bytes,
                    _shardfiles.sample_npy_header(descr, item_shape), samples, out, digest)
            out.put()
        except BaseException:
            out.discard()
            raise
    return {"file": os.path.basename(path), "images": count, "bytes": size, "hash": hash_hex}
