#!/usr/bin/env python3
"""Runs a sample of the resize survey and prints each shape's ratio to the
fastest peer, with the worst and the median.

Usage: python3 bench/resize_survey.py [path/to/pixelprep_bench]
           [--shapes N | --all] [--seed S] [--repetitions R] [--match REGEX]

The survey (bench/resize_survey_bench.cc) registers some 270 shapes; a
seeded sample of N of them (36 by default, about three minutes) keeps a run
short, --all takes every one, --match those whose name matches. The
repetitions of all benchmarks run in random interleaved order, so that a
shared machine's slow and fast phases fall on every column alike; times are
CPU times, which leave out the time the pinned core gives other processes
(every call timed runs on the calling thread).
"""
import argparse
import json
import random
import re
import statistics
import subprocess

from resize_table import processor

OURS = ("ResizeBilinear", "ResizeBilinearParallel")


def shapes_of(bench):
    listed = subprocess.run([bench, "--benchmark_list_tests=true",
                             "--benchmark_filter=^BM_Survey/ResizeBilinear/"],
                            check=True, capture_output=True, text=True).stdout
    return [line.split("/")[2] for line in listed.split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", nargs="?", default="build/bench/bench/pixelprep_bench")
    parser.add_argument("--shapes", type=int, default=36)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--seed", type=int, default=31)
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--match", default=None)
    args = parser.parse_args()

    shapes = shapes_of(args.bench)
    if args.match:
        shapes = [s for s in shapes if re.search(args.match, s)]
    elif not args.all:
        shapes = sorted(random.Random(args.seed).sample(shapes, min(args.shapes, len(shapes))))
    pattern = "^BM_Survey/[^/]+/(" + "|".join(re.escape(s) for s in shapes) + ")$"
    out = subprocess.run(
        [args.bench, "--benchmark_filter=" + pattern,
         f"--benchmark_repetitions={args.repetitions}", "--benchmark_min_time=0.05",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
         "--benchmark_enable_random_interleaving=true"],
        check=True, capture_output=True, text=True).stdout
    times = {}  # (shape, implementation) -> median CPU time in us
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        _, impl, shape = b["run_name"].split("/")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        times[(shape, impl)] = b["cpu_time"] * scale

    rows = []
    for shape in shapes:
        rb, par = times.get((shape, OURS[0])), times.get((shape, OURS[1]))
        peers = {i: t for (s, i), t in times.items() if s == shape and i not in OURS}
        if rb is None or not peers:
            continue
        best = min(peers, key=peers.get)
        rows.append((rb / peers[best], shape, rb, best, peers[best], par / rb))
    rows.sort(reverse=True)

    print("Processor:", processor(),
          f"- medians of {args.repetitions} interleaved repetitions, µs")
    print()
    print("| shape | ResizeBilinear | fastest peer | peer µs | RB ÷ peer | Parallel ÷ RB |")
    print("|---|---:|---|---:|---:|---:|")
    for ratio, shape, rb, best, peer, par in rows:
        print(f"| {shape} | {rb:.1f} | {best} | {peer:.1f} | {ratio:.2f} | {par:.2f} |")
    ratios = [r[0] for r in rows]
    parallel = [r[5] for r in rows]
    print()
    print(f"{len(rows)} shapes: RB ÷ fastest peer worst {max(ratios):.2f}, "
          f"median {statistics.median(ratios):.2f}, "
          f"{sum(r > 1.0 for r in ratios)} behind; Parallel ÷ RB worst {max(parallel):.2f}, "
          f"median {statistics.median(parallel):.2f}")


if __name__ == "__main__":
    main()
