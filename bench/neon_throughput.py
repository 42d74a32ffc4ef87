#!/usr/bin/env python3
"""A throughput model of the aarch64 rows, where no ARM processor can time them.

Builds, with the cross compiler and the library's flags (-ffp-contract=off;
-O3 as the Release build, and the scalar rows also at -O2, where GCC 12
vectorises no loop, as distributions build), a probe per row and set:
one call of the scalar or the NEON row with a constant channel count, every
call inside it inlined (flatten), so that the probe holds the loop a long
row spends its time in. That loop is the one without a label inside that
branches back to its own label and stores the most bytes an iteration. llvm-mca estimates
its cycles per iteration on each processor model; divided by the bytes it
stores, that is the row's cost per output byte in a long row: the scalar
row as GCC builds it (at -O3 auto-vectorised where it can) beside the NEON
row.
Caches, memory and the rows' ends are outside the model.

Usage: bench/neon_throughput.py [--mcpu neoverse-n2,neoverse-v1,cortex-a72]
Needs g++-aarch64-linux-gnu and llvm-mca-16 (Debian's llvm-16).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CXX = "aarch64-linux-gnu-g++"
MCA = "llvm-mca-16"
FLAGS = ["-std=c++17", "-DNDEBUG", "-ffp-contract=off", "-fno-fast-math",
         "-I" + os.path.join(ROOT, "src"), "-I" + os.path.join(ROOT, "include")]

# Each row: its name, the job's row files, and the call of a row; {isa} is
# C or NEON, {h} and {v16} the rows' names where they differ. The arguments
# are the probe's, all of them unknown to the compiler (constant weights
# would let it weigh bytes by byte multiplies the rows cannot assume); the
# channel counts are constants, as the SIMD rows' own loops are per count.
ROWS = [
    ("vertical blend, 32-bit samples", "resize", "ResizeRowV_{isa}(h32, h32b, cy0, cy1, width, out)"),
    ("vertical blend, 16-bit samples", "resize",
     "ResizeRowVNarrow_{isa}(h16, h16b, cy0, cy1, shift, width, out)"),
    ("vertical blend in 16-bit lanes", "resize",
     "{v16}(h16, h16b, cy0, cy1, shift, width, out)"),
    ("source rows blended, 32-bit", "resize", "ResizeRowVSource_{isa}(in, in2, cy0, cy1, width, h32)"),
    ("source rows blended, 16-bit", "resize", "ResizeRowVSource16_{isa}(in, in2, cy0, cy1, width, h16)"),
    ("2:1 box, 3 channels", "resize", "ResizeRowBox_{isa}(in, in2, width, 3, out)"),
    ("2:1 columns, 3 channels", "resize", "ResizeRowHalf_{isa}(in, width, 3, h16)"),
    ("horizontal pass, 3 channels", "resize",
     "{h}<int32_t>(in, bytes, offsets, weights, width, 3, h32)"),
    ("horizontal pass, 4 channels", "resize",
     "{h}<int32_t>(in, bytes, offsets, weights, width, 4, h32)"),
    ("gray extraction, mean and deviation", "extract", "ToGrayRow_{isa}(in, f, width, norm)"),
]

PROBE = """#include "{job}/{job}_row_{suffix}.cc"
#include "extract/extract_row.h"
using namespace pixelprep::detail;
extern "C" __attribute__((flatten)) void Probe(
    const uint8_t* in, const uint8_t* in2, int32_t* h32, const int32_t* h32b, int16_t* h16,
    const int16_t* h16b, const int32_t* offsets, const int16_t* weights, uint8_t* out,
    float* f, float* f2, float* f3, const float* table, const GrayNorm& norm, int16_t cy0,
    int16_t cy1, int32_t shift, int32_t width, int32_t bytes) {{
  {call};
}}
"""

LABEL = re.compile(r"^(\.L\w+):")
CONDITIONS = "eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le"
BRANCH = re.compile(r"^\s+(b(?:\.?(?:" + CONDITIONS + r"))?|cbn?z|tbn?z)\s+(?:[^,]+,\s*)*(\.L\w+)\s*$")


def probe_assembly(job, isa, call, level, out_dir):
    suffix = "c" if isa == "C" else "neon"
    call = call.format(isa=isa, h="ResizeRowH_C" if isa == "C" else "ResizeRowH34_NEON",
                       v16="ResizeRowVNarrow_C" if isa == "C" else "ResizeRowVNarrow16_NEON")
    source = os.path.join(out_dir, "probe.cc")
    with open(source, "w") as f:
        f.write(PROBE.format(job=job, suffix=suffix, call=call))
    out = os.path.join(out_dir, "probe.s")
    subprocess.run([CXX, level] + FLAGS + ["-S", source, "-o", out], check=True)
    with open(out) as f:
        lines = f.read().splitlines()
    start = lines.index("Probe:")
    end = next(i for i in range(start, len(lines)) if lines[i].lstrip().startswith(".size"))
    return lines[start:end]


def loops(body):
    """Instruction lists of the loops without a label inside: a label, then
    straight code (branches out of it allowed, as to the NaN rule's rare
    path) up to a branch back to the label."""
    found = []
    for i, line in enumerate(body):
        m = BRANCH.match(line)
        if not m:
            continue
        j = i - 1
        while j >= 0 and not LABEL.match(body[j]):
            j -= 1
        lm = LABEL.match(body[j]) if j >= 0 else None
        if lm and lm.group(1) == m.group(2):
            block = [l for l in body[j + 1:i + 1]
                     if l.startswith("\t") and not l.lstrip().startswith(".")]
            if not any(re.match(r"\s+bl\s", l) for l in block):
                found.append(block)
    return found


def stored_bytes(block):
    sizes = {"q": 16, "d": 8, "s": 4, "h": 2, "b": 1, "w": 4, "x": 8}
    lanes = {"16b": 16, "8b": 8, "8h": 16, "4h": 8, "4s": 16, "2s": 8, "2d": 16}
    total = 0
    for line in block:
        parts = line.split(None, 1)
        op, args = parts[0], parts[1] if len(parts) > 1 else ""
        if op in ("strb", "sturb"):
            total += 1
        elif op in ("strh", "sturh"):
            total += 2
        elif op in ("str", "stur", "stp"):
            reg = args.strip()[0]
            total += sizes.get(reg, 0) * (2 if op == "stp" else 1)
        elif re.match(r"st[1-4]$", op):
            regs = re.match(r"\{([^}]*)\}(\[\d+\])?", args.strip())
            if not regs:
                continue
            names = re.findall(r"v(\d+)\.(\w+)", regs.group(1))
            if regs.group(2):  # one lane of each register
                elem = {"b": 1, "h": 2, "s": 4, "d": 8}[names[0][1][-1]]
                total += elem * len(names)
            else:
                count = len(names)
                if "-" in regs.group(1):
                    count = int(names[1][0]) - int(names[0][0]) + 1
                total += lanes[names[0][1]] * count
    return total


def cycles_per_iteration(block, mcpu, out_dir):
    path = os.path.join(out_dir, "loop.s")
    with open(path, "w") as f:
        f.write("\n".join(block) + "\n")
    out = subprocess.run([MCA, "-mtriple=aarch64-linux-gnu", "-mcpu=" + mcpu,
                          "-iterations=200", path], capture_output=True, text=True,
                         check=True).stdout
    cycles = int(re.search(r"Total Cycles:\s+(\d+)", out).group(1))
    return cycles / 200


def main_loop_cycles_per_byte(body, mcpu, out_dir):
    """The loop that stores the most bytes an iteration (the widest vector
    loop; of equals, the fastest), in cycles per byte stored."""
    best = None
    for block in loops(body):
        stored = stored_bytes(block)
        if stored == 0:
            continue
        key = (-stored, cycles_per_iteration(block, mcpu, out_dir))
        best = key if best is None else min(best, key)
    return None if best is None else best[1] / -best[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mcpu", default="neoverse-n2,neoverse-v1,cortex-a72")
    args = parser.parse_args()
    cpus = args.mcpu.split(",")
    builds = (("C", "-O2"), ("C", "-O3"), ("NEON", "-O3"))
    print("cycles per output byte: scalar row at -O2, at -O3, NEON row at -O3")
    print()
    print("| row | " + " | ".join(cpus) + " |")
    print("|" + " --- |" * (1 + len(cpus)))
    with tempfile.TemporaryDirectory() as out_dir:
        for name, job, call in ROWS:
            bodies = [probe_assembly(job, isa, call, level, out_dir) for isa, level in builds]
            cells = []
            for cpu in cpus:
                costs = [main_loop_cycles_per_byte(body, cpu, out_dir) for body in bodies]
                cells.append(", ".join("-" if c is None else f"{c:.2f}" for c in costs))
            print(f"| {name} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
