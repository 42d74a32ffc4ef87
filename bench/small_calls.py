#!/usr/bin/env python3
"""Runs the small-call benchmark and prints each call against the literal
loop: ns per call and their ratio, with the worst.

Usage: python3 bench/small_calls.py [path/to/pixelprep_small_calls]

The repetitions run in random interleaved order, as in resize_table.py;
times are CPU times, as in resize_survey.py.
"""
import json
import subprocess
import sys

from resize_table import processor

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench/pixelprep_small_calls"


def main():
    out = subprocess.run(
        [BENCH, "--benchmark_repetitions=5", "--benchmark_min_time=0.02",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
         "--benchmark_enable_random_interleaving=true"] + sys.argv[2:],
        check=True, capture_output=True, text=True).stdout
    times = {}  # (call, size) -> {impl: median CPU ns}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        _, call, size, impl = b["run_name"].split("/")
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        times.setdefault((call, size), {})[impl] = b["cpu_time"] * scale
    print("Processor:", processor(), "- medians of 5 interleaved repetitions, ns per call")
    print()
    print("| call | pixels | pixelprep | literal -O1 | ratio |")
    print("|---|---|---:|---:|---:|")
    ratios = []
    def pixels(size):
        w, h = size.split("x")
        return int(w) * int(h)

    for (call, size), t in sorted(times.items(), key=lambda i: (i[0][0], pixels(i[0][1]))):
        ratio = t["pixelprep"] / t["literal"]
        ratios.append((ratio, call, size))
        print(f"| {call} | {size} | {t['pixelprep']:.0f} | {t['literal']:.0f} | {ratio:.2f} |")
    worst = max(ratios)
    print()
    print(f"worst: {worst[1]} {worst[2]} at {worst[0]:.2f}; "
          f"{sum(r > 1.1 for r, _, _ in ratios)} of {len(ratios)} above 1.1")


if __name__ == "__main__":
    main()
