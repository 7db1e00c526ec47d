"""The Dask recipe scripts/batch/search_dask.py, run as a user runs it over a folder of curves:
its periodograms and summary are those of one process looping over the same curves."""

import importlib.util
import os
import subprocess
import sys

import numpy as np
import pytest

from conftest import SOURCE

distributed = pytest.importorskip("dask.distributed")

RECIPE = SOURCE / "scripts" / "batch" / "search_dask.py"


def recipe_module():
    spec = importlib.util.spec_from_file_location("search_dask", RECIPE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write_curves(folder, count, seed=5):
    """Small seeded curves of known periods (days): 80 observations over 30 nights each."""
    folder.mkdir()
    rng = np.random.default_rng(seed)
    periods = {}
    for k in range(count):
        period = rng.uniform(0.4, 6.0)
        t = 2459000.0 + np.sort(rng.uniform(0.0, 30.0, 80))
        m = 12.0 + 0.4 * np.sin(2 * np.pi * t / period) + rng.normal(0.0, 0.02, t.size)
        name = "star %03d" % k  # a blank in every name
        (folder / (name + ".djm")).write_text("".join("%.6f %.4f\n" % p for p in zip(t, m)))
        periods[name] = period
    return periods


def run_recipe(*args):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, str(RECIPE), *map(str, args)], capture_output=True,
                         text=True, env=env, timeout=240)
    assert run.returncode == 0, run.stderr
    return run


def loop_results(folder, out, **grid):
    """What one process looping over the curves writes."""
    recipe = recipe_module()
    args = {"method": "pdm", "param": "10", "grid": (0.2, 10.0, 2000), **grid}
    results = [recipe.search_curve(p, **args) for p in recipe.curves_of(folder)]
    recipe.write_results(results, out)


def assert_same_files(a, b):
    names = sorted(os.listdir(a))
    assert names == sorted(os.listdir(b))
    for name in names:
        assert (a / name).read_bytes() == (b / name).read_bytes(), name


def test_two_hundred_curves_on_a_running_cluster_equal_a_loop(tmp_path):
    curves = tmp_path / "my curves"
    periods = write_curves(curves, 200)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", scheduler_port=0,
                                  dashboard_address=None) as cluster:
        run = run_recipe(curves, tmp_path / "dask", "--scheduler", cluster.scheduler_address)
    assert "200 curves searched" in run.stderr
    loop_results(curves, tmp_path / "loop")
    assert_same_files(tmp_path / "dask", tmp_path / "loop")

    summary = (tmp_path / "dask" / "summary.txt").read_text().splitlines()
    assert summary[0] == "curve period statistic" and len(summary) == 201
    # The summary is a real search: the best PDM period of nearly every curve is its own.
    found = {" ".join(line.split()[:2]): float(line.split()[2]) for line in summary[1:]}
    near = sum(abs(found[name] - p) < 0.02 * p for name, p in periods.items())
    assert near >= 190, "%d of 200 curves gave their period" % near


def test_a_cluster_of_its_own_with_other_search_values(tmp_path):
    curves = tmp_path / "curves"
    write_curves(curves, 6, seed=9)
    run_recipe(curves, tmp_path / "dask", "--workers", 2, "--method", "scargle",
               "--from", 0.3, "--to", 8, "--points", 3000)
    loop_results(curves, tmp_path / "loop", method="scargle", param="10", grid=(0.3, 8.0, 3000))
    assert_same_files(tmp_path / "dask", tmp_path / "loop")
