"""pip install from a copy of the source, as a user does it without a package
index: a new virtual environment over this interpreter's site packages,
pip install --no-build-isolation --no-index, then the quick-start example
run from elsewhere with no path variable. Skipped without setuptools, wheel
or numpy (failed under CI)."""
import os
import re
import runpy
import shutil
import subprocess
import sys
import tempfile
import unittest

from example_output import expected_output
from requires import require

require("setuptools", "wheel", "numpy")

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
# What a clone does not hold: build trees and the interpreter's caches.
NOT_SOURCE = shutil.ignore_patterns(".git", "build", "build-*", "__pycache__", "*.egg-info")


class PipInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="pixelprep-install-")
        cls.clone = os.path.join(cls.work, "pixelprep")
        shutil.copytree(SOURCE, cls.clone, ignore=NOT_SOURCE)
        venv = os.path.join(cls.work, "venv")
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", venv],
                       check=True)
        cls.python = os.path.join(venv, "bin", "python")
        cls.env = {k: v for k, v in os.environ.items()
                   if k not in ("PYTHONPATH", "PIXELPREP_LIBRARY", "PIXELPREP_PIPELINE_LIBRARY")}
        # Cheap on a small machine: two compile jobs, the libraries alone.
        cls.env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "2")
        cls.env["PIP_DISABLE_PIP_VERSION_CHECK"] = "1"
        cls.run_in_venv("-m", "pip", "install", "--quiet", "--no-build-isolation",
                        "--no-index", cls.clone)
        cls.site = cls.run_in_venv("-c", "import sysconfig; print(sysconfig.get_path('purelib'))")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    @classmethod
    def run_in_venv(cls, *arguments, env=None):
        done = subprocess.run([cls.python, *arguments], cwd=cls.work, env=env or cls.env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"{arguments} failed:\n{done.stdout}{done.stderr}")
        return done.stdout.strip()

    def test_the_quickstart_runs_on_the_installed_package(self):
        example = os.path.join(self.clone, "examples", "python", "quickstart.py")
        with open(example) as f:
            expected = expected_output(f.read())
        self.assertEqual(self.run_in_venv(example) + "\n", expected)

    def test_the_readme_examples_run_pasted_elsewhere(self):
        # Each README's first example, in a file away from the clone.
        for readme in ("README.md", os.path.join("python", "README.md")):
            with self.subTest(readme=readme):
                with open(os.path.join(self.clone, readme)) as f:
                    example = re.search(r"```python\n(.*?)```", f.read(), re.S).group(1)
                path = os.path.join(self.work, "from_readme.py")
                with open(path, "w") as f:
                    f.write(example)
                self.assertEqual(self.run_in_venv(path) + "\n", expected_output(example))

    def test_a_python_without_wheel_is_told_what_to_run_in_one_line(self):
        code = ("import sys; sys.modules['wheel'] = sys.modules['wheel.bdist_wheel'] = None; "
                "sys.argv = ['setup.py', '--version']; exec(open('setup.py').read())")
        done = subprocess.run([sys.executable, "-c", code], cwd=self.clone, capture_output=True,
                              text=True)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("no wheel module): run /usr/bin/python3 -m venv --system-site-packages",
                      done.stderr)

    def test_the_package_and_its_library_come_from_the_environment(self):
        where = self.run_in_venv("-c", "import pixelprep; print(pixelprep.__file__); "
                                 "print(pixelprep._lib._name); print(pixelprep.__version__)")
        module, library, version = where.splitlines()
        package = os.path.join(self.site, "pixelprep")
        self.assertEqual(os.path.dirname(module), package)
        self.assertEqual(os.path.dirname(library), package)
        header_version = runpy.run_path(
            os.path.join(SOURCE, "python", "pixelprep", "_version.py"))["__version__"]
        self.assertEqual(version, header_version)

    def test_the_photo_reader_comes_with_it(self):
        photo = os.path.join(self.clone, "testdata", "photos", "chelsea.png")
        shape = self.run_in_venv("-c", "import pixelprep, os; "
                                 f"print(pixelprep.read_image({photo!r}).shape); "
                                 "print(os.path.dirname(pixelprep._pipeline.library()._name))")
        self.assertEqual(shape.splitlines(),
                         ["(300, 451, 3)", os.path.join(self.site, "pixelprep")])

    def test_pixelprep_library_names_another_build(self):
        other = os.path.join(self.work, "libpixelprep-copy.so")
        package = os.path.join(self.site, "pixelprep")
        bundled = [n for n in os.listdir(package) if n.startswith("libpixelprep.so")]
        self.assertEqual(len(bundled), 1, bundled)
        shutil.copyfile(os.path.join(package, bundled[0]), other)
        env = dict(self.env, PIXELPREP_LIBRARY=other)
        self.assertEqual(self.run_in_venv("-c", "import pixelprep; print(pixelprep._lib._name)",
                                          env=env), other)


if __name__ == "__main__":
    unittest.main()
