#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the local stand-in
# data service with its sample tables, loads Quennex.xll in the Excel
# stand-in host and computes values through the add-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${QN_BUILD_DIR:-build}
echo "Built $build_dir/Quennex.xll"

# Per-user files of the add-in go to a scratch folder unless one is given.
if [[ -z "${LOCALAPPDATA:-}" ]]; then
  LOCALAPPDATA=$(mktemp -d)
  export LOCALAPPDATA
  trap 'rm -rf "$LOCALAPPDATA"' EXIT
fi

# Load the add-in as Excel does, list what it registered, show its name in
# the Add-in Manager, call every registered function, let its timers run for
# a second on the host's main thread, then close and unload it.
echo "== Quennex.xll in the Excel stand-in host"
"$build_dir/qnhost" "$build_dir/Quennex.xll" --list --info --call-all --run 1000

# The valuation engine through its C pair: the built-in sample request,
# then "project" on that sample, with the headline liabilities printed.
echo "== Valuation engine: sample request valued by the project operation"
"$build_dir/qn-valuation-demo" "$build_dir/Quennex.xll"

# Annuity and insurance values through the C interface: the stand-in data
# service serves its sample tables on loopback, and a small caller program
# loads Quennex.xll with dlopen and calls the exports by name.
echo "== Annuity, insurance and life-table values from the Standard Ultimate Life Table; plan limits"
(
  samples=$(mktemp -d)
  trap 'rm -rf "$samples"' EXIT
  python3 tools/dataservice/samples/make_samples.py "$samples/items" >/dev/null
  mkdir -p "$LOCALAPPDATA/QN/QuennexDemo"
  # The service ends with this sub-shell.
  parent=$BASHPID
  eval "$(QN_BUILD_DIR="$build_dir" QN_DATASERVICE_ITEMS="$samples/items" QN_DATASERVICE_PARENT=$parent \
    bash tools/dataservice/launch.sh)"
  export QUENNEX_DATA_SERVICE QUENNEX_DATA_SERVICE_CA
  "$build_dir/qn-calc-demo" "$build_dir/Quennex.xll" "Standard Ultimate Life Table" 0.05

  # Worksheet functions as a workbook would call them: the host opens the
  # add-in, pumps its timers until the start-up task has bound the core (the
  # first tick, after 500 ms), then runs the example calls.
  echo "== Worksheet calls through the Excel stand-in host"
  "$build_dir/qnhost" "$build_dir/Quennex.xll" --run 600 --script examples/worksheet-calls.txt
)

# Table commands as the administrator: a second stand-in service, run with
# the administrator role for this step only, takes a mortality table created
# from a sheet range by qnCreateTable; a fresh caller then values it.
echo "== Table commands as the administrator: a table created from a sheet range, then valued"
(
  samples=$(mktemp -d)
  trap 'rm -rf "$samples"' EXIT
  python3 tools/dataservice/samples/make_samples.py "$samples/items" >/dev/null
  parent=$BASHPID
  eval "$(QN_BUILD_DIR="$build_dir" QN_DATASERVICE_ITEMS="$samples/items" QN_DATASERVICE_PARENT=$parent \
    QN_DATASERVICE_ROLE=admin bash tools/dataservice/launch.sh)"
  export QUENNEX_DATA_SERVICE QUENNEX_DATA_SERVICE_CA
  "$build_dir/qnhost" "$build_dir/Quennex.xll" --run 600 --script examples/table-commands.txt
  "$build_dir/qn-calc-demo" "$build_dir/Quennex.xll" "Demo Makeham Mortality" 0.05
)
