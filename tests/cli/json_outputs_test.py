#!/usr/bin/env python3
"""Every --format json (and csv) output of every qel-batch command on every curve of a folder
parses with a strict reader: UTF-8 decoded strictly, JSON with no NaN or Infinity, one document.

    json_outputs_test.py QEL_BATCH DATA_FOLDER [WORK_FOLDER]

A few curves of its own join those of the folder: header lines in Latin-1 and in UTF-8, and
magnitudes that are not finite. Their Latin-1 line must come out as its UTF-8 text in JSON and
CSV, and as its own bytes in the text output.
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

batch, data = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(dir=sys.argv[3] if len(sys.argv) > 3 else None)
env = dict(os.environ, QEL_PROFILE=os.path.join(work, "QEL.INI"), LC_ALL="C")
failures = []


def run(words):
    r = subprocess.run([batch] + words, capture_output=True, env=env, timeout=300)
    return r.returncode, r.stdout


def reject(constant):
    raise ValueError("not JSON: " + constant)


def strict_json(words):
    status, out = run(words + ["--format", "json"])
    if status != 0 and out:
        failures.append(f"{words}: status {status} with output")
    if not out:
        return None
    try:
        return json.loads(out.decode("utf-8", errors="strict"), parse_constant=reject)
    except ValueError as e:  # UnicodeDecodeError and JSONDecodeError are ValueErrors
        failures.append(f"{' '.join(words)} --format json: {e}")
        return None


def strict_csv(words):
    status, out = run(words + ["--format", "csv"])
    try:
        return out.decode("utf-8", errors="strict")
    except ValueError as e:
        failures.append(f"{' '.join(words)} --format csv: {e}")
        return ""


latin1 = "# Observación de Ángel, señal λ?".encode("latin-1", errors="replace")
own = {
    "latin1.djm": latin1 + b"\r\n# \xe9t\xe9 \x80\xff\r\n2450000.1 10.1\r\n2450000.2 10.3\r\n"
    b"2450000.3 10.2\r\n2450000.4 10.6\r\n2450000.5 10.4\r\n",
    "utf8.djm": "# Observación, señal λ\r\n".encode() + b"2450000.1 10.1\r\n2450000.2 10.3\r\n"
    b"2450000.3 10.2\r\n",
    "notfinite.djm": b"2450000.1 nan\n2450000.2 inf\n2450000.3 10.2\n2450000.4 -inf\n"
    b"2450000.5 10.4\n2450000.6 10.5\n",
}
for name, content in own.items():
    with open(os.path.join(work, name), "wb") as f:
        f.write(content)

curves = sorted(os.path.join(data, n) for n in os.listdir(data) if n.endswith(".djm"))
curves += [os.path.join(work, n) for n in own]
pool = concurrent.futures.ThreadPoolExecutor(4)
jobs = []
for curve, info in zip(curves, pool.map(lambda c: strict_json(["info", c]) or {}, curves)):
    first, last = info.get("first_time"), info.get("last_time")
    low, high = info.get("smallest_magnitude"), info.get("largest_magnitude")
    jobs += [
        ["stats", curve],
        ["search", curve, "--points", "200"],
        ["search", curve, "--method", "4", "--points", "200", "--best", "3"],
        ["significance", curve, "--method", "4", "--points", "100", "--permutations", "2"],
        ["fold", curve, "--period", "0.37"],
        ["average", curve],
        ["scale", curve, "--y-scale", "2"],
        ["magnitude", curve],
        ["luminosity", curve],
        ["difference", curve, curve],
        ["merge", curve, curve],
        ["cmean", curve, curve],
        ["barycentric", curve, "--ra", "10", "--dec", "20", "--geocentric", "--to", "bjd"],
        ["window", curve, "--points", "100"],
        ["fit", curve, "--frequencies", "1.5"],
        ["prewhiten", curve, "--count", "1", "--points", "200"],
    ]
    if first is not None and last is not None:
        jobs.append(["minimum", curve, "--from", repr(first), "--to", repr(last)])
    if low is not None and high is not None:
        jobs.append(["minima", curve, "--threshold", repr((low + high) / 2)])
for minima in sorted(n for n in os.listdir(data) if n.endswith("_minima.txt")):
    for kind in ("primary", "secondary", "both"):
        jobs.append(["oc", os.path.join(data, minima), "--epoch", "2450000", "--period", "0.3",
                     "--kind", kind])
        jobs.append(["ephemeris", os.path.join(data, minima), "--epoch", "2457143.7619",
                     "--period", "0.31297", "--kind", kind])
list(pool.map(strict_json, jobs))
list(pool.map(strict_csv, jobs + [["info", c] for c in curves]))

# The Latin-1 line: converted in JSON and CSV, its bytes kept as text.
header = (strict_json(["info", os.path.join(work, "latin1.djm")]) or {}).get("header", [])
if header[:2] != [latin1.decode("latin-1"), "# \xe9t\xe9 \x80\xff"]:
    failures.append(f"info --format json: header {header!r}")
if latin1.decode("latin-1") not in strict_csv(["info", os.path.join(work, "latin1.djm")]):
    failures.append("info --format csv: the Latin-1 line is not converted")
if latin1 + b"\n" not in run(["info", os.path.join(work, "latin1.djm")])[1]:
    failures.append("info: the text output does not keep the bytes of the Latin-1 line")
if (strict_json(["info", os.path.join(work, "utf8.djm")]) or {}).get("header") != [
        "# Observación, señal λ"]:
    failures.append("info --format json: a UTF-8 line is not kept as it is")

shutil.rmtree(work)
for f in failures:
    print(f)
print(f"{len(curves)} curves, {len(failures)} failures")
sys.exit(1 if failures else 0)
