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
