"""The job itself: pieces of the input list letterboxed on the workers into
part files, shards put together from them in input order, the journal of
finished shards and the manifest last."""
import hashlib
import json
import math
import os
import sys
import time
from typing import Any, Dict, List, Sequence, Tuple

from .. import __version__, _dask_tasks, _shardfiles
from .._pipeline import decoder_versions
from ._command_line import PROGRAM
from ._config import Config

# Pieces per worker when they are smaller than a shard.
PIECES_PER_WORKER = 2


def journal_path(output: str) -> str:
    folder, base = os.path.split(output)
    return os.path.join(folder, f".{base}.dask.json")


def _part_prefix(base: str) -> str:
    return f".{base}.part-"


def existing_parts(folder: str, base: str) -> List[str]:
    """The part files of output base in folder, an earlier run's too."""
    prefix = _part_prefix(base)
    return [os.path.join(folder, name) for name in os.listdir(folder)
            if name.startswith(prefix) and name.endswith(".tmp")]


class Journal:
    """The shards finished so far, in .OUT.dask.json beside them: for each,
    its manifest entry, its images' entries, the files skipped before its
    last image, and the input position after it. Only records of the same
    inputs and options count."""

    def __init__(self, config: Config, files: Sequence[str]) -> None:
        self.path = journal_path(config.output)
        job = {"files": [os.fsencode(f).hex() for f in files], "letterbox": config.letterbox,
               "read": config.read, "shard_size": config.shard_size, "digest": config.digest}
        if config.webdataset:  # absent otherwise, so earlier journals still count
            job["webdataset"] = True
        self.key = hashlib.sha256(json.dumps(job, sort_keys=True).encode()).hexdigest()
        self.shards: List[Dict[str, Any]] = []

    def load(self, check: Any) -> None:
        """Keeps the recorded shards, from the first, whose files pass check."""
        recorded = _shardfiles.read_json(self.path)
        if not isinstance(recorded, dict) or recorded.get("job") != self.key:
            return
        for shard in recorded.get("shards", []):
            if not check(shard["shard"]):
                break
            self.shards.append(shard)

    def save(self) -> None:
        _shardfiles.write_whole(self.path, json.dumps(
            {"job": self.key, "shards": self.shards}).encode())

    def remove(self) -> None:
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass


class Job:
    def __init__(self, config: Config, files: List[str], client: Any, workers: int) -> None:
        self.config, self.files, self.client, self.workers = config, files, client, workers
        self.folder, self.base = os.path.split(config.output)
        self.folder = self.folder or "."
        self.descr = {"float32": "<f4", "float16": "<f2", "uint8": "|u1"}[config.dtype]
        self.item_shape = config.item_shape
        self.item_bytes = math.prod(self.item_shape) * int(self.descr[2])
        self.data_offset = _shardfiles.header_length(self.descr, self.item_shape)
        self.journal = Journal(config, files)
        # Pieces of a shard's size when there are enough to give every
        # worker one (a piece whose files all succeed then becomes its shard
        # by a rename, without a copy), smaller ones otherwise.
        self.piece_size = config.shard_size if len(files) >= workers * config.shard_size \
            else max(1, -(-len(files) // (workers * PIECES_PER_WORKER)))
        self.shard_futures: Dict[Any, Dict[str, Any]] = {}
        self.finished: Dict[int, Dict[str, Any]] = {}
        self.part_refs: Dict[int, int] = {}
        self.records: Dict[int, Dict[str, Any]] = {}  # the shards of this run, by number

    def shard_path(self, number: int) -> str:
        return os.path.join(self.folder, _shardfiles.shard_name(self.base, number,
                                                                self.config.webdataset))

    def part_path(self, piece: int) -> str:
        return os.path.join(self.folder, f"{_part_prefix(self.base)}{piece:05d}.tmp")

    def check(self, shard: Dict[str, Any]) -> bool:
        if self.config.webdataset:
            return _shardfiles.file_is_whole(os.path.join(self.folder, shard["file"]), shard,
                                             self.config.digest)
        return _shardfiles.shard_is_whole(
            os.path.join(self.folder, shard["file"]), shard, self.data_offset,
            self.item_bytes, self.descr, self.item_shape, self.config.digest)

    def run(self) -> int:
        start = time.monotonic()
        self.journal.load(self.check)
        resumed = len(self.journal.shards)
        first = self.journal.shards[-1]["inputs_end"] if resumed else 0
        if resumed:
            print(f"{PROGRAM}: keeping {resumed} finished shards, resuming at input "
                  f"{first + 1} of {len(self.files)}", file=sys.stderr)
        if first < len(self.files):
            try:
                self.letterbox(first)
            finally:
                self.remove_parts()
        shards = self.journal.shards
        skipped = [s for shard in shards for s in shard["skipped"]]
        if not shards:
            print(f"{PROGRAM}: none of {len(self.files)} images could be read; nothing "
                  f"written", file=sys.stderr)
            self.journal.remove()
            return 1
        shape = self.commit(shards, skipped)
        seconds = time.monotonic() - start
        count = len(self.files)
        if not self.config.quiet:
            print(f"wrote {len(shards)} shards {self.shard_path(0)} ... "
                  f"({'x'.join(map(str, shape))} {self.config.dtype}, "
                  f"{'NHWC' if self.config.interleaved else 'NCHW'}), {self.config.output}.json")
            print(f"letterboxed {count - len(skipped)} of {count} images in {seconds:.2f} s "
                  f"({count / seconds:.1f} images/s, {self.workers} "
                  f"{'worker' if self.workers == 1 else 'workers'})")
        if skipped:
            print(f"{PROGRAM}: skipped {len(skipped)} of {count} images", file=sys.stderr)
            return 1
        return 0

    def commit(self, shards: List[Dict[str, Any]],
               skipped: List[Dict[str, Any]]) -> Tuple[int, ...]:
        """Writes the manifest of shards and returns the set's shape."""
        images = [self.placed(number, index, entry) for number, shard in enumerate(shards)
                  for index, entry in enumerate(shard["images"])]
        text = _shardfiles.manifest_json(
            {"program": "pixelprep-letterbox", "version": __version__,
             "library_version": __version__, "decoders": decoder_versions(),
             "digest": self.config.digest},
            [shard["shard"] for shard in shards], self.config.shard_size,
            None if self.config.webdataset else self.data_offset,
            (len(images), *self.item_shape), self.config.settings(), images, skipped)
        _shardfiles.write_whole(self.config.output + ".json", text.encode())
        # Shards of an earlier, longer set are no part of this one.
        number = len(shards)
        while os.path.lexists(self.shard_path(number)):
            os.unlink(self.shard_path(number))
            number += 1
        self.journal.remove()
        return (len(images), *self.item_shape)

    def placed(self, number: int, index: int, entry: Dict[str, Any]) -> Dict[str, Any]:
        """The entry of image index of shard number, with its place."""
        key = _shardfiles.sample_key(number * self.config.shard_size + index) \
            if self.config.webdataset else None
        return _shardfiles.placed_entry(number, index, entry, key)

    def letterbox(self, first: int) -> None:
        from distributed import as_completed

        pieces = [(start, self.files[start:start + self.piece_size])
                  for start in range(first, len(self.files), self.piece_size)]
        self.remove_parts()
        futures = {}  # future -> piece number, until its outcome is in
        for number, (_, files) in enumerate(pieces):
            future = self.client.submit(
                _dask_tasks.letterbox_piece, files, self.config.letterbox, self.config.read,
                self.part_path(number), self.descr, self.item_shape, self.config.jobs,
                self.piece_size == self.config.shard_size, self.config.fit, self.config.digest,
                self.config.shrink_on_load, pure=False, key=f"letterbox-piece-{number}-{self.journal.key[:8]}-{os.getpid()}")
            futures[future] = number
        progress = None if self.config.quiet else Progress(len(pieces))
        results: Dict[int, Dict[str, Any]] = {}
        pending = as_completed(list(futures))
        state = {"next_piece": 0, "queue": [], "skipped": [],
                 "shard": len(self.journal.shards)}
        for future in pending:
            if future in futures:
                results[futures[future]] = future.result()
                if progress is not None:
                    progress.advance()
                # Released, so that a worker lost later does not make Dask
                # letterbox the piece again over a part file in use.
                del futures[future]
                future.release()
                while state["next_piece"] in results:
                    number = state["next_piece"]
                    self.account(number, pieces[number], results[number], state, pending)
                    state["next_piece"] += 1
                    if number == len(pieces) - 1:
                        self.end(state, pending)
            else:
                record = self.shard_futures.pop(future)
                record["shard"] = future.result()
                self.finished[record.pop("number")] = record
                for piece in record.pop("parts"):
                    self.release(piece, record)
                self.save_finished()
        if progress is not None:
            progress.finish()

    def account(self, number: int, piece: Tuple[int, List[str]], result: Dict[str, Any],
                state: Dict[str, Any], pending: Any) -> None:
        """Takes piece number's outcomes, in input order, into shards."""
        start, files = piece
        self.part_refs[number] = result["count"]
        index = 0
        for position, (file, (kind, value)) in enumerate(zip(files, result["outcomes"])):
            if kind == "skipped":
                print(f"{PROGRAM}: skipped {file}: {value}", file=sys.stderr)
                state["skipped"].append(_shardfiles.skipped_entry(file, value))
                continue
            if value.get("damaged"):
                print(f"{PROGRAM}: kept damaged {file}: {value['damage']}", file=sys.stderr)
            state["queue"].append((number, index, value))
            index += 1
            if len(state["queue"]) == self.config.shard_size:
                self.emit(state, start + position + 1, result, pending)
        if result["count"] == 0:
            self.remove_part(number)

    def end(self, state: Dict[str, Any], pending: Any) -> None:
        """After the last piece: the last, shorter shard; files skipped
        after the last image belong to the last shard."""
        if state["queue"]:
            self.emit(state, len(self.files), None, pending)
            return
        shards = self.journal.shards
        record = self.records.get(state["shard"] - 1) or (shards[-1] if shards else None)
        if not state["skipped"] or record is None:  # no image at all: nothing to write
            return
        record["skipped"] += state["skipped"]
        record["inputs_end"] = len(self.files)
        if any(recorded is record for recorded in shards):
            self.journal.save()

    def emit(self, state: Dict[str, Any], inputs_end: int, piece_result: Any,
             pending: Any) -> None:
        """Sends the queued images off to a worker as the next shard;
        piece_result is the outcome of the piece the last one came from."""
        queue, number = state["queue"], state["shard"]
        sources: List[Tuple[str, int, int]] = []
        parts: List[int] = []
        for piece, index, _ in queue:
            if parts and parts[-1] == piece:
                sources[-1] = (sources[-1][0], sources[-1][1], index + 1)
            else:
                parts.append(piece)
                sources.append((self.part_path(piece), index, index + 1))
        whole, samples = None, None
        if self.config.webdataset:
            samples = []
            for index, (_, _, entry) in enumerate(queue):
                placed = self.placed(number, index, entry)
                samples.append((placed["key"], _shardfiles.sample_json(placed)))
        elif len(parts) == 1 and piece_result is not None and piece_result["hash"] and \
                sources[0][1:] == (0, piece_result["count"]):
            whole = piece_result["hash"]
        future = self.client.submit(
            _dask_tasks.write_shard, self.shard_path(number), sources, len(queue), self.descr,
            self.item_shape, self.item_bytes, whole, self.config.digest, samples, pure=False,
            key=f"write-shard-{number}-{self.journal.key[:8]}-{os.getpid()}")
        record = self.records[number] = {
            "number": number, "images": [entry for _, _, entry in queue],
            "skipped": state["skipped"], "inputs_end": inputs_end,
            "parts": [(piece, sum(1 for p, _, _ in queue if p == piece)) for piece in parts],
            "renamed": whole is not None}
        self.shard_futures[future] = record
        pending.add(future)
        state["queue"], state["skipped"], state["shard"] = [], [], number + 1

    def release(self, piece: Tuple[int, int], record: Dict[str, Any]) -> None:
        number, used = piece
        self.part_refs[number] -= used
        if self.part_refs[number] == 0 and not record.get("renamed"):
            self.remove_part(number)

    def save_finished(self) -> None:
        """Records the finished shards that follow the recorded ones."""
        grew = False
        while len(self.journal.shards) in self.finished:
            record = self.finished.pop(len(self.journal.shards))
            record.pop("renamed", None)
            self.journal.shards.append(record)
            grew = True
        if grew:
            self.journal.save()

    def remove_part(self, number: int) -> None:
        try:
            os.unlink(self.part_path(number))
        except FileNotFoundError:
            pass

    def remove_parts(self) -> None:
        for path in existing_parts(self.folder, self.base):
            os.unlink(path)


class Progress:
    """One line on standard output, redrawn as each piece comes back (the
    client sees every outcome, so the line cannot miss the last one)."""

    WIDTH = 40

    def __init__(self, total: int) -> None:
        self.total, self.done, self.start = total, 0, time.monotonic()
        self.draw()

    def advance(self) -> None:
        self.done += 1
        self.draw()

    def finish(self) -> None:
        sys.stdout.write("\n")
        sys.stdout.flush()

    def draw(self) -> None:
        fraction = self.done / self.total if self.total else 1.0
        sys.stdout.write(f"\r[{'#' * int(self.WIDTH * fraction):<{self.WIDTH}}] | "
                         f"{int(100 * fraction)}% Completed | "
                         f"{time.monotonic() - self.start:.1f} s")
        sys.stdout.flush()
