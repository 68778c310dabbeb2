#!/usr/bin/env bash
# Builds the Debian packages mosaikor and mosaikor-cli from this source tree:
#
#   scripts/build-packages.sh                          with the whole test suite (dh_auto_test)
#   DEB_BUILD_OPTIONS=nocheck scripts/build-packages.sh    without the tests
#
# Installs the build dependencies that are missing (apt-get, sudo when not root), copies the
# tracked files into a fresh folder below build/packages and runs dpkg-buildpackage -b -us -uc
# there, so that the tree itself stays untouched. The .deb, .buildinfo and .changes files land
# in build/packages; lintian --fail-on error,warning build/packages/*.changes checks them.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build/packages"
cd "$here"

# nocheck: no tests run, and their build dependencies (the <!nocheck> ones) are not needed.
if [[ " ${DEB_BUILD_OPTIONS:-} " == *" nocheck "* ]]; then
  export DEB_BUILD_PROFILES="nocheck${DEB_BUILD_PROFILES:+ $DEB_BUILD_PROFILES}"
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# What dpkg-buildpackage itself needs, then what debian/control asks for.
if ! command -v dpkg-checkbuilddeps >/dev/null || ! command -v dh >/dev/null; then
  apt_get install -y -qq --no-install-recommends dpkg-dev debhelper
fi
if ! dpkg-checkbuilddeps 2>/dev/null; then
  echo "Installiere die Build-Abhängigkeiten aus debian/control"
  apt_get install -y -qq --no-install-recommends build-essential
  if ! apt_get build-dep -y -qq "$here" >/dev/null; then
    apt_get update -qq
    apt_get build-dep -y -qq "$here"
  fi
fi

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
source_dir="$out/mosaikor-$version"

# The results of an earlier run go first, so that what lies there is this build's.
mkdir -p "$out"
rm -rf "$source_dir"
rm -f "$out"/mosaikor*_*.deb "$out"/mosaikor_*.buildinfo "$out"/mosaikor_*.changes
mkdir -p "$source_dir"

# The tracked files (and new ones not ignored) as they are in the working tree; from a tree
# without git, everything but the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard \
    | while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done \
    | tar --null -T - -cf - | tar -xf - -C "$source_dir"
else
  tar --exclude=./build --exclude=./.git --exclude='./obj-*' -cf - . | tar -xf - -C "$source_dir"
fi

# No more parallel jobs than 8: other builds share the machine.
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
(cd "$source_dir" && dpkg-buildpackage -b -us -uc -j"$jobs")
rm -rf "$source_dir"

echo "Pakete in $out:"
ls -1 "$out"/*.deb "$out"/*.changes
