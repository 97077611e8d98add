#!/usr/bin/env bash
# Prints how many jobs the build and the tests run at once. QN_JOBS when it
# is set; else one per processor, plus one for each job that other programs
# keep runnable (the last minute's load average), so that on a busy machine
# the build and the tests keep their share of the processors instead of
# taking a fraction of it; at most four per processor, and at most one per
# 768 MiB of available memory (a compile job takes up to about 600 MB).
set -euo pipefail
if [[ -n ${QN_JOBS:-} ]]; then
  echo "$QN_JOBS"
  exit 0
fi
cores=$(nproc)
others=0
if [[ -r /proc/loadavg ]]; then
  read -r load _ </proc/loadavg
  others=${load%.*}
fi
jobs=$((cores + others))
((jobs <= 4 * cores)) || jobs=$((4 * cores))
if [[ -r /proc/meminfo ]]; then
  available_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
  if [[ -n $available_kib ]]; then
    by_memory=$((available_kib / (768 * 1024)))
    ((by_memory >= 1)) || by_memory=1
    ((jobs <= by_memory)) || jobs=$by_memory
  fi
fi
echo "$jobs"
