"""The library's version, MAJOR.MINOR.PATCH as include/pixelprep.h defines
it. An installed package holds the number itself: the build writes it here
in place of this lookup, which works in a source tree and gives None
elsewhere."""
import os
import re
from typing import Optional


def _from_header() -> Optional[str]:
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                          "include", "pixelprep.h")
    try:
        with open(header, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    parts = dict(re.findall(r"^#define PIXELPREP_VERSION_(MAJOR|MINOR|PATCH) (\d+)$", text, re.M))
    return f"{parts['MAJOR']}.{parts['MINOR']}.{parts['PATCH']}"


__version__ = _from_header()
