#!/usr/bin/env bash
# Installs the Debian packages the build, the tests (clang for the fuzz
# programs among them) and the main job need, when any is missing. Runs as
# root (or through sudo when available).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ca-certificates openssl
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev libffi-dev
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]] && command -v sudo >/dev/null; then SUDO=sudo; fi
  # Bounded, as every step of CI: a stalled mirror fails here by name.
  $SUDO timeout -k 30 900 apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive timeout -k 30 1800 apt-get install -y -q --no-install-recommends \
    "${missing[@]}"
fi
