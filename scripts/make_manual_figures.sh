#!/usr/bin/env bash
# Draws the figures of docs/manual.md with qel-batch plot, one per window kind, from the real
# light curves of tests/data with the default styles.
# Usage: scripts/make_manual_figures.sh [QEL_BATCH]     (default: build/cli/qel-batch)
set -euo pipefail
cd "$(dirname "$0")/.."
batch=$(realpath "${1:-build/cli/qel-batch}")
data=tests/data
out=docs/figures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QEL_PROFILE="$work/QEL.INI"
mkdir -p "$out"

"$batch" plot "$data/nsvs896797_V.djm" "$out/time_magnitude.png"
"$batch" plot "$data/rrlyrae_s82_1729301_g.djm" "$out/phase.png" --kind phase --period 0.513424783
"$batch" plot "$data/rrlyrae_s82_1729301_g.djm" "$out/periodogram.png" --kind periodogram \
    --method 1 --param 10 --from 0.2 --to 1 --points 2000 2>/dev/null
"$batch" fold "$data/deltacep_visual.djm" --period 5.366341 -o "$work/phases.djm"
"$batch" average "$work/phases.djm" --points 100 --window 0.05 --phase -o "$work/average.djm"
"$batch" plot "$work/average.djm" "$out/calculation.png" --kind calc
"$batch" plot --kind overlay "$data/nsvs896797_B.djm" "$data/nsvs896797_V.djm" \
    "$data/nsvs896797_R.djm" "$out/overlay.png"
"$batch" minima "$data/nsvs896797_V.djm" --threshold 10.6 >"$work/V.MIN"
"$batch" plot --kind oc "$work/V.MIN" "$out/oc.png" --epoch 2458379.622877 --period 0.3174 \
    --eclipses both
echo "figures written to $out"
