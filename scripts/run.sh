#!/usr/bin/env bash
# Installs the dependencies, builds Qel and starts it, on the file given if any.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_BUILD_TESTS=OFF \
    -DQEL_BUILD_BENCH=OFF >/dev/null
cmake --build build --target qel qel-batch
exec build/src/app/qel "$@"
