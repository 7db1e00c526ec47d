#!/usr/bin/env bash
# Long qel-batch work shows its progress on a terminal and stops cleanly at Ctrl+C, printing
# nothing and leaving no -o file; without a terminal it shows no bar at all.
# Usage: progress_test.sh QEL_BATCH SOURCE_DIR
set -euo pipefail
batch=$(realpath "$1")
data=$(realpath "$2")/tests/data
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
command -v script >/dev/null || fail "script (bsdutils) is missing"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QEL_PROFILE="$work/QEL.INI"

# Runs qel-batch WORDS on a terminal (script(1)), standard output to $work/out, and presses
# Ctrl+C once the bar shows; only the command's own pid is signalled.
interrupt() {
    rm -f "$work/out" "$work/terminal" "$work/pid"
    script -qefc "sh -c 'echo \$\$ > $work/pid; exec $batch $* > $work/out'" /dev/null \
        >"$work/terminal" 2>&1 &
    local runner=$!
    for _ in $(seq 100); do
        grep -q elapsed "$work/terminal" 2>/dev/null && break
        sleep 0.1
    done
    grep -q elapsed "$work/terminal" || { kill "$runner"; fail "no progress bar on a terminal: $*"; }
    kill -INT "$(cat "$work/pid")"
    local status=0
    wait "$runner" || status=$?
    [ "$status" -eq 130 ] || fail "Ctrl+C ended '$*' with $status: $(tail -c 300 "$work/terminal")"
    grep -q "qel-batch: interrupted" "$work/terminal" || fail "no word of the interruption: $*"
    [ ! -s "$work/out" ] || fail "an interrupted '$*' printed: $(head -c 200 "$work/out")"
}

interrupt search "$data/betapic_brite_R.djm" --method 0 --from 0.01 --to 1 --points 200000
interrupt significance "$data/betapic_brite_R.djm" --method 1 --from 0.01 --to 1 --points 2000 \
    --permutations 1000
# Dates days apart over millennia: each converted on its own, seconds of work.
awk 'BEGIN { for (i = 0; i < 200000; ++i) printf "%.5f 10.0\n", 2451545 + 5 * i }' >"$work/sparse.djm"
interrupt barycentric "$work/sparse.djm" --ra 86.82 --dec -51.07 --geocentric --to bjd \
    -o "$work/bjd.djm"
[ ! -e "$work/bjd.djm" ] || fail "an interrupted barycentric left its -o file"

# Every command over observations: one bar over reading, computing and writing. The bar's
# thresholds (over 10^6 observations, after 0.5 s) are lowered to none, and the command's
# last input is a pipe the test holds open, so Ctrl+C surely comes while it reads.
small=$data/nsvs896797_V.djm
mkfifo "$work/fifo"
interrupt_reading() {
    rm -f "$work/out" "$work/terminal" "$work/pid" "$work/o.djm"
    exec 3<>"$work/fifo"
    script -qefc "sh -c 'echo \$\$ > $work/pid; QEL_BATCH_BAR_FROM=0 QEL_BATCH_BAR_AFTER_MS=0 \
        exec $batch $* > $work/out'" /dev/null >"$work/terminal" 2>&1 3>&- &
    local runner=$!
    for _ in $(seq 100); do
        grep -q elapsed "$work/terminal" 2>/dev/null && break
        sleep 0.1
    done
    grep -q elapsed "$work/terminal" || { kill "$runner"; fail "no progress bar on a terminal: $*"; }
    kill -INT "$(cat "$work/pid")"
    cat "$small" >&3
    exec 3>&-
    local status=0
    wait "$runner" || status=$?
    [ "$status" -eq 130 ] || fail "Ctrl+C ended '$*' with $status: $(tail -c 300 "$work/terminal")"
    grep -q "qel-batch: interrupted" "$work/terminal" || fail "no word of the interruption: $*"
    [ ! -s "$work/out" ] || fail "an interrupted '$*' printed: $(head -c 200 "$work/out")"
    [ ! -e "$work/o.djm" ] || fail "an interrupted '$*' left its -o file"
}
fifo=$work/fifo
o=$work/o.djm
while read -r words; do
    # shellcheck disable=SC2086
    interrupt_reading $words
done <<EOF
info $fifo
stats $fifo
convert $fifo $o
fold $fifo --period 0.7 -o $o
average $fifo --points 50
scale $fifo --y-scale 2 -o $o
magnitude $fifo
luminosity $fifo -o $o
difference $small $fifo
merge $small $fifo -o $o
cmean $small $fifo
minimum $fifo --from 0 --to 1e10
EOF

# The same commands on a pipe say nothing on standard error and print what they print without
# a bar; on a terminal, a small input or a short run shows no bar.
for words in "fold $small --period 0.7" "merge $small $small" "convert $small $o"; do
    # shellcheck disable=SC2086
    QEL_BATCH_BAR_FROM=0 QEL_BATCH_BAR_AFTER_MS=0 "$batch" $words >"$work/pipe" 2>"$work/err"
    [ ! -s "$work/err" ] || fail "'$words' wrote on a pipe's standard error: $(cat "$work/err")"
    for limits in "QEL_BATCH_BAR_AFTER_MS=0" "QEL_BATCH_BAR_FROM=0" \
        "QEL_BATCH_BAR_FROM=0 QEL_BATCH_BAR_AFTER_MS=0"; do
        script -qefc "env $limits $batch $words > $work/tty" /dev/null >"$work/terminal" 2>&1
        cmp -s "$work/pipe" "$work/tty" || fail "'$words' printed otherwise on a terminal"
        if [ "$limits" = "QEL_BATCH_BAR_FROM=0 QEL_BATCH_BAR_AFTER_MS=0" ]; then
            grep -q elapsed "$work/terminal" || fail "no bar for '$words' without limits"
            grep -q $'\r\033\[K' "$work/terminal" || fail "the bar of '$words' was not cleared"
        else
            ! grep -q elapsed "$work/terminal" || fail "a bar for a small '$words' ($limits)"
        fi
    done
done
[ -s "$o" ] || fail "convert wrote no file"

# A short minima search on a terminal: the bar is drawn and cleared, the minima printed whole.
QEL_BATCH_BAR_AFTER_MS=0 script -qefc "$batch minima $data/nsvs896797_V.djm --threshold 10.6 > $work/minima.tty" /dev/null \
    >"$work/terminal" 2>&1
grep -q elapsed "$work/terminal" || fail "no progress bar for minima on a terminal"
grep -q $'\r\033\[K' "$work/terminal" || fail "the minima bar was not cleared"

# Without a terminal: the command's own lines and nothing else.
"$batch" search "$data/cmdra_e7024_tess.djm" --method 1 --from 0.1 --to 2 --points 500 \
    >"$work/out" 2>"$work/err"
[ "$(head -n 1 "$work/err")" = "PDM (5,2)" ] && [ "$(wc -l <"$work/err")" -eq 2 ] &&
    grep -q '^Mejor periodo: ' "$work/err" || fail "standard error without a terminal: $(cat "$work/err")"
[ "$(wc -l <"$work/out")" -eq 500 ] || fail "the periodogram is not whole"
"$batch" minima "$data/nsvs896797_V.djm" --threshold 10.6 >"$work/minima" 2>"$work/err"
[ ! -s "$work/err" ] || fail "minima wrote on a pipe's standard error: $(cat "$work/err")"
cmp -s "$work/minima" "$work/minima.tty" || fail "minima printed other minima on a terminal"
[ -s "$work/minima" ] || fail "no minima"
# A curve that names its time system, so nothing is said of it.
{ echo "# TIME: JD_UTC"; cat "$data/cmdra_e7024_tess.djm"; } >"$work/cmdra_utc.djm"
"$batch" barycentric "$work/cmdra_utc.djm" --ra 275.9 --dec 57.4 --geocentric --to bjd \
    -o "$work/bjd.djm" 2>"$work/err"
[ ! -s "$work/err" ] || fail "barycentric wrote on standard error: $(cat "$work/err")"
[ -s "$work/bjd.djm" ] || fail "barycentric wrote no file"
echo "progress bars and Ctrl+C are sound"
