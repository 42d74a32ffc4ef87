"""resize against the installed peers on random cases for a bounded time:
random source and output sizes of 1-2000 pixels each way (log-uniform, so
extreme ratios both ways are common), channel counts 1-4 (5-8 in a tenth
of the cases), every pil-* and cv-* filter, random, smooth and (Pillow's LA
and RGBA) banded alpha content, and Pillow's filters per channel without
alpha. Equal bytes is the only pass; each failing case prints its seed.

    PIXELPREP_FUZZ_SEED=N        the run's first case seed (default: the clock)
    PIXELPREP_FUZZ_SECONDS=S     how long to draw cases (default 30)
    PIXELPREP_FUZZ_CASE=N        run only case N, as a failure prints it
"""
import os
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from test_filters import CV_FILTERS, PIL_FILTERS, content, np, peer  # noqa: E402
import pixelprep as pp  # noqa: E402

FILTERS = [*PIL_FILTERS, *CV_FILTERS]
# Output pixels a case may ask for: keeps enlargements of large images, and
# so the cases per second, bounded.
MAX_PIXELS = 1_500_000


def side(rng):
    """1-2000, log-uniform."""
    return int(np.exp(rng.uniform(0.0, np.log(2000.0)))) if rng.random() > 0.05 else 1


def case(seed):
    """(source width, height), (width, height), channels, filter, kind, alpha
    of case seed."""
    rng = np.random.default_rng(seed)
    while True:
        source, size = (side(rng), side(rng)), (side(rng), side(rng))
        if max(source[0] * source[1], size[0] * size[1]) <= MAX_PIXELS:
            break
    channels = int(rng.integers(1, 5) if rng.random() < 0.9 else rng.integers(5, 9))
    filter = FILTERS[int(rng.integers(len(FILTERS)))]
    alpha = filter in CV_FILTERS or channels not in (2, 4) or rng.random() < 0.7
    kinds = ("random", "smooth") + (("alpha",) if channels in (2, 4) else ())
    kind = kinds[int(rng.integers(len(kinds)))]
    return source, size, channels, filter, kind, alpha


def differs(seed):
    """A line describing case seed if resize and the peer differ, else None."""
    (sw, sh), size, channels, filter, kind, alpha = case(seed)
    image = content(kind, sh, sw, channels, seed)
    expected = peer(image, size, filter, alpha=alpha)
    got = pp.resize(image, size, filter, alpha=alpha)
    if got.shape == expected.shape and np.array_equal(got, expected):
        return None
    where = np.argwhere(got != expected)[:3].tolist() if got.shape == expected.shape else "shape"
    return (f"case {seed}: {filter} {sw}x{sh} -> {size[0]}x{size[1]}, {channels} channels, "
            f"{kind}, alpha={alpha}: first differing samples {where}")


class RandomCasesMatchThePeers(unittest.TestCase):
    def test_random_cases(self):
        if "PIXELPREP_FUZZ_CASE" in os.environ:
            seeds, budget = iter([int(os.environ["PIXELPREP_FUZZ_CASE"])]), float("inf")
        else:
            first = int(os.environ.get("PIXELPREP_FUZZ_SEED", time.time_ns() % 10**9))
            seeds, budget = iter(range(first, first + 10**9)), float(
                os.environ.get("PIXELPREP_FUZZ_SECONDS", "30"))
            print(f"first case seed {first}", file=sys.stderr)
        failures, count, start = [], 0, time.monotonic()
        for seed in seeds:
            failure = differs(seed)
            count += 1
            if failure:
                print(failure, file=sys.stderr)
                failures.append(failure)
            if time.monotonic() - start > budget:
                break
        print(f"{count} cases, {len(failures)} differ", file=sys.stderr)
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
