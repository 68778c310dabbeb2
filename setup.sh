#!/usr/bin/env bash
# Sets up everything Mosaikor needs on Debian 12, builds it, and then, on request,
# makes a contact sheet of the bundled samples or runs every test.
#
#   ./setup.sh            install what is missing, configure and build
#   ./setup.sh --sample   ... and write build/ci/samples.ps from samples/
#   ./setup.sh --test     ... and run all tests: the formatting check, clang-tidy on the .cpp
#                         files of the last commit, each fuzz target for 20 s, the whole suite
#                         built with AddressSanitizer and UndefinedBehaviorSanitizer, the core's
#                         tests built with ThreadSanitizer, the Debian packages built (without
#                         their test run: the suite runs here anyway) and checked by lintian,
#                         as root their install-and-remove round, and last the whole suite of
#                         the build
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
    # Every step runs, so that one report shows all that failed; the suite of the build comes
    # last, with its summary.
    status=0
    echo "== Formatierung (clang-format $(clang-format --version | sed 's/.*version \([0-9.]*\).*/\1/'))"
    if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
      mapfile -t sources < <(git -C "$here" ls-files -- '*.cpp' '*.h')
    else
      mapfile -t sources < <(find job lib platform ui app cli tests bench -name '*.cpp' -o -name '*.h')
    fi
    clang-format --dry-run -Werror "${sources[@]}" || { echo "Formatierung: clang-format -i auf die genannten Dateien"; status=1; }

    echo "== clang-tidy auf den geänderten .cpp-Dateien (scripts/tidy.sh, seit HEAD~1)"
    scripts/tidy.sh || status=1

    echo "== Fuzzing (libFuzzer, je Ziel 20 s)"
    tests/fuzz/run.sh 20 || status=1

    echo "== Alle Tests mit AddressSanitizer und UndefinedBehaviorSanitizer"
    cmake --preset asan >/dev/null
    cmake --build --preset asan
    ctest --preset asan -j "$(nproc)" --output-on-failure || status=1

    echo "== Die Tests des Kerns mit ThreadSanitizer"
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan
    ctest --preset tsan -j "$(nproc)" --output-on-failure || status=1

    echo "== Debian-Pakete (scripts/build-packages.sh, DEB_BUILD_OPTIONS=\"nocheck terse\")"
    packages_built=true
    DEB_BUILD_OPTIONS="nocheck terse${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}" scripts/build-packages.sh \
      || { packages_built=false; status=1; }

    echo "== lintian (Fehler und Warnungen)"
    if $packages_built; then
      # The .changes file names both packages (and their debug symbols): lintian checks them all.
      lintian --fail-on error,warning build/packages/mosaikor_*.changes || status=1
    else
      echo "übersprungen: die Pakete wurden nicht gebaut"; status=1
    fi

    echo "== Pakete installieren, benutzen und entfernen (apt, scripts/try-packages.sh)"
    if ! $packages_built; then
      echo "übersprungen: die Pakete wurden nicht gebaut"
    elif [ "$(id -u)" -ne 0 ]; then
      echo "übersprungen: nur als root"
    else
      scripts/try-packages.sh || status=1
    fi

    echo "== Alle Tests"
    ctest --preset "$preset" -j "$(nproc)" || status=1
    exit "$status"
    ;;
esac
