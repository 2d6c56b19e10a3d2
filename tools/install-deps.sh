#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and benchmarks need (libarchive for the
# members of .zip archives, zlib for the tests' zip writer; GNU parallel for
# the test that shares a check among jobs, jpeginfo and vipsthumbnail (libvips-tools) as
# benchmarks' references, scikit-image
# for the sample portrait and cat the face tests search); with the
# argument "fuzz", also what the fuzz targets need; with "package", what checks the Debian
# package.
# Quick when everything is present: it only asks dpkg, and calls apt-get for what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libgif-dev libtiff-dev libpng-dev libwebp-dev
  libdlib-dev liblapack-dev
  libarchive-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-translations-l10n desktop-file-utils dpkg-dev librsvg2-bin
  xvfb xauth fonts-noto-cjk
  parallel jpeginfo libvips-tools
  python3-skimage
)

# `make fuzz` alone calls this with "fuzz": clang and its libFuzzer runtime, which the
# program, its tests and `make test` do without.
fuzz_packages=(clang libclang-rt-14-dev)
# `make package` alone calls this with "package": lintian and the checkers of the AppStream
# file and of the binary's hardening (devscripts' hardening-check).
package_packages=(lintian appstream devscripts)
case "${1:-}" in
  fuzz) packages+=("${fuzz_packages[@]}") ;;
  package) packages+=("${package_packages[@]}") ;;
esac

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
