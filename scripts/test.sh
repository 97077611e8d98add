#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# One job count for every step, sized to the machine as it is when the run
# starts (scripts/jobs.sh): the steps' own jobs would count as other
# programs' load later on.
QN_JOBS=$(bash scripts/jobs.sh)
export QN_JOBS
echo "Jobs at once: $QN_JOBS"
# The tests are configured on whatever the build folder held before.
QN_BUILD_TESTS=ON bash scripts/build.sh
# The fuzz programs' clang build runs beside the tests: much of the tests'
# time is spent waiting (time limits, the service sweeps' children), and the
# build fills it. Its output is shown when it fails.
fuzz_build_log=$(mktemp)
trap 'rm -f "$fuzz_build_log"' EXIT
QN_FUZZ_BUILD_ONLY=1 bash scripts/fuzz.sh >"$fuzz_build_log" 2>&1 &
fuzz_build=$!
# Each test program has its own time limit; --timeout bounds any without one.
# A build folder that holds no test fails the run instead of passing it.
tests_status=0
ctest --test-dir "${QN_BUILD_DIR:-build}" --output-on-failure --no-tests=error -j "$QN_JOBS" --timeout 600 ||
  tests_status=$?
fuzz_build_status=0
wait "$fuzz_build" || fuzz_build_status=$?
if ((fuzz_build_status != 0)); then
  cat "$fuzz_build_log"
  echo "The fuzz programs' build failed (status $fuzz_build_status)"
  exit 1
fi
((tests_status == 0)) || exit "$tests_status"
# Every parser that reads outside input runs briefly on its seed corpus under
# the fuzzer, so that a regression in one fails here; each program has an
# outer time limit, so a hang fails here too.
bash scripts/fuzz.sh "${QN_FUZZ_SECONDS:-20}"
