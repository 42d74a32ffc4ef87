"""The images a job works on, listed as pixelprep-letterbox lists them: files
as given, folders replaced by the photo files in them (told by their names'
extensions, as the program tells them) sorted by their names' bytes, every other folder entry passed over with a reason."""
import errno
import os
import stat
from typing import List, Sequence, Tuple

_EXTENSIONS = ("png", "jpg", "jpeg", "webp", "tif", "tiff", "bmp", "avif", "heic", "heif")


def has_image_extension(name: str) -> bool:
    """A name ending in one of _EXTENSIONS, in any letter case."""
    dot = name.rfind(".")
    return dot >= 0 and name[dot + 1:].lower() in _EXTENSIONS


def _list_folder(folder: str, recursive: bool, hidden: bool, files: List[str],
                 passed_over: List[Tuple[str, str]]) -> None:
    # Raises OSError when folder itself cannot be listed.
    with os.scandir(folder) as entries:
        for entry in entries:
            path = entry.path
            if not hidden and entry.name.startswith("."):
                passed_over.append((path, "hidden (--hidden includes it)"))
                continue
            failure = 0
            try:
                mode = os.stat(path).st_mode
            except OSError as error:
                mode, failure = None, error.errno
            is_link = entry.is_symlink()
            if failure == errno.ELOOP:
                passed_over.append((path, "symbolic link loop"))
            elif mode is None and failure != errno.ENOENT:
                # What it is cannot be told (a path past PATH_MAX): reading
                # it fails with the reason, so the run counts it skipped.
                files.append(path)
            elif is_link and mode is None:
                passed_over.append((path, "dangling symbolic link"))
            elif mode is not None and stat.S_ISDIR(mode):
                if is_link:
                    passed_over.append((path, "symbolic link to a folder (not followed)"))
                elif not recursive:
                    passed_over.append((path, "folder (-r includes it)"))
                else:
                    try:
                        _list_folder(path, recursive, hidden, files, passed_over)
                    except OSError as error:
                        passed_over.append((path, "cannot list: " + _message(error)))
            elif mode is None or not stat.S_ISREG(mode):
                passed_over.append((path, "not a regular file"))
            elif not has_image_extension(entry.name):
                passed_over.append((path, "not named .png, .jpg, .jpeg, .webp, .tif, .tiff, .bmp, .avif, .heic or .heif"))
            else:
                files.append(path)


def _message(error: OSError) -> str:
    return os.strerror(error.errno) if error.errno else str(error)


def _name_bytes(path: str) -> bytes:
    return os.fsencode(path)


def expand_inputs(arguments: Sequence[str], recursive: bool = False,
                  hidden: bool = False) -> Tuple[List[str], List[Tuple[str, str]]]:
    """(files, passed_over) for arguments, in order. A path that is not a
    folder is kept as given (reading it tells what is wrong with it).
    Raises OSError naming a folder given that cannot be listed."""
    files: List[str] = []
    passed_over: List[Tuple[str, str]] = []
    for argument in arguments:
        if not os.path.isdir(argument):
            files.append(argument)
            continue
        found: List[str] = []
        passed: List[Tuple[str, str]] = []
        try:
            _list_folder(argument, recursive, hidden, found, passed)
        except OSError as error:
            raise OSError(f"{argument}: {_message(error)}") from None
        files.extend(sorted(found, key=_name_bytes))
        passed_over.extend(sorted(passed, key=lambda entry: _name_bytes(entry[0])))
    return files, passed_over


def read_path_list(list_path: str) -> List[str]:
    """The non-empty lines of the file list_path ("-": standard input), one
    path a line. Raises OSError naming the list when it cannot be read or a
    line holds a NUL byte."""
    import sys

    try:
        if list_path == "-":
            data = sys.stdin.buffer.read()
        else:
            with open(list_path, "rb") as f:
                data = f.read()
    except OSError as error:
        raise OSError(f"{'standard input' if list_path == '-' else list_path}: "
                      f"{_message(error)}") from None
    name = "standard input" if list_path == "-" else list_path
    for number, line in enumerate(data.split(b"\n"), 1):
        # The system would read the path only up to the NUL.
        if b"\0" in line:
            raise OSError(f"{name}: line {number} holds a NUL byte")
    return [os.fsdecode(line) for line in data.split(b"\n") if line]
