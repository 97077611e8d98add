#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts the local stand-in
# data service with its sample tables, loads Quennex.xll in the Excel
# stand-in host and computes values through the add-in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${QN_BUILD_DIR:-build}
# The build's own output goes to a log, shown only when the build fails.
build_log=$(mktemp)
if ! bash scripts/build.sh >"$build_log" 2>&1; then
  cat "$build_log"
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"
echo "Built $build_dir/Quennex.xll"

# Per-user files of the add-in go to a scratch folder unless one is given.
if [[ -z "${LOCALAPPDATA:-}" ]]; then
  LOCALAPPDATA=$(mktemp -d)
  export LOCALAPPDATA
  trap 'rm -rf "$LOCALAPPDATA"' EXIT
fi

# The add-in in the Excel stand-in host, against the stand-in data service
# and its sample tables on loopback: load it as Excel does and show what it
# registered (qnhost --list gives every function), let the start-up task
# bind the core on its first timer tick, then run the worksheet calls of
# examples/worksheet-calls.txt, each printed with its result. A small caller
# program then computes annuity and insurance values through the C exports.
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
  echo "== Quennex.xll in the Excel stand-in host: what it registered, then worksheet calls"
  "$build_dir/qnhost" "$build_dir/Quennex.xll" --info --summary --run 600 --script examples/worksheet-calls.txt

  echo "== Annuity, insurance and life-table values from the Standard Ultimate Life Table; plan limits"
  "$build_dir/qn-calc-demo" "$build_dir/Quennex.xll" "Standard Ultimate Life Table" 0.05
)

# The valuation engine through its C pair: the built-in sample request valued
# by the project operation, then the worked pension plan of examples/plan.json
# (docs/valuation-json.md describes the format), each with its headline
# liabilities and warnings.
echo "== Valuation engine: the built-in sample request"
"$build_dir/qn-valuation-demo" "$build_dir/Quennex.xll"
echo "== Valuation engine: examples/plan.json, three actives and two retirees"
"$build_dir/qn-valuation-demo" "$build_dir/Quennex.xll" examples/plan.json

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
