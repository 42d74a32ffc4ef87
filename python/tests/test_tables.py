"""The binding's hand-kept tables against the library's own lists: its
status names and meanings against the header's PixelprepDescribeStatus (as
the C program $PIXELPREP_STATUS_TABLE prints it), its functions against the
export map cmake/pixelprep.map."""
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import pixelprep as pp  # noqa: E402
from pixelprep import _library, records  # noqa: E402


def exported_names():
    """The global names of the export map."""
    with open(os.path.join(HERE, "..", "..", "cmake", "pixelprep.map")) as f:
        text = f.read()
    globals_part = re.search(r"global:(.*?)local:", text, re.S).group(1)
    return re.findall(r"[A-Za-z_][A-Za-z0-9_]*", globals_part)


class StatusTable(unittest.TestCase):
    def test_every_row_is_the_headers(self):
        program = os.environ.get("PIXELPREP_STATUS_TABLE")
        if not program:
            self.skipTest("PIXELPREP_STATUS_TABLE names no program")
        printed = subprocess.run([program], check=True, capture_output=True, text=True).stdout
        rows = [line.split("\t") for line in printed.splitlines()]
        self.assertGreater(len(rows), 1000)
        known = 0
        for family, code, name, meaning in rows:
            self.assertEqual(records._describe_status(int(family), int(code)), (name, meaning),
                             f"family {family}, status {code}")
            known += name != "unknown status"
        self.assertEqual(known, 4 + len(records._STATUS_TEXT))

    def test_every_entry_point_has_a_family(self):
        c_names = [name for name in exported_names() if not name.startswith("_Z")]
        self.assertEqual(sorted(c_names), sorted(records._FAMILY_OF))


class ExportedNames(unittest.TestCase):
    def test_mangled_names_are_the_maps(self):
        mangled = [name for name in exported_names() if name.startswith("_Z")]
        self.assertEqual(sorted(mangled), sorted(_library.MANGLED_NAMES.values()))

    def test_every_exported_name_is_declared(self):
        names = exported_names()
        self.assertEqual(len(names), 11)
        for name in names:
            # A name the binding never typed would have no argument types.
            self.assertIsNotNone(getattr(pp._lib, name).argtypes, name)


if __name__ == "__main__":
    unittest.main()
