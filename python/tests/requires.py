"""Optional modules of a test suite: a suite whose modules are missing exits
77, which ctest reports as Skipped. CI installs every one of them, so there
(CI=true) a missing module fails the suite instead of hiding it."""
import importlib
import os
import sys

SKIP = 77


def under_ci():
    return os.environ.get("CI", "").lower() == "true"


def skip(reason):
    """Exits as Skipped for reason (under CI, as failed)."""
    print(f"{reason}: " + ("failing, CI provides it" if under_ci() else "skipping"))
    sys.exit(1 if under_ci() else SKIP)


def require(*names):
    """The imported modules, in order; exits when one cannot be imported."""
    modules = []
    for name in names:
        try:
            modules.append(importlib.import_module(name))
        except ImportError as error:
            skip(f"{name} cannot be imported with {sys.executable} ({error})")
    return modules[0] if len(modules) == 1 else modules


def letterbox_program():
    """The pixelprep-letterbox program $LETTERBOX names; exits without it."""
    program = os.environ.get("LETTERBOX")
    if not program:
        skip("LETTERBOX does not name the pixelprep-letterbox program")
    return program
