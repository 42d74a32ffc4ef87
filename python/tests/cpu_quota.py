"""Python code run as a process whose cgroup allows one CPU's time: a mount
namespace of its own with a cgroup v2 tree whose root cpu.max is a quota of
one CPU, as a container's is."""
import os
import shutil
import subprocess
import sys
import unittest

PACKAGE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
_SCRIPT = ('mount -t tmpfs tmpfs /sys/fs/cgroup || exit 99\n'
           'echo "100000 100000" > /sys/fs/cgroup/cpu.max || exit 99\n'
           'exec "$@"\n')


def run_with_one_cpu(code):
    """The standard output of code; skips where no namespace can be made or
    the process may use one CPU anyway."""
    if len(os.sched_getaffinity(0)) < 2:
        raise unittest.SkipTest("one CPU: no quota to follow")
    if shutil.which("unshare") is None:
        raise unittest.SkipTest("no unshare")
    command = ["unshare", "-m"] if os.geteuid() == 0 else ["unshare", "-rm"]
    run = subprocess.run([*command, "sh", "-c", _SCRIPT, "sh", sys.executable, "-c",
                          f"import sys; sys.path.insert(0, {PACKAGE_ROOT!r})\n{code}"],
                         capture_output=True, text=True)
    if run.returncode == 99 or "unshare:" in run.stderr:
        raise unittest.SkipTest("cannot mount a cgroup tree here: " + run.stderr.strip())
    if run.returncode != 0:
        raise AssertionError(run.stderr)
    return run.stdout
