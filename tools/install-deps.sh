#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need; with the argument
# "fuzz", also what the fuzz targets need.
# Quick when everything is present: it only asks dpkg, and calls apt-get for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libgif-dev libtiff-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n desktop-file-utils dpkg-dev
  xvfb xauth fonts-noto-cjk
)

# `make fuzz` alone calls this with "fuzz": clang and its libFuzzer runtime, which the
# program, its tests and `make test` do without.
fuzz_packages=(clang libclang-rt-14-dev)
if [[ "${1:-}" == "fuzz" ]]; then
  packages+=("${fuzz_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
