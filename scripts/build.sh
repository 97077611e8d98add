#!/usr/bin/env bash
# Configures and builds everything into ./build (or $QN_BUILD_DIR) with
# $QN_JOBS parallel jobs (default: scripts/jobs.sh, one per processor on an
# idle machine); a warning fails the build. QN_BUILD_TESTS=ON or OFF sets
# whether the test suites are built; unset, the build folder keeps what it
# was configured with (on for a new one). scripts/test.sh sets it ON, so
# that a folder a benchmark build configured without tests gets them back.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
settings=(-DCMAKE_BUILD_TYPE="${QN_BUILD_TYPE:-Release}" -DQN_WERROR=ON)
if [[ -n ${QN_BUILD_TESTS:-} ]]; then settings+=(-DQN_BUILD_TESTS="$QN_BUILD_TESTS"); fi
cmake -S . -B "$build_dir" -G Ninja "${settings[@]}" >/dev/null
jobs=$(bash scripts/jobs.sh)
cmake --build "$build_dir" -j "$jobs"
