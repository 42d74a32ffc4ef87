"""The Dask job's command line against pixelprep-letterbox's option table:
it offers exactly the options the table shares with it, plus its own,
refuses the program's others, and reads the shared values as the program
does, with its reasons. No cluster is started. Skipped without numpy (failed under CI)."""
import argparse
import contextlib
import ctypes
import io
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from cpu_quota import run_with_one_cpu  # noqa: E402  (this folder)
from requires import require  # noqa: E402

require("numpy")
from pixelprep import _pipeline  # noqa: E402
from pixelprep.dask import _command_line  # noqa: E402

RECORDS = {o.name.decode(): o for o in _pipeline.program_options()}
OWN = {"-h", "--help", "--version", "--scheduler", "--workers"}


def forms(option):
    short = [f"-{chr(option.short_name)}"] if option.short_name else []
    return short + [f"--{option.name.decode()}"]


def some_value(option):
    """A value the program takes for option, or None for a switch."""
    if option.kind == _pipeline.OPTION_SWITCH:
        return None
    for text in (option.default_text, option.example):
        if text:
            return text.decode()
    return "p" if option.kind == _pipeline.OPTION_PATH else str(option.low)


def parse(arguments):
    """(values, None) for arguments, or (None, the parser's message)."""
    parser = _command_line.parser()
    stderr = io.StringIO()
    try:
        with contextlib.redirect_stderr(stderr):
            return _command_line.values(parser.parse_args(arguments), parser), None
    except SystemExit as stop:
        assert stop.code == 2, stop.code
        return None, stderr.getvalue()


class Options(unittest.TestCase):
    def test_the_parser_offers_the_shared_options_and_its_own(self):
        parser = _command_line.parser()
        offered = {form for action in parser._actions for form in action.option_strings}
        shared = {form for o in RECORDS.values() if o.dask == _pipeline.DASK_TAKES
                  for form in forms(o)}
        self.assertEqual(offered, shared | OWN)
        self.assertGreater(len(shared), 20)
        self.assertIn("--shard-size", shared)

    def test_the_programs_other_options_are_refused(self):
        refused = [o for o in RECORDS.values() if o.dask == _pipeline.DASK_REFUSES]
        self.assertEqual({o.name.decode() for o in refused},
                         {"minimal", "stride", "preview"})
        for option in refused:
            for form in forms(option):
                with self.subTest(option=form):
                    value = some_value(option)
                    arguments = ["a.png", "b.png", form] + ([] if value is None else [value])
                    _, message = parse(arguments)
                    self.assertIn(f"unrecognized arguments: {form}", message)

    def test_every_shared_option_is_read_with_a_value_the_program_takes(self):
        for name, option in RECORDS.items():
            if option.dask != _pipeline.DASK_TAKES:
                continue
            with self.subTest(option=name):
                value = some_value(option)
                values, message = parse(["a.png", f"--{name}"] + ([] if value is None else [value]))
                self.assertIsNone(message)
                self.assertIsNotNone(values[name])

    def test_values_are_the_programs_reading_and_defaults(self):
        values, message = parse(["a.png", "--mean", "0.485,0.456,0.406", "--pad", "0,64,255",
                                 "-s", "96x64", "--max-pixels", " +9", "--gray",
                                 "--align", "top-left", "--no-upscale", "--dtype", "uint8"])
        self.assertIsNone(message)
        self.assertEqual(values["mean"], [float(ctypes.c_float(v).value)
                                          for v in (0.485, 0.456, 0.406)])
        self.assertEqual((values["pad"], values["size"], values["max-pixels"]),
                         ([0, 64, 255], (96, 64), 9))
        self.assertEqual((values["gray"], values["no-upscale"], values["align"],
                          values["dtype"]), (True, True, "top-left", "uint8"))
        defaults, _ = parse(["a.png"])
        self.assertEqual((defaults["size"], defaults["std"], defaults["fit"], defaults["dtype"],
                          defaults["alpha"], defaults["output"], defaults["shard-size"],
                          defaults["jobs"], defaults["mean"], defaults["files-from"]),
                         ((640, 640), [1.0, 1.0, 1.0], "letterbox", "float32", "drop",
                          "letterbox",
                          1000, 1, None, None))
        self.assertEqual(defaults["max-pixels"], int(RECORDS["max-pixels"].default_text))

    def test_workers_default_to_the_cpus_a_cgroup_quota_allows(self):
        workers = run_with_one_cpu("from pixelprep.dask import _command_line\n"
                                   "print(_command_line.parser().get_default('workers'))\n")
        self.assertEqual(workers, "1\n")

    def test_refusals_give_the_programs_reasons(self):
        side = RECORDS["size"].high
        cases = [  # (arguments, the message's start after "error: ")
            (["--pad", "1,2"], "--pad must be three numbers 0-255 like 114,114,114, got '1,2'"),
            (["--std", "0,1,1"], "--std must be three positive numbers"),
            (["--mean", "1,2"], "--mean must be three numbers like"),
            (["--shard-size", "0"], "--shard-size must be a whole number from 1 to 2147483647"),
            (["--jobs", "1025"], "--jobs must be a whole number from 1 to 1024, got '1025'"),
            (["--workers", "0"], "--workers must be a whole number from 1 to 1024, got '0'"),
            (["-o", ""], "--output needs a path"),
            (["--size", "640x"], f"--size must be W or WxH, whole numbers from 1 to {side}, "
                                 f"got '640x'"),
            (["--size", f"{side + 1}"], f"--size must be W or WxH, whole numbers from 1 to {side}"),
            (["--fit", "fill"], "argument --fit: invalid choice: 'fill'"),
            (["--dtype", "int8"], "argument --dtype: invalid choice: 'int8'"),
            (["--align", "middle"], "argument --align: invalid choice: 'middle'"),
            (["--alpha", "blend"], "argument --alpha: invalid choice: 'blend'"),
        ]
        for arguments, reason in cases:
            with self.subTest(arguments=arguments):
                _, message = parse(["a.png", *arguments])
                self.assertIn(f"error: {reason}", message)
        self.assertEqual(parse(["a.png", "-s", f"{side}x1"])[0]["size"], (side, 1))


if __name__ == "__main__":
    unittest.main()
