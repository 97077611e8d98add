#!/usr/bin/env bash
# Starts the stand-in data service on 127.0.0.1 with a certificate made for
# this run, waits until it answers, and prints the two settings that point
# the add-in at it:
#   QUENNEX_DATA_SERVICE=127.0.0.1:<port>
#   QUENNEX_DATA_SERVICE_CA=<certificate authority file>
# Typical use:  eval "$(bash tools/dataservice/launch.sh)"; export QUENNEX_DATA_SERVICE QUENNEX_DATA_SERVICE_CA
# The service ends by itself when the calling process ends (the process named
# by QN_DATASERVICE_PARENT, else the caller of this script) and then removes
# its folder. QN_DATASERVICE_ITEMS names a folder of items to serve;
# QN_DATASERVICE_PROGRAM the program (else it is looked for in the build folder).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

program=${QN_DATASERVICE_PROGRAM:-}
if [[ -z $program ]]; then
  for candidate in "${QN_BUILD_DIR:-$root/build}/tools/dataservice/qn-dataservice" \
                   "$root/build/tools/dataservice/qn-dataservice"; do
    if [[ -x $candidate ]]; then program=$candidate; break; fi
  done
fi
if [[ -z $program || ! -x $program ]]; then
  echo "launch.sh: qn-dataservice not built (set QN_DATASERVICE_PROGRAM)" >&2
  exit 1
fi

parent=${QN_DATASERVICE_PARENT:-$PPID}
folder=$(mktemp -d "${TMPDIR:-/tmp}/qn-dataservice-XXXXXX")
bash "$here/make-certs.sh" "$folder"

args=(--cert "$folder/server.pem" --key "$folder/server.key" --port-file "$folder/port"
      --parent-pid "$parent" --cleanup "$folder")
if [[ -n ${QN_DATASERVICE_ITEMS:-} ]]; then args+=(--items "$QN_DATASERVICE_ITEMS"); fi
# Its own session and no tie to our output, so that a caller reading our
# output is not held open by the service.
setsid "$program" "${args[@]}" </dev/null >"$folder/service.log" 2>&1 &
pid=$!

answers() {
  local port=$1
  if command -v curl >/dev/null; then
    curl -sS --max-time 2 --cacert "$folder/ca.pem" -H 'Content-Type: application/json' \
      --data '{"data":"","operation":"ping"}' "https://127.0.0.1:$port/api/data/v1/ping" >/dev/null 2>&1
  else
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null
  fi
}

for _ in $(seq 1 200); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "launch.sh: the service ended at start:" >&2
    cat "$folder/service.log" >&2
    rm -rf "$folder"
    exit 1
  fi
  if [[ -s $folder/port ]] && answers "$(cat "$folder/port")"; then
    echo "QUENNEX_DATA_SERVICE=127.0.0.1:$(cat "$folder/port")"
    echo "QUENNEX_DATA_SERVICE_CA=$folder/ca.pem"
    exit 0
  fi
  sleep 0.05
done
echo "launch.sh: the service did not answer" >&2
kill "$pid" 2>/dev/null || true
exit 1
