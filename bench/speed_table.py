#!/usr/bin/env python3
"""Runs the benchmarks behind the README's speed table in one interleaved run
and prints the table, then each row's medians in µs.

Usage: taskset -c N python3 bench/speed_table.py [path/to/pixelprep_bench] [extra args]

Needs the benchmarks built with OpenCV and libyuv (libopencv-dev, libyuv-dev).
"""
import json
import re
import subprocess
import sys

from resize_table import PEERS, processor

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/bench/bench/pixelprep_bench"


def resize(source, target):
    workload = f"{source}_to_{target}_c3"
    return (f"BM_Resize/ResizeBilinear/{workload}",
            {f"BM_Resize/{peer}/{workload}": peer.split("_")[0] for peer in PEERS})


# job, our benchmark, {peer benchmark: how the table names the peer}; a row
# is against the fastest of its peers that ran.
ROWS = [
    ("resize 1920 x 1080 → 640 x 640, three channels", *resize("1920x1080", "640x640")),
    ("resize 1920 x 1080 → 1280 x 720, three channels", *resize("1920x1080", "1280x720")),
    ("resize 640 x 480 → 1280 x 960, three channels", *resize("640x480", "1280x960")),
    ("float planes with given mean and deviation, 640 x 640",
     "BM_ExtractColor_PlanarGivenStats/AVX2",
     {"BM_ExtractColorPeer_OpenCvSplitConvertTo/GivenStats": "OpenCV `split` + `convertTo`"}),
    ("gray floats, 640 x 640", "BM_ExtractGray_NoNormalisation/AVX2",
     {"BM_ExtractGrayPeer_OpenCvCvtColorConvertTo/Plain": "OpenCV `cvtColor` + `convertTo`"}),
    ("mean and standard deviation, 1920 x 1080 photo",
     "BM_CalcMeanStd/AVX2/1920x1080_photo",
     {"BM_CalcStd/CvMeanStdDev/1920x1080_photo": "OpenCV `meanStdDev`"}),
]


def main():
    names = {name for _, ours, peers in ROWS for name in [ours, *peers]}
    pattern = "^(" + "|".join(re.escape(n) for n in sorted(names)) + ")$"
    out = subprocess.run(
        [BENCH, f"--benchmark_filter={pattern}", "--benchmark_repetitions=5",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
         "--benchmark_enable_random_interleaving=true"] + sys.argv[2:],
        check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}
    times = {b["run_name"]: b["real_time"] * scale[b["time_unit"]]
             for b in json.loads(out)["benchmarks"] if b.get("aggregate_name") == "median"}
    # The resize peers are per channel count: a row has those that ran.
    missing = [job for job, ours, peers in ROWS
               if ours not in times or not peers.keys() & times.keys()]
    if missing:
        sys.exit(f"no peer or no pixelprep time (built without OpenCV, libyuv?): {missing}")
    print("Processor:", processor(), "- medians of 5 repetitions")
    print()
    print("| job | pixelprep ÷ peer |\n|---|---:|")
    details = []
    for job, ours, peers in ROWS:
        fastest = min(peers.keys() & times.keys(), key=times.get)
        print(f"| {job} | {times[ours] / times[fastest]:.2f} ({peers[fastest]}) |")
        details.append(f"{job}: {times[ours]:.1f} µs against {times[fastest]:.1f} µs ({fastest})")
    print()
    print("\n".join(details))


if __name__ == "__main__":
    main()
