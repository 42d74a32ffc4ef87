"""pixelprep-letterbox --shard-size on a Dask cluster.

    python3 -m pixelprep.dask [options] IMAGE|FOLDER...

The input list (on a filesystem every worker sees) is cut into pieces in
input order; each piece is read with read_image and letterboxed with
letterbox_batch on a worker into a part file beside the output; shards of
--shard-size images are put together from the parts and renamed into place
one by one, and the manifest comes last: the same files, byte for byte, as
pixelprep-letterbox --shard-size writes for the same inputs and options.
Runs on a LocalCluster of --workers processes, or on the cluster of
--scheduler. A file that cannot be read or is damaged is named and skipped.
The shards finished so far are recorded in .OUT.dask.json beside them, so a
run that was stopped resumes after the last shard that is whole.
"""
import argparse
import ctypes
import hashlib
import json
import math
import os
import re
import sys
import time
from typing import Any, Dict, List, Optional, Sequence, Tuple

import numpy

from . import __version__, _dask_scheduler, _dask_tasks, _inputs, _letterbox, _shardfiles
from ._pipeline import shortest_decimal
from ._reader import DEFAULT_MAX_PIXELS, LARGEST_MAX_PIXELS

PROGRAM = "pixelprep.dask"
MAX_SIZE = 16384
DEFAULT_SHARD_SIZE = 1000
# Pieces per worker when they are smaller than a shard.
PIECES_PER_WORKER = 2

_libc = ctypes.CDLL(None)
_libc.strtof.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p)]
_libc.strtof.restype = ctypes.c_float


def _float(text: str) -> float:
    # strtof, as the program reads its numbers: one rounding from the
    # decimal to single precision.
    data = text.encode()
    end = ctypes.c_char_p()
    buffer = ctypes.create_string_buffer(data)
    value = _libc.strtof(buffer, ctypes.byref(end))
    consumed = ctypes.cast(end, ctypes.c_void_p).value - ctypes.addressof(buffer)
    if not data or consumed != len(data) or not math.isfinite(value):
        raise ValueError(text)
    return value


def _integer(text: str, low: int, high: int) -> int:
    if not re.fullmatch(r"\s*[+-]?[0-9]+", text) or not low <= int(text) <= high:
        raise ValueError(text)
    return int(text)


def _triple(text: str, parse: Any) -> List[Any]:
    parts = text.split(",")
    if len(parts) != 3:
        raise ValueError(text)
    return [parse(part) for part in parts]


class _Config:
    """The parsed command line."""

    def __init__(self, args: argparse.Namespace, parser: argparse.ArgumentParser) -> None:
        def check(name: str, parse: Any, message: str) -> Any:
            try:
                return parse(getattr(args, name))
            except ValueError:
                parser.error(f"{message}, got '{getattr(args, name)}'")

        self.size = check("size", _square_size,
                          f"--size must be a whole number from 1 to {MAX_SIZE} (a square "
                          f"canvas: WxH ones are pixelprep-letterbox's alone)")
        self.pad = check("pad", lambda t: _triple(t, lambda p: _integer(p, 0, 255)),
                         "--pad must be three numbers 0-255 like 114,114,114")
        self.mean = None if args.mean is None else check(
            "mean", lambda t: _triple(t, _float),
            "--mean must be three numbers like 0.485,0.456,0.406")
        self.std = check("std", lambda t: _positive(_triple(t, _float)),
                         "--std must be three positive numbers like 0.229,0.224,0.225")
        self.shard_size = check("shard_size", lambda t: _integer(t, 1, 2 ** 31 - 1),
                                "--shard-size must be a whole number from 1")
        self.max_pixels = check("max_pixels", lambda t: _integer(t, 1, LARGEST_MAX_PIXELS),
                                f"--max-pixels must be a whole number from 1 to "
                                f"{LARGEST_MAX_PIXELS}")
        self.jobs = check("jobs", lambda t: _integer(t, 1, 1024),
                          "--jobs must be a whole number from 1 to 1024")
        self.workers = check("workers", lambda t: _integer(t, 1, 1024),
                             "--workers must be a whole number from 1 to 1024")
        self.gray, self.interleaved = args.gray, args.interleaved
        self.scheduler, self.quiet = args.scheduler, args.quiet
        self.files_from = args.files_from
        inputs = list(args.inputs)
        try:
            if args.files_from is not None:
                inputs += _inputs.read_path_list(args.files_from)
        except OSError as error:
            _fail(str(error))
        if not inputs:
            parser.error("no input images (see --help)")
        self.inputs, self.recursive, self.hidden = inputs, args.recursive, args.hidden
        if not args.output:
            parser.error("--output needs a path")
        self.output = _output_stem(args.output)
        self.fit, self.dtype = args.fit, args.dtype
        self.letterbox = {"size": self.size, "pad": tuple(self.pad), "mean": self.mean,
                          "std": self.std, "layout": "nhwc" if self.interleaved else "nchw",
                          "gray": self.gray, "fit": self.fit, "dtype": self.dtype}
        try:  # the library's own check, which the workers would meet image by image
            _letterbox.check_options(**self.letterbox)
        except ValueError as error:
            parser.error(f"--mean and --std: {error}")
        self.read = {"ignore_orientation": args.ignore_orientation, "alpha": args.alpha,
                     "pad": tuple(self.pad), "allow_damaged": args.allow_damaged,
                     "max_pixels": self.max_pixels}

    @property
    def item_shape(self) -> Tuple[int, int, int]:
        channels = 1 if self.gray else 3
        if self.interleaved:
            return (self.size, self.size, channels)
        return (channels, self.size, self.size)

    def settings(self) -> Dict[str, Any]:
        """The options as the manifest gives them, from dtype on."""
        from . import pixel_rgb_to_gray

        shortest = shortest_decimal
        f = numpy.float32
        # What the extraction subtracts and divides by, on the byte scale.
        mean = None if self.mean is None else [float(f(255) * f(v)) for v in self.mean]
        deviation = [float(f(255) * f(v)) for v in self.std]
        if self.gray:
            applied = {"gray_mean": None if mean is None else shortest(pixel_rgb_to_gray(*mean)),
                       "gray_std": shortest(pixel_rgb_to_gray(*deviation))}
        else:
            applied = {"mean": None if mean is None else [shortest(v) for v in mean],
                       "std": [shortest(v) for v in deviation]}
        return {"dtype": self.dtype, "layout": "NHWC" if self.interleaved else "NCHW",
                "channels": "gray" if self.gray else "rgb", "size": [self.size, self.size],
                "fit": self.fit, "align": "center", "no_upscale": False, "stride": None,
                "pad": self.pad,
                "mean": None if self.mean is None else [shortest(v) for v in self.mean],
                "std": [shortest(v) for v in self.std], "applied": applied}


def _square_size(text: str) -> int:
    sides = text.split("x")
    if len(sides) > 2 or (len(sides) == 2 and sides[0] != sides[1]):
        raise ValueError(text)
    return _integer(sides[0], 1, MAX_SIZE)


def _output_stem(output: str) -> str:
    """What --output names: PATH-00000.npy, ..., PATH.json for PATH (a
    trailing .npy dropped), or letterbox-00000.npy, ... inside a folder."""
    if os.path.isdir(output):
        return output + ("" if output.endswith("/") else "/") + "letterbox"
    if len(output) > 4 and output.endswith(".npy") and output[-5] != "/":
        return output[:-4]
    return output


def _positive(values: List[float]) -> List[float]:
    if not all(v > 0 for v in values):
        raise ValueError(values)
    return values


def _fail(message: str, status: int = 1) -> None:
    print(f"{PROGRAM}: {message}", file=sys.stderr)
    sys.exit(status)


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}", allow_abbrev=False,
        description="Letterboxes PNG or JPEG photos on a Dask cluster into shards of "
                    "--shard-size images and one manifest, the files pixelprep-letterbox "
                    "--shard-size writes.",
        epilog="Folders stand for the .png, .jpg and .jpeg files in them, in name order. "
               "Files that cannot be read or are damaged are reported and skipped; the "
               "run then exits with status 1. A stopped run, run again with the same "
               "inputs and options, keeps the shards it finished.")
    add = parser.add_argument
    add("inputs", nargs="*", metavar="IMAGE|FOLDER")
    add("-s", "--size", default="640", metavar="N", help="canvas side in pixels (default 640)")
    add("--pad", default="114,114,114", metavar="R,G,B",
        help="pad colour, 0-255 each (default 114,114,114)")
    add("--mean", metavar="R,G,B", help="subtract this mean, on the [0, 1] scale")
    add("--std", default="1,1,1", metavar="R,G,B",
        help="divide by this deviation, on the [0, 1] scale (default 1,1,1)")
    add("--fit", choices=("letterbox", "stretch"), default="letterbox",
        help="letterbox (default): the whole image, padded; stretch: resized to the canvas")
    add("--gray", action="store_true", help="one gray channel instead of red, green, blue")
    add("--interleaved", action="store_true", help="N x H x W x C instead of N x C x H x W")
    add("--ignore-orientation", action="store_true",
        help="keep the stored pixel order instead of turning photos upright")
    add("--alpha", choices=("drop", "pad"), default="drop",
        help="drop alpha (default) or composite it onto the pad colour")
    add("--allow-damaged", action="store_true",
        help="keep images whose decoder reported corrupt data")
    add("--max-pixels", default=str(DEFAULT_MAX_PIXELS), metavar="N",
        help=f"refuse larger images, from their header (default {DEFAULT_MAX_PIXELS})")
    add("-r", "--recursive", action="store_true", help="include the images in subfolders")
    add("--hidden", action="store_true", help="include names starting with a dot")
    add("--files-from", metavar="FILE", help="read more input paths from FILE, one a line "
                                               "('-': standard input)")
    add("--dtype", choices=("float32", "float16"), default="float32",
        help="float32 (default); float16: the float32 values rounded to nearest even")
    add("-o", "--output", default="letterbox", metavar="PATH",
        help="write PATH-00000.npy ... and PATH.json (default letterbox)")
    add("--shard-size", default=str(DEFAULT_SHARD_SIZE), metavar="N",
        help=f"images per shard (default {DEFAULT_SHARD_SIZE})")
    add("--scheduler", metavar="tcp://HOST:PORT",
        help="run on this Dask cluster instead of a local one")
    add("--workers", default=str(len(os.sched_getaffinity(0))), metavar="N",
        help="worker processes of the local cluster (default: the CPUs this process may use)")
    add("-j", "--jobs", default="1", metavar="N",
        help="threads each worker letterboxes on (default 1)")
    add("-q", "--quiet", action="store_true",
        help="no progress bar and no summary on standard output")
    add("--version", action="version", version=f"{PROGRAM} {__version__} (libpixelprep "
                                                 f"{__version__})")
    return parser


def _journal_path(output: str) -> str:
    folder, base = os.path.split(output)
    return os.path.join(folder, f".{base}.dask.json")


def _part_prefix(base: str) -> str:
    return f".{base}.part-"


def _existing_parts(folder: str, base: str) -> List[str]:
    """The part files of output base in folder, an earlier run's too."""
    prefix = _part_prefix(base)
    return [os.path.join(folder, name) for name in os.listdir(folder)
            if name.startswith(prefix) and name.endswith(".tmp")]


class _Journal:
    """The shards finished so far, in .OUT.dask.json beside them: for each,
    its manifest entry, its images' entries, the files skipped before its
    last image, and the input position after it. Only records of the same
    inputs and options count."""

    def __init__(self, config: _Config, files: Sequence[str]) -> None:
        self.path = _journal_path(config.output)
        job = {"files": [os.fsencode(f).hex() for f in files], "letterbox": config.letterbox,
               "read": config.read, "shard_size": config.shard_size}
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


class _Job:
    def __init__(self, config: _Config, files: List[str], client: Any, workers: int) -> None:
        self.config, self.files, self.client, self.workers = config, files, client, workers
        self.folder, self.base = os.path.split(config.output)
        self.folder = self.folder or "."
        self.descr = {"float32": "<f4", "float16": "<f2"}[config.dtype]
        self.item_shape = config.item_shape
        self.item_bytes = math.prod(self.item_shape) * int(self.descr[2])
        self.data_offset = _shardfiles.header_length(self.descr, self.item_shape)
        self.journal = _Journal(config, files)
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
        return os.path.join(self.folder, _shardfiles.shard_name(self.base, number))

    def part_path(self, piece: int) -> str:
        return os.path.join(self.folder, f"{_part_prefix(self.base)}{piece:05d}.tmp")

    def check(self, shard: Dict[str, Any]) -> bool:
        return _shardfiles.shard_is_whole(
            os.path.join(self.folder, shard["file"]), shard, self.data_offset,
            self.item_bytes, self.descr, self.item_shape)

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
        images = [(number, index, entry) for number, shard in enumerate(shards)
                  for index, entry in enumerate(shard["images"])]
        text = _shardfiles.manifest_json(
            {"program": "pixelprep-letterbox", "version": __version__,
             "library_version": __version__},
            [shard["shard"] for shard in shards], self.config.shard_size, self.data_offset,
            (len(images), *self.item_shape), self.config.settings(), images, skipped)
        _shardfiles.write_whole(self.config.output + ".json", text.encode())
        # Shards of an earlier, longer set are no part of this one.
        number = len(shards)
        while os.path.lexists(self.shard_path(number)):
            os.unlink(self.shard_path(number))
            number += 1
        self.journal.remove()
        return (len(images), *self.item_shape)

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
                self.piece_size == self.config.shard_size, pure=False, key=f"letterbox-piece-{number}-{self.journal.key[:8]}-{os.getpid()}")
            futures[future] = number
        progress = None if self.config.quiet else _Progress(len(pieces))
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
        whole = None
        if len(parts) == 1 and piece_result is not None and piece_result["sha256"] and \
                sources[0][1:] == (0, piece_result["count"]):
            whole = piece_result["sha256"]
        future = self.client.submit(
            _dask_tasks.write_shard, self.shard_path(number), sources, len(queue), self.descr,
            self.item_shape, self.item_bytes, whole, pure=False,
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
        for path in _existing_parts(self.folder, self.base):
            os.unlink(path)


class _Progress:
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


def _files_the_run_may_touch(config: _Config, count: int) -> List[str]:
    """Every file a run on count inputs may write, replace or remove: its
    outputs, its journal, the part files it clears away, and the shards of
    an earlier, longer set beyond its own."""
    folder, base = os.path.split(config.output)
    shards = -(-count // config.shard_size)
    touched = [config.output + ".png", config.output + ".json",
               _journal_path(config.output), *_existing_parts(folder or ".", base)]
    number = 0
    while number < shards or os.path.lexists(_shardfiles.shard_name(config.output, number)):
        touched.append(_shardfiles.shard_name(config.output, number))
        number += 1
    return touched


def _clashing_output(config: _Config, files: Sequence[str]) -> Optional[Tuple[str, str]]:
    """(output, input) when a file the run may touch is one of its inputs
    or the --files-from list."""
    inputs = {}
    listed = [config.files_from] if config.files_from not in (None, "-") else []
    for file in [*files, *listed]:
        try:
            info = os.stat(file)
            inputs[(info.st_dev, info.st_ino)] = file
        except OSError:
            pass
    for output in _files_the_run_may_touch(config, len(files)):
        try:
            info = os.stat(output)
        except OSError:
            continue
        if (info.st_dev, info.st_ino) in inputs:
            return output, inputs[(info.st_dev, info.st_ino)]
    return None


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = _parser()
    config = _Config(parser.parse_args(argv), parser)
    try:
        files, passed_over = _inputs.expand_inputs(config.inputs, config.recursive,
                                                   config.hidden)
    except OSError as error:
        _fail(str(error))
    for path, reason in passed_over:
        print(f"{PROGRAM}: skipped {path}: {reason}", file=sys.stderr)
    if not files:
        _fail("no PNG or JPEG files in the given folders")
    if len(files) == 1:
        _fail("one image is pixelprep-letterbox's job (it writes its preview too); "
              "nothing done", 2)
    folder = os.path.dirname(config.output) or "."
    if not os.path.isdir(folder):
        _fail(f"{_shardfiles.shard_name(config.output, 0)}: {os.strerror(2)}")
    clash = _clashing_output(config, files)
    if clash:
        _fail(f"the output {clash[0]} is the input {clash[1]}; nothing done (choose another "
              f"--output)", 2)

    import logging

    from distributed import Client, LocalCluster

    cluster = None
    if config.scheduler:
        try:
            client, workers = _dask_scheduler.connect(config.scheduler)
        except OSError as error:
            _fail(str(error))
    else:
        workers = config.workers
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None,
                               silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        return _Job(config, files, client, workers).run()
    except KeyboardInterrupt:
        print(f"{PROGRAM}: stopped; the same command resumes after the finished shards",
              file=sys.stderr)
        return 130
    except Exception as error:  # a worker's or the filesystem's failure, named
        print(f"{PROGRAM}: {type(error).__name__}: {error}", file=sys.stderr)
        return 1
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


if __name__ == "__main__":
    sys.exit(main())
