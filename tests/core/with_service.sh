#!/usr/bin/env bash
# Runs a command against a stand-in data service of its own: the sample
# items made afresh, the service started on loopback with a certificate made
# for this run, the per-user folders in a temporary LOCALAPPDATA. The
# service ends with this script.
#   with_service.sh SERVICE-PROGRAM COMMAND...
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
program=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/qn-with-service-XXXXXX")
trap 'rm -rf "$folder"' EXIT
python3 "$here/tools/dataservice/samples/make_samples.py" "$folder/items" >/dev/null
export LOCALAPPDATA=$folder/home
mkdir -p "$LOCALAPPDATA/QN/QuennexDemo"
settings=$(QN_DATASERVICE_PROGRAM=$program QN_DATASERVICE_ITEMS="$folder/items" QN_DATASERVICE_PARENT=$$ \
  bash "$here/tools/dataservice/launch.sh")
eval "$settings"
export QUENNEX_DATA_SERVICE QUENNEX_DATA_SERVICE_CA
status=0
"$@" || status=$?
exit $status
