#!/usr/bin/env bash
# Configures and builds everything into ./build (or $QN_BUILD_DIR) with
# $QN_JOBS parallel jobs (default: scripts/jobs.sh, one per processor on an
# idle machine); a warning fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QN_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${QN_BUILD_TYPE:-Release} -DQN_WERROR=ON >/dev/null
jobs=$(bash scripts/jobs.sh)
cmake --build "$build_dir" -j "$jobs"
