#!/usr/bin/env bash
# Builds the fuzz programs with clang into ./build-fuzz (or $QN_FUZZ_BUILD_DIR)
# and runs each of them, all at once, for the given seconds (default 60),
# starting from its seed corpus and dictionary under fuzz/. Inputs a run
# finds worth keeping go to <build dir>/corpus/<target>; a failing input is
# written to <build dir>/artifacts/ and the script fails.
#   bash scripts/fuzz.sh [seconds] [target...]
# Every program runs under an outer time limit (the run's seconds plus
# QN_FUZZ_GRACE, default 300), so that a program that hangs fails the script
# by name instead of holding it. QN_FUZZ_INPUT_SECONDS sets the limit for
# one input; see below for its default. QN_FUZZ_BUILD_ONLY=1 builds and
# runs nothing (scripts/test.sh builds them beside the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build_dir=${QN_FUZZ_BUILD_DIR:-build-fuzz}
grace=${QN_FUZZ_GRACE:-300}
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(valuation_json number_text formula table_expression message_buffer data_answer xloper_convert worksheet_call)
fi

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQN_FUZZ=ON \
  -DQN_BUILD_TESTS=OFF -DQN_BUILD_BENCH=OFF -DQN_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(bash scripts/jobs.sh)" --target qn_fuzzers qn-dataservice
# The threaded tests under the thread checks, in a clang build of their own
# (the checks exclude the address checks): a race between threads that
# share a pool block, a lock or a remembered table is found whether or not
# it happened to do harm on this run. Each program by its folder under
# tests/, one a line: the runtime's threaded tests, the calls that meet a
# size class whose every block is held (tests/pool_held.h), the per-thread
# recent lookups, and a table replaced while threads read it. (The
# worksheet bodies' pool-held program loads a test add-in, which this build
# does not link; it runs under ctest.)
tsan_dir=${QN_TSAN_BUILD_DIR:-$build_dir/thread-checks}
tsan_tests=(
  runtime/test_runtime_memory_pool
  runtime/test_runtime_locks
  runtime/test_runtime_name_tables
  core/test_core_exports_other
  tables/test_tables_series_store
  tables/test_tables_lookup_recent
  core/test_core_exports_admin_threads
)
CC=clang CXX=clang++ cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQN_TSAN=ON \
  -DQN_BUILD_TESTS=ON -DQN_BUILD_BENCH=OFF -DQN_WERROR=ON >/dev/null
cmake --build "$tsan_dir" -j "$(bash scripts/jobs.sh)" --target "${tsan_tests[@]##*/}"
[[ ${QN_FUZZ_BUILD_ONLY:-0} == 1 ]] && exit 0

# The limit for one input. A slow worksheet call is a finding in itself, for
# the long runs (ten minutes and more): three seconds under the sanitizers.
# The harness cuts the ranges it calls from so that no result is padded to a
# whole column, a documented path that takes that long (fuzz/worksheet_call_fixture.h).
# A short run (as in scripts/test.sh) checks the seeds and a little beyond on
# whatever machine runs it, perhaps a busy one, and allows a minute.
input_limit() {
  if [[ -n ${QN_FUZZ_INPUT_SECONDS:-} ]]; then
    echo "$QN_FUZZ_INPUT_SECONDS"
  elif ((seconds >= 600)) && [[ $1 == worksheet_call ]]; then
    echo 3
  else
    echo 60
  fi
}

# The sanitizer checks below run beside the fuzzers, each in the
# background with its own time limit and log, and are collected with them.
# Each step notes how long it ran (<build dir>/step-<name>.seconds), which
# the collection prints beside its outcome: the margin a step has under
# its limit is read from CI's own log.
steps=()
step_pids=()
step_bounds=()
step() {
  local name=$1 bound=$2
  shift 2
  steps+=("$name")
  step_bounds+=("$bound")
  (
    start=$SECONDS
    status=0
    ASAN_OPTIONS=${step_asan:-detect_leaks=0:abort_on_error=1} UBSAN_OPTIONS=${step_ubsan:-print_stacktrace=1} \
      TSAN_OPTIONS=${step_tsan:-halt_on_error=1} timeout -k 10 "$bound" "$@" >"$build_dir/step-$name.log" 2>&1 ||
      status=$?
    echo $((SECONDS - start)) >"$build_dir/step-$name.seconds"
    exit $status
  ) &
  step_pids+=($!)
}

# The clang build's own check of the way into the add-in (README, Using the
# C interface): every export goes through its entry, and a fresh thread's
# first call with each of its allocations refused in turn ends no process,
# under the sanitizers. A child run ends after a minute at most (the
# program's alarm), the step after five.
python3 scripts/check_entries.py "$build_dir/Quennex.xll"
step first-call-sweep 300 "$build_dir/fuzz/qn_first_call_sweep" --quiet exhibit series-query uniform limit \
  calculation json:fuzz/corpus/valuation_json/lookup.json json:fuzz/corpus/valuation_json/mortality.json
# The same for calls that reach the data service, each a later call of its
# thread, against a stand-in service of its own (tests/core/with_service.sh):
# a table's first read and the first lookup in each limit group, each call
# a step of its own (a minute or two on a busy machine; a step ends after
# seven and a half).
for call in table wage plan-limit; do
  step "service-sweep-$call" 450 bash tests/core/with_service.sh "$build_dir/tools/dataservice/qn-dataservice" \
    "$build_dir/fuzz/qn_first_call_sweep" --quiet --later "$call"
done

# The library's end on the clang build (tests/core/exit_in_calls.c and
# reload_cycles.c): exits while threads loop on requests to the data service
# (from main, from a thread, a return from main, only synchronisations),
# linked with the add-in and loading it with dlopen, no run ending by a
# signal; and reloads that take and give back pooled memory, no pool block
# left after an unload but the one the program keeps (counted through the
# address checks' allocator hooks, which see no caller, so only the blocks
# of 1 MiB and more, the detail records' sizes; the gcc build's test of the
# same program counts every size by its caller), with the address space and
# resident memory flat (the address checks' quarantine off, so that freed
# memory goes back at once; the address checks' runtime keeps some 250 KiB a load
# of its own, so the bound is 32 MiB over the 50 cycles after the warm-up,
# against the 17 MiB a cycle that pool blocks kept over an unload would
# hold). Each against a stand-in service of its own; a child run ends after
# 30 s at most.
with_service=(bash tests/core/with_service.sh "$build_dir/tools/dataservice/qn-dataservice")
exit_ways='for way in main thread return sync; do "$@" --way $way --runs 25 || exit 1; done'
step exit-in-calls 450 bash -c "$exit_ways" exits "${with_service[@]}" "$build_dir/fuzz/qn_exit_in_calls"
step exit-in-calls-dlopen 450 bash -c "$exit_ways" exits "${with_service[@]}" \
  "$build_dir/fuzz/qn_exit_in_calls_dlopen" --library "$build_dir/Quennex.xll"
step_asan=detect_leaks=0:abort_on_error=1:quarantine_size_mb=0 step reload-cycles 450 "${with_service[@]}" \
  "$build_dir/fuzz/qn_reload_cycles" --library "$build_dir/Quennex.xll" --cycles 60 --slack-kib 32768
# A detail record kept over an unload and handed to the next load's
# calculations, the library loaded where it was and elsewhere: every one
# refuses it, none reads through the old load's place.
step kept-record-reload 300 "${with_service[@]}" "$build_dir/fuzz/qn_kept_record_reload" \
  --library "$build_dir/Quennex.xll" --cycles 6
# Threads that end while the program unloads the add-in (tests/core/
# unload_thread_ends.c): every shape, one run of 12 cycles (some 12 s a run
# under the sanitizers on a busy machine; the gcc build's test runs more), no
# run ending by a signal.
step unload-thread-ends 600 "${with_service[@]}" "$build_dir/fuzz/qn_unload_thread_ends" \
  --library "$build_dir/Quennex.xll" --runs 1 --cycles 12

# Infinite and huge times in the certain annuities and the discount columns,
# and select ages past a select table's end, against a stand-in service of
# its own: no conversion of a time or an age that does not fit (UBSan stops
# at its first report).
step_ubsan=print_stacktrace=1:halt_on_error=1 step infinite-times 300 "${with_service[@]}" "$build_dir/fuzz/qn_infinite_times"

# The threaded tests under the thread checks: any report fails. The seven
# programs, one after another, take some 85 s without the checks on a
# two-processor machine and several times that with them, so the step has
# the ten minutes of the longest service steps. The longest history keeps
# the stack of a racing access that a busy thread made long before, without
# which the race goes unreported. The programs that start a stand-in data
# service find its sample generator through QN_SOURCE_DIR, as under ctest.
tsan_runs='export QN_SOURCE_DIR=$PWD; for t in "$@"; do "$t" --gtest_brief=1 || exit 1; done'
step_tsan=halt_on_error=1:history_size=7:second_deadlock_stack=1 step thread-checks 600 bash -c "$tsan_runs" thread-checks \
  "${tsan_tests[@]/#/$tsan_dir/tests/}"

mkdir -p "$build_dir/artifacts"
pids=()
bounds=()
for t in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$t"
  limit=$(input_limit "$t")
  bound=$((seconds + limit + grace))
  bounds+=("$bound")
  # Errors are fatal and leaks count: the engine keeps nothing between calls.
  # timeout signals the program's whole process group (the stand-in data
  # service of worksheet_call with it) and kills what is left 30 s later: a
  # program stuck in its own signal handler ends all the same.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    timeout -k 30 "$bound" \
    "$build_dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$limit" -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -dict="fuzz/dict/$t.dict" -artifact_prefix="$build_dir/artifacts/$t-" \
    "$build_dir/corpus/$t" "fuzz/corpus/$t" >"$build_dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!steps[@]}"; do
  name=${steps[$i]}
  status=0
  wait "${step_pids[$i]}" || status=$?
  ran="$(cat "$build_dir/step-$name.seconds" 2>/dev/null || echo '?') s of ${step_bounds[$i]}"
  if ((status == 0)); then
    echo "$name: passed ($ran)"
    tail -n +1 "$build_dir/step-$name.log" | grep -E 'runs,|passed|failed' || true
  else
    failed=1
    if ((status == 124 || status == 137)); then
      echo "$name: FAILED, still running after ${step_bounds[$i]} s and stopped (log $build_dir/step-$name.log)"
    else
      echo "$name: FAILED with status $status ($ran; log $build_dir/step-$name.log)"
    fi
    tail -40 "$build_dir/step-$name.log"
  fi
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  if ((status == 0)); then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build_dir/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz $t: passed ($runs inputs in ${seconds} s)"
  elif ((status == 124 || status == 137)); then
    failed=1
    echo "fuzz $t: FAILED, still running after ${bounds[$i]} s and stopped (log $build_dir/fuzz-$t.log)"
    tail -40 "$build_dir/fuzz-$t.log"
  else
    failed=1
    echo "fuzz $t: FAILED with status $status (log $build_dir/fuzz-$t.log)"
    grep -A40 -m1 -E '^==[0-9]+==ERROR|runtime error|deadly signal|Timeout|out-of-memory' "$build_dir/fuzz-$t.log" ||
      tail -40 "$build_dir/fuzz-$t.log"
  fi
done
exit $failed
