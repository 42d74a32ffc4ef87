#!/usr/bin/env python3
"""Runs the resize benchmarks and prints their medians as a table of ratios.

Usage: python3 bench/resize_table.py [path/to/pixelprep_bench] [extra args]

The repetitions of all benchmarks run in random interleaved order, so that a
shared machine's slow and fast phases fall on every column alike rather than
on whichever benchmark happened to run during them.
"""
import json
import subprocess
import sys

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench/pixelprep_bench"
PEERS = ["OpenCV_INTER_LINEAR", "OpenCV_INTER_LINEAR_EXACT", "libyuv_ScalePlane",
         "libyuv_RGBScale", "libyuv_ARGBScale"]


def processor():
    """The model name, family and model of the first processor listed."""
    fields = {}
    with open("/proc/cpuinfo") as info:
        for line in info:
            key, _, value = line.partition(":")
            if not line.strip():
                break
            fields[key.strip()] = value.strip()
    return (f'{fields.get("model name", "?")} (family {fields.get("cpu family", "?")}, '
            f'model {fields.get("model", "?")})')


def main():
    out = subprocess.run(
        [BENCH, "--benchmark_filter=BM_Resize/", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
         "--benchmark_enable_random_interleaving=true"]
        + sys.argv[2:], check=True, capture_output=True, text=True).stdout
    report = json.loads(out)
    times = {}  # (workload, implementation) -> median real time in us
    for b in report["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        _, impl, workload = b["run_name"].split("/")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        times[(workload, impl)] = b["real_time"] * scale
    workloads = list(dict.fromkeys(w for w, _ in times))
    print("Processor:", processor(), "- medians of 5 repetitions, µs")
    print()
    print("| workload | ResizeBilinear | Parallel ÷ RB | SSE2 ÷ AVX2 | model ÷ RB "
          "| OpenCV LINEAR | OpenCV LINEAR_EXACT | libyuv | RB ÷ fastest peer | RB ÷ memcpy |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for w in workloads:
        t = lambda impl: times.get((w, impl))
        rb = t("ResizeBilinear")
        peers = {p: t(p) for p in PEERS if t(p) is not None}
        libyuv = next((v for p, v in peers.items() if p.startswith("libyuv")), None)
        fastest = min(peers, key=peers.get) if peers else None

        def ratio(a, b):
            return f"{a / b:.2f}" if a is not None and b else "–"

        def us(v):
            return f"{v:.1f}" if v is not None else "–"

        print(f"| {w} | {us(rb)} | {ratio(t('ResizeBilinearParallel'), rb)} "
              f"| {ratio(t('ResizeBilinear_SSE2'), rb)} | {ratio(t('Model'), rb)} "
              f"| {us(t('OpenCV_INTER_LINEAR'))} | {us(t('OpenCV_INTER_LINEAR_EXACT'))} "
              f"| {us(libyuv)} | {ratio(rb, peers.get(fastest))} ({fastest or '–'}) "
              f"| {ratio(rb, t('memcpy'))} |")


if __name__ == "__main__":
    main()
