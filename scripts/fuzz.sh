#!/usr/bin/env bash
# Builds the fuzz programs with clang into ./build-fuzz (or $QN_FUZZ_BUILD_DIR)
# and runs each of them, all at once, for the given seconds (default 60),
# starting from its seed corpus and dictionary under fuzz/. Inputs a run
# finds worth keeping go to <build dir>/corpus/<target>; a failing input is
# written to <build dir>/artifacts/ and the script fails.
#   bash scripts/fuzz.sh [seconds] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build_dir=${QN_FUZZ_BUILD_DIR:-build-fuzz}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(valuation_json number_text formula table_expression message_buffer data_answer xloper_convert worksheet_call)
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQN_FUZZ=ON \
  -DQN_BUILD_TESTS=OFF -DQN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target qn_fuzzers

mkdir -p "$build_dir/artifacts"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$t"
  # A slow worksheet call is a finding in itself: a second in an ordinary
  # build, three under the sanitizers on a busy machine.
  timeout=60
  [[ $t == worksheet_call ]] && timeout=3
  # Errors are fatal and leaks count: the engine keeps nothing between calls.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -dict="fuzz/dict/$t.dict" -artifact_prefix="$build_dir/artifacts/$t-" \
    "$build_dir/corpus/$t" "fuzz/corpus/$t" >"$build_dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $t: passed ($runs inputs in ${seconds} s)"
  else
    failed=1
    echo "fuzz $t: FAILED (log $build_dir/fuzz-$t.log)"
    grep -A40 -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|Timeout|out-of-memory' "$build_dir/fuzz-$t.log" || tail -40 "$build_dir/fuzz-$t.log"
  fi
done
exit $failed
