#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Each test program has its own time limit; --timeout bounds any without one.
ctest --test-dir "${QN_BUILD_DIR:-build}" --output-on-failure -j "${QN_JOBS:-$(nproc)}" --timeout 600
# Every parser that reads outside input runs briefly on its seed corpus under
# the fuzzer, so that a regression in one fails here; each program has an
# outer time limit, so a hang fails here too.
bash scripts/fuzz.sh "${QN_FUZZ_SECONDS:-20}"
