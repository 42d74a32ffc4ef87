"""Builds the shared libraries with CMake and carries them in the wheel.

Only the library targets are built (no program, tests or benchmarks), with
CMAKE_BUILD_PARALLEL_LEVEL jobs when set. The metadata is in pyproject.toml;
the version is the library's, from include/pixelprep.h.
"""
import os
import runpy
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py

try:
    from wheel.bdist_wheel import bdist_wheel
except ImportError:  # a Python without the wheel module, built with --no-build-isolation
    sys.exit(f"pixelprep: {sys.executable} cannot build wheels (no wheel module): run "
             "/usr/bin/python3 -m venv --system-site-packages .venv (Debian's python3-wheel) "
             "or pip install wheel")

ROOT = os.path.dirname(os.path.abspath(__file__))
VERSION = runpy.run_path(os.path.join(ROOT, "python", "pixelprep", "_version.py"))["__version__"]
MAJOR = VERSION.split(".")[0]
# (CMake target, file it builds under the build folder, name in the package)
LIBRARIES = [
    ("pixelprep", f"libpixelprep.so.{MAJOR}", f"libpixelprep.so.{MAJOR}"),
    ("pixelprep_pipeline", f"pipeline/libpixelprep_pipeline.so.{MAJOR}",
     f"libpixelprep_pipeline.so.{MAJOR}"),
]


class BuildWithLibraries(build_py):
    """build_py, plus the CMake build of the libraries into the package."""

    def run(self):
        super().run()
        build_dir = os.path.join(os.path.abspath(self.get_finalized_command("build").build_temp),
                                 "cmake")
        self._cmake(build_dir)
        package = os.path.join(self.build_lib, "pixelprep")
        for _target, built, name in LIBRARIES:
            # The versioned file itself, not the symbolic link to it.
            shutil.copyfile(os.path.realpath(os.path.join(build_dir, built)),
                            os.path.join(package, name))
        with open(os.path.join(package, "_version.py"), "w", encoding="utf-8") as f:
            f.write(f'"""The library\'s version."""\n__version__ = "{VERSION}"\n')

    def _cmake(self, build_dir):
        if shutil.which("cmake") is None:
            raise RuntimeError("building pixelprep needs cmake (Debian: apt install cmake)")
        subprocess.check_call([
            "cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
            "-DPIXELPREP_BUILD_TESTS=OFF", "-DPIXELPREP_BUILD_PROGRAM=OFF",
            "-DPIXELPREP_BUILD_BENCH=OFF", "-DPIXELPREP_BUILD_FUZZ=OFF",
            "-DPIXELPREP_BUILD_PIPELINE=ON"])
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", build_dir, "--parallel", jobs, "--target",
                               *[target for target, _built, _name in LIBRARIES]])


class PlatformWheel(bdist_wheel):
    """The libraries are x86-64 Linux code that ctypes loads: one wheel per
    platform, for any Python 3."""

    def finalize_options(self):
        super().finalize_options()
        self.root_is_pure = False

    def get_tag(self):
        _python, _abi, platform = super().get_tag()
        return "py3", "none", platform


setup(version=VERSION, cmdclass={"build_py": BuildWithLibraries, "bdist_wheel": PlatformWheel})
