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
run that was stopped resumes after the last shard that is whole. The job
holds its output set as the program's runs do, so that no other job or
program run writes it meanwhile, and removes what killed runs and lost
workers left of it.
"""
import os
import sys
from typing import List, Optional, Sequence, Tuple

from .. import _inputs, _pipeline, _shardfiles
from . import _scheduler
from ._command_line import PROGRAM, fail, parser
from ._config import Config
from ._job import Job, existing_parts, journal_path


def _files_the_run_may_touch(config: Config, count: int) -> List[str]:
    """Every file a run on count inputs may write, replace or remove: its
    outputs, its journal, the part files it clears away, and the shards of
    an earlier, longer set beyond its own."""
    folder, base = os.path.split(config.output)
    shards = -(-count // config.shard_size)
    touched = [config.output + ".png", config.output + ".json",
               journal_path(config.output), *existing_parts(folder or ".", base)]
    number = 0
    while number < shards or os.path.lexists(_shardfiles.shard_name(config.output, number)):
        touched.append(_shardfiles.shard_name(config.output, number))
        number += 1
    return touched


def _read_files(config: Config, files: Sequence[str]) -> List[str]:
    """What no output may touch: the inputs and the --files-from list."""
    listed = [config.files_from] if config.files_from not in (None, "-") else []
    return [*files, *listed]


def _clashing_output(config: Config, files: Sequence[str]) -> Optional[Tuple[str, str]]:
    """(output, input) when a file the run may touch is one of its inputs
    or the --files-from list."""
    inputs = {}
    for file in _read_files(config, files):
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
    command_line = parser()
    config = Config(command_line.parse_args(argv), command_line)
    try:
        files, passed_over = _inputs.expand_inputs(config.inputs, config.recursive,
                                                   config.hidden)
    except OSError as error:
        fail(str(error))
    for path, reason in passed_over:
        print(f"{PROGRAM}: skipped {path}: {reason}", file=sys.stderr)
    if not files:
        fail("no photo files in the given folders")
    if len(files) == 1:
        fail("one image is pixelprep-letterbox's job (it writes its preview too); "
              "nothing done", 2)
    folder = os.path.dirname(config.output) or "."
    if not os.path.isdir(folder):
        fail(f"{_shardfiles.shard_name(config.output, 0)}: {os.strerror(2)}")
    clash = _clashing_output(config, files)
    if clash:
        fail(f"the output {clash[0]} is the input {clash[1]}; nothing done (choose another "
              f"--output)", 2)

    # Held until the process ends: the program's runs and other jobs on
    # this output are refused meanwhile.
    try:
        _pipeline.hold_outputs(config.output)
        _pipeline.remove_leftovers(config.output, _read_files(config, files))
    except OSError as error:
        fail(f"{error}; nothing done")

    import logging

    from distributed import Client, LocalCluster

    cluster = None
    if config.scheduler:
        try:
            client, workers = _scheduler.connect(config.scheduler)
        except OSError as error:
            fail(str(error))
    else:
        workers = config.workers
        cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=None,
                               silence_logs=logging.ERROR)
        client = Client(cluster)
    try:
        return Job(config, files, client, workers).run()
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
        # The temporaries of workers lost on the way, which Dask replaced.
        try:
            _pipeline.remove_leftovers(config.output, _read_files(config, files))
        except OSError as error:
            print(f"{PROGRAM}: {error}", file=sys.stderr)

