#!/usr/bin/env python3
"""Times the same benchmarks in two builds of pixelprep_bench, alternating
the two binaries, and prints each benchmark's median CPU time in both with
their ratio: the before/after table of a change.

Usage: taskset -c N python3 bench/compare_builds.py BEFORE AFTER REGEX
           [--rounds R]

Each round runs BEFORE, then AFTER (the order alternating from round to
round) on the benchmarks whose names match REGEX, so that a shared machine's
slow and fast phases fall on both builds alike; the median is over the
rounds.
"""
import argparse
import json
import statistics
import subprocess

from resize_table import processor


def cpu_times(bench, pattern):
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_min_time=0.05",
                          "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["cpu_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("pattern")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    runs = {args.before: [], args.after: []}
    for r in range(args.rounds):
        order = (args.before, args.after) if r % 2 == 0 else (args.after, args.before)
        for bench in order:
            runs[bench].append(cpu_times(bench, args.pattern))

    def median(bench, name):
        return statistics.median(run[name] for run in runs[bench])

    print(f"Processor: {processor()}; medians of {args.rounds} alternated rounds, CPU µs\n")
    print("| benchmark | before | after | after ÷ before |")
    print("|---|---:|---:|---:|")
    for name in runs[args.before][0]:
        before, after = median(args.before, name), median(args.after, name)
        print(f"| {name} | {before:.1f} | {after:.1f} | {after / before:.2f} |")


if __name__ == "__main__":
    main()
