#!/usr/bin/env bash
# Sets up everything Mosaikor needs on Debian 12, builds it, and then, on request,
# makes a contact sheet of the bundled samples or runs every test.
#
#   ./setup.sh            install what is missing, configure and build
#   ./setup.sh --sample   ... and write build/ci/samples.ps from samples/
#   ./setup.sh --test     ... and run all tests
#
# Safe to run again: packages already installed are not touched, and the build is incremental.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

mode=build
case "${1:-}" in
  "") ;;
  --sample) mode=sample ;;
  --test) mode=test ;;
  *) echo "Aufruf: $0 [--sample|--test]" >&2; exit 2 ;;
esac

# The packages of the build, the tests and the benchmarks, one a line. scripts/packages.txt
# lists them so that other scripts (and people) can see them without reading this file.
mapfile -t packages < <(grep -v -E '^\s*(#|$)' scripts/packages.txt)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installiere: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run under a German locale too; glibc needs it generated.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo[@]}" sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  "${sudo[@]}" locale-gen >/dev/null
fi

preset=ci
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

case "$mode" in
  sample)
    out="$here/build/$preset/samples.ps"
    "$here/build/$preset/mosaikor-cli" --directory "$here/samples" --columns 3 --output "$out" '*.eps'
    echo "Kontaktbogen geschrieben: $out"
    ;;
  test)
    ctest --preset "$preset" -j "$(nproc)"
    ;;
esac
