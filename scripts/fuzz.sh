#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and runs each on its corpus for SECONDS seconds
# (default 60), as many at a time as there are cores. A crash, a leak, a timeout or a failed
# check of any target fails the script and leaves the input under build-fuzz/findings/.
# The corpus in the repository is only read; what the runs add goes to build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
root=$PWD
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQEL_WERROR=ON -DQEL_BUILD_FUZZ=ON -DQEL_BUILD_TESTS=OFF -DQEL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_targets

targets=(observations profile minima fields batch aavso table fits)
mkdir -p build-fuzz/findings build-fuzz/logs
run_one() {
    local target=$1 seconds=$2 root=$3
    mkdir -p "$root/build-fuzz/corpus/$target"
    # The program's own handling of exhausted memory is part of what is tested.
    if ASAN_OPTIONS=allocator_may_return_null=1 \
        "$root/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$root/build-fuzz/findings/$target-" \
        "$root/build-fuzz/corpus/$target" "$root/fuzz/corpus/$target" \
        >"$root/build-fuzz/logs/$target.log" 2>&1; then
        echo "fuzz $target: $(grep -o 'number_of_executed_units: [0-9]*' \
            "$root/build-fuzz/logs/$target.log" | cut -d' ' -f2) inputs, no finding"
    else
        echo "fuzz $target: FAILED, see build-fuzz/logs/$target.log" >&2
        tail -n 40 "$root/build-fuzz/logs/$target.log" >&2
        return 1
    fi
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$root"
