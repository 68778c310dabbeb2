#!/usr/bin/env bash
# Runs clang-tidy (Debian's clang-tidy 14, the checks of .clang-tidy) on the .cpp files that
# differ from a base, and fails on a finding. The base is the previous commit unless one is
# named; what is not committed yet counts as changed too. The files are compiled as the ci
# preset compiles them (build/ci/compile_commands.json); a file that build does not compile
# (a fuzz target) is passed over.
#
#   scripts/tidy.sh          the .cpp files changed since the previous commit
#   scripts/tidy.sh main     the .cpp files that differ from main
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
base=${1:-HEAD~1}
database=build/ci

tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy fehlt (Paket clang-tidy)" >&2
  exit 2
fi
if [ ! -f "$database/compile_commands.json" ]; then
  echo "tidy: $database/compile_commands.json fehlt (cmake --preset ci)" >&2
  exit 2
fi
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  # A clone of a single commit has nothing to compare with.
  echo "tidy: keine Basis $base, nichts zu prüfen"
  exit 0
fi

files=()
while IFS= read -r file; do
  if grep -qF "\"file\": \"$here/$file\"" "$database/compile_commands.json"; then
    files+=("$file")
  fi
done < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp')

if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: keine geänderte .cpp-Datei seit $base"
  exit 0
fi
echo "tidy: ${#files[@]} Datei(en) seit $base"
# The compiler's own warnings are the build's business (and clang's differ from gcc's): only
# the checks speak here.
# clang-tidy counts the warnings it did not show on its error output ("N warnings generated"):
# that count goes.
status=0
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 4 "$tidy" -p "$database" --quiet \
  --extra-arg=-Wno-everything 2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2) || status=1
if [ "$status" -ne 0 ]; then
  echo "tidy: Befunde oben; beheben oder, wo einer nicht zutrifft, mit NOLINT(check) begründen"
  exit 1
fi
echo "tidy: keine Befunde"
