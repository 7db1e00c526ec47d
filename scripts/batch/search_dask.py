#!/usr/bin/python3
"""Period search of every light curve of a folder on a Dask cluster: one task per curve, one
periodogram file each, then a table of the best trial period of every curve -- the same files
a loop over the curves in one process writes.

Usage: search_dask.py FOLDER RESULTS [--scheduler ADDRESS] [--workers N]
                      [--method M] [--param TEXT] [--from P] [--to P] [--points N]

Without --scheduler a cluster of N worker processes (default: one per core) is started on this
machine; with it the tasks go to the scheduler at ADDRESS (tcp://host:8786), whose workers must
see FOLDER and import qel. The defaults are those of the GNU parallel recipe: PDM with 10 bins
over 2000 trial periods from 0.2 to 10 days. Each task searches on one core, so a cluster of N
single-threaded workers keeps N cores busy.
"""

import argparse
import os
import sys
import warnings
from pathlib import Path

import numpy as np

import qel


def search_curve(path, method, param, grid):
    """The periodogram of one curve: its name and the search's result. A warning (a grid too
    coarse for the curve's peaks) is kept with it, to be told once for all the curves."""
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        curve = qel.read(path)
        result = qel.search(curve.time, curve.mag, method, grid, param=param, threads=1)
    return Path(path).stem, result, [str(w.message) for w in told]


def periodogram_text(result):
    """One "period statistic" line per trial, each number with the digits that read back to it."""
    return "".join("%r %s\n" % (float(p), s) for p, s in zip(result.period, result.statistic))


def write_results(results, folder):
    """The periodogram files and summary.txt, the best trial period of each curve by name, from
    the (name, result, warnings) of each curve; the warnings are told once, with their count."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    lines = ["curve period statistic\n"]
    for name, result, _ in sorted(results, key=lambda r: r[0]):
        (folder / (name + ".per")).write_text(periodogram_text(result))
        best = result.best_indices(1)
        if len(best):
            i = best[0]
            lines.append("%s %r %s\n" % (name, float(result.period[i]), result.statistic[i]))
    (folder / "summary.txt").write_text("".join(lines))
    warned = [(name, told) for name, _, told in results if told]
    if warned:
        print("search_dask.py: %d curves warned; %s: %s" % (len(warned), warned[0][0],
              warned[0][1][0]), file=sys.stderr)


def curves_of(folder):
    return sorted(str(p) for p in Path(folder).iterdir() if p.suffix == ".djm" and p.is_file())


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("results")
    parser.add_argument("--scheduler", help="the address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1,
                        help="worker processes of the local cluster (without --scheduler)")
    parser.add_argument("--method", default="pdm")
    parser.add_argument("--param", default="10")
    parser.add_argument("--from", dest="start", type=float, default=0.2)
    parser.add_argument("--to", dest="end", type=float, default=10.0)
    parser.add_argument("--points", type=int, default=2000)
    args = parser.parse_args(argv)

    from dask.distributed import Client, LocalCluster

    paths = curves_of(args.folder)
    if not paths:
        sys.exit("search_dask.py: no .djm curve in %s" % args.folder)
    grid = (args.start, args.end, args.points)
    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        futures = client.map(search_curve, paths, method=args.method, param=args.param,
                             grid=grid, pure=False)
        results = client.gather(futures)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    write_results(results, args.results)
    print("search_dask.py: %d curves searched" % len(results), file=sys.stderr)


if __name__ == "__main__":
    main()
