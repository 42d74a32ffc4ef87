"""The job's command line: the options it shares with pixelprep-letterbox,
made from the program's option table (the pipeline library's) and read by
the same code, then its own (--scheduler, --workers). The program's other
options are refused as unknown."""
import argparse
import sys
from typing import Any, Callable, Dict, NamedTuple, Optional, Tuple

from .. import __version__
from .. import _pipeline as pipeline

PROGRAM = "pixelprep.dask"


class Narrower(NamedTuple):
    """Where the job takes less than the program, or means another thing."""
    choices: Optional[Tuple[str, ...]] = None
    metavar: Optional[str] = None
    default: Optional[str] = None
    help: Optional[str] = None
    # A further test of the value read, and the rule its refusal states
    # ({low} and {high}: the option's range).
    check: Optional[Callable[[pipeline.OptionValue], bool]] = None
    rule: Optional[str] = None


NARROWER = {
    "size": Narrower(metavar="N", help="canvas side in pixels (default 640)",
                     check=lambda value: value.whole[0] == value.whole[1],
                     rule="a whole number from {low} to {high} (a square canvas: WxH ones are "
                          "pixelprep-letterbox's alone)"),
    "dtype": Narrower(choices=("float32", "float16"),
                      help="float32 (default); float16: the float32 values rounded to nearest "
                           "even"),
    "output": Narrower(help="write PATH-00000.npy ... and PATH.json (default letterbox)"),
    "shard-size": Narrower(default="1000", help="images per shard (default 1000)"),
    "jobs": Narrower(default="1", help="threads each worker letterboxes on (default 1)"),
}
# The job's own whole number, read by the same rule.
WORKERS = pipeline.Option(name=b"workers", kind=pipeline.OPTION_WHOLE, low=1, high=1024)


def fail(message: str, status: int = 1) -> None:
    print(f"{PROGRAM}: {message}", file=sys.stderr)
    sys.exit(status)


def shared_options() -> Dict[str, pipeline.Option]:
    """The program's options the job takes, by name."""
    return {o.name.decode(): o for o in pipeline.program_options()
            if o.dask == pipeline.DASK_TAKES}


def _add_shared(parser: argparse.ArgumentParser, name: str, option: pipeline.Option) -> None:
    narrower = NARROWER.get(name, Narrower())
    forms = ([f"-{chr(option.short_name)}"] if option.short_name else []) + [f"--{name}"]
    text = narrower.help or option.help.decode().replace("\n", " ")
    settings: Dict[str, Any] = {"help": text.replace("%", "%%")}
    if option.kind == pipeline.OPTION_SWITCH:
        settings["action"] = "store_true"
    else:
        # None: not given (values puts the default in); a preset refuses
        # only what is given.
        settings["default"] = None
        if option.kind == pipeline.OPTION_CHOICE:
            settings["choices"] = narrower.choices or tuple(option.choices.decode().split(","))
        else:
            settings["metavar"] = narrower.metavar or option.metavar.decode()
    parser.add_argument(*forms, **settings)


def parser() -> argparse.ArgumentParser:
    result = argparse.ArgumentParser(
        prog=f"python3 -m {PROGRAM}", allow_abbrev=False,
        description="Letterboxes PNG, JPEG, WebP, TIFF, BMP, AVIF or HEIC photos on a Dask "
                    "cluster into shards of "
                    "--shard-size images and one manifest, the files pixelprep-letterbox "
                    "--shard-size writes.",
        epilog="Folders stand for the files in them named .png, .jpg, .jpeg, .webp, .tif, "
               ".tiff, .bmp, .avif, .heic or .heif, in name order. "
               "Files that cannot be read or are damaged are reported and skipped; the "
               "run then exits with status 1. A stopped run, run again with the same "
               "inputs and options, keeps the shards it finished.")
    add = result.add_argument
    add("inputs", nargs="*", metavar="IMAGE|FOLDER")
    for name, option in shared_options().items():
        _add_shared(result, name, option)
    add("--scheduler", metavar="tcp://HOST:PORT",
        help="run on this Dask cluster instead of a local one")
    add("--workers", default=str(pipeline.available_cpus()), metavar="N",
        help="worker processes of the local cluster (default: the CPUs this process may "
             "use, as taskset and a cgroup CPU quota allow)")
    add("--version", action="version", version=f"{PROGRAM} {__version__} (libpixelprep "
                                                 f"{__version__})")
    return result


def _read(name: str, option: pipeline.Option, text: str) -> Any:
    """text as the Python value of the option: a number, a list of three,
    a path; ValueError with the reason otherwise."""
    narrower = NARROWER.get(name, Narrower())
    try:
        value = pipeline.parse_option(option, text)
        if narrower.check is not None and not narrower.check(value):
            raise ValueError(text)
    except ValueError as error:
        if narrower.rule is None:
            raise
        rule = narrower.rule.format(low=option.low, high=option.high)
        raise ValueError(f"--{name} must be {rule}, got '{text}'") from error
    kind = option.kind
    if kind in (pipeline.OPTION_WHOLE, pipeline.OPTION_SIZE):
        return value.whole[0]
    if kind == pipeline.OPTION_BYTES:
        return list(value.whole)
    if kind in (pipeline.OPTION_REALS, pipeline.OPTION_POSITIVES):
        return list(value.real)
    return text


def default_text(name: str, option: pipeline.Option) -> Optional[str]:
    """The value of an option not given, as text (None for none)."""
    text = NARROWER.get(name, Narrower()).default or option.default_text
    return text.decode() if isinstance(text, bytes) else text


def given(args: argparse.Namespace) -> set:
    """The names of the shared options the command line gives."""
    return {name for name in shared_options()
            if getattr(args, name.replace("-", "_")) not in (None, False)}


def values(args: argparse.Namespace, parser: argparse.ArgumentParser) -> Dict[str, Any]:
    """The options' values, by option name: switches and choices as given,
    the others read as the program reads them (the default when absent,
    None for none)."""
    result: Dict[str, Any] = {}
    for name, option in shared_options().items():
        text = getattr(args, name.replace("-", "_"))
        if text is None and option.kind != pipeline.OPTION_SWITCH:
            text = default_text(name, option)
        if option.kind in (pipeline.OPTION_SWITCH, pipeline.OPTION_CHOICE) or text is None:
            result[name] = text
            continue
        try:
            result[name] = _read(name, option, text)
        except ValueError as error:
            parser.error(str(error))
    try:
        result["workers"] = _read("workers", WORKERS, args.workers)
    except ValueError as error:
        parser.error(str(error))
    result["scheduler"] = args.scheduler
    return result
