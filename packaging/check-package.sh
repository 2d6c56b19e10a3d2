#!/bin/sh
# The checks CTest runs on the package `make test` packed from the build (or another one):
# "lintian" (no tag at all, not even an informational one, unless overridden with a reason)
# or "hardening" (the installed programs as devscripts' hardening-check sees them). Exit 77, which CTest counts as
# skipped, when there is no package yet or the checker is missing.
set -eu
mode=$1
package_dir=$2
version=$3
deb=$(ls "$package_dir"/batchpic_"$version"_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
  echo "skipped: no batchpic_${version}_*.deb in $package_dir; \`make test\` packs it"
  exit 77
fi
checker=lintian
[ "$mode" = hardening ] && checker=hardening-check
if ! command -v "$checker" >/dev/null; then
  echo "skipped: $checker is not installed; \`make test\` installs it"
  exit 77
fi
echo "checking $deb"
case $mode in
  lintian)
    exec lintian -EI --pedantic --fail-on error,warning,info,pedantic "$deb" ;;
  hardening)
    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root"
    # Debian 12's flags bring no -fcf-protection (later releases add it), so that one
    # feature is not asked for.
    # The program users run and, in its private folder, the window's program; then the module
    # of the loadable readers, whose few copies all have sizes the compiler cannot know, so that no
    # fortified call can arise in it (it is built with the same flags).
    hardening-check --nocfprotection "$root/usr/bin/batchpic" "$root/usr/libexec/batchpic/batchpic"
    hardening-check --nocfprotection --nofortify "$root/usr/libexec/batchpic/readers.so" ;;
esac
