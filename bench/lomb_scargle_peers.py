#!/usr/bin/env python3
"""Times Qel's double-precision Lomb-Scargle beside the peers on the same kind of series and grids.

Runs, on one core and on four (pinned with taskset where it exists):
  - Qel's non-uniform FFT path (bench/lomb_scargle_bench, built with the project),
  - astropy's LombScargle "fast" (Press-Rybicki) at its default settings and its exact "cython",
  - nifty-ls (a non-uniform FFT on finufft), when it can be imported.

nifty-ls is not a dependency and not in Debian. To measure it, install it where this script's
Python finds it (for instance `python3 -m venv --system-site-packages /tmp/nls &&
/tmp/nls/bin/pip install nifty-ls`, then run this script with /tmp/nls/bin/python3), or point
NIFTY_LS_PATH at a directory holding a build of it; without it the script skips it and says so.

Every method's accuracy is its largest difference from astropy's exact sums over 65 frequencies
of the grid (64 spread over it and the highest peak), in the "standard" normalisation.

Usage: bench/lomb_scargle_peers.py [--build DIR] [--sizes 1000,10000,...] [--freqs 10000,...]
       [--cores 1,4] [--repeats 3] [--max-exact WORK]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

import numpy as np


def series(n, seed=42):
    rng = np.random.default_rng(seed)
    t = rng.uniform(2458000.0, 2458200.0, n)
    dy = rng.uniform(0.01, 0.05, n)
    y = 8.0 + 0.3 * np.sin(2 * np.pi * t / 0.4567) + dy * rng.normal(size=n)
    return t, y, dy


def grid(count):
    step = 10.0 / count
    return 0.01, step, count


def frequencies(count):
    first, step, count = grid(count)
    return first + step * np.arange(count)


def median_time(run, repeats):
    times = []
    result = None
    for _ in range(repeats):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return float(np.median(times)), result


def sample_indices(power):
    count = len(power)
    picks = [int((count - 1) * i / 63) for i in range(64)]
    picks.append(int(np.argmax(power)))
    return np.array(picks)


def exact_at(t, y, dy, f, fit_mean):
    from astropy.timeseries import LombScargle
    # On times less their first: the exact sums lose digits of the phase on whole Julian days.
    ls = LombScargle(t - t[0], y, dy if fit_mean else None, fit_mean=fit_mean, center_data=True)
    return ls.power(f, method="cython")


def astropy_run(t, y, dy, count, fit_mean, method):
    from astropy.timeseries import LombScargle
    f = frequencies(count)
    ls = LombScargle(t - t[0], y, dy if fit_mean else None, fit_mean=fit_mean, center_data=True)
    return lambda: ls.power(f, method=method)


def nifty_module():
    path = os.environ.get("NIFTY_LS_PATH")
    if path:
        sys.path.insert(0, path)
    try:
        import nifty_ls  # noqa: F401
        return nifty_ls
    except ImportError:
        return None


def nifty_run(module, t, y, dy, count, fit_mean, threads):
    first, step, count = grid(count)
    return lambda: module.lombscargle(
        t - t[0], y, dy if fit_mean else None, fmin=first, df=step, Nf=count, fit_mean=fit_mean,
        center_data=True, nthreads=threads).power


def qel_runs(build, cores):
    """The bench program's figures: {(form, n, count, threads): (seconds, max_error)}."""
    program = os.path.join(build, "bench", "lomb_scargle_bench")
    if not os.path.exists(program):
        sys.exit(f"{program} is missing: build the project with -DQEL_BUILD_BENCH=ON")
    out = {}
    for threads in cores:
        command = [program, f"--benchmark_filter=/Fast/.*threads:{threads}/",
                   "--benchmark_format=json", "--benchmark_repetitions=3",
                   "--benchmark_report_aggregates_only=true"]
        if shutil.which("taskset"):
            command = ["taskset", "-c", f"0-{threads - 1}"] + command
        report = json.loads(subprocess.run(command, check=True, capture_output=True,
                                           text=True).stdout)
        for b in report["benchmarks"]:
            if b.get("aggregate_name") != "median":
                continue
            parts = b["run_name"].split("/")
            form = parts[0]
            n = int(parts[2].split(":")[1])
            count = int(parts[3].split(":")[1])
            seconds = b["real_time"] / 1000.0
            out[(form, n, count, threads)] = (seconds, b.get("max_error", float("nan")))
    return out


def pinned(threads):
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, set(range(threads)))
    for name in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
        os.environ[name] = str(threads)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build"))
    parser.add_argument("--sizes", default="1000,10000,100000,1000000")
    parser.add_argument("--freqs", default="10000,100000,1000000")
    parser.add_argument("--cores", default="1,4")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--max-exact", type=float, default=2e9,
                        help="largest n x frequencies timed for astropy's exact sums")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    counts = [int(s) for s in args.freqs.split(",")]
    cores = [int(s) for s in args.cores.split(",")]

    nifty = nifty_module()
    if nifty is None:
        print("nifty-ls: not found, skipped (see the top of this script for how to point at it)")
    qel = qel_runs(args.build, cores)

    forms = [("Classical", False), ("Generalised", True)]
    print("form n frequencies cores method seconds max_error")
    for threads in cores:
        pinned(threads)
        for form, fit_mean in forms:
            for n in sizes:
                t, y, dy = series(n)
                for count in counts:
                    f = frequencies(count)
                    rows = []
                    seconds, error = qel.get((form, n, count, threads), (float("nan"),) * 2)
                    rows.append(("qel", seconds, error))
                    runs = [("astropy-fast", astropy_run(t, y, dy, count, fit_mean, "fast"))]
                    if n * count <= args.max_exact and threads == 1:
                        runs.append(("astropy-exact",
                                     astropy_run(t, y, dy, count, fit_mean, "cython")))
                    if nifty is not None:
                        runs.append(("nifty-ls",
                                     nifty_run(nifty, t, y, dy, count, fit_mean, threads)))
                    for name, run in runs:
                        seconds, power = median_time(run, args.repeats)
                        picks = sample_indices(power)
                        exact = exact_at(t, y, dy, f[picks], fit_mean)
                        rows.append((name, seconds, float(np.max(np.abs(power[picks] - exact)))))
                    for name, seconds, error in rows:
                        print(f"{form} {n} {count} {threads} {name} {seconds:.4g} {error:.2g}",
                              flush=True)


if __name__ == "__main__":
    main()
