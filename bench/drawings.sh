#!/usr/bin/env bash
# Times a sheet of real PDF files and SVG drawings, cold (an empty cache) and warm (the pieces
# cached), against a shell loop of the common tools over the same files, side by side:
#
#   bench/drawings.sh [RUNS]     RUNS timed runs of each (default 5), after one warm-up run
#
#   cold   mosaikor-cli -q -o sheet.ps '*.pdf' '*.svg' with a new, empty cache folder
#   warm   the same with the cache the run before it filled
#   loop   for each PDF: pdftops -eps -f 1 -l 1; for each SVG: rsvg-convert -f eps
#          (one after the other, as a shell loop runs them)
# Goals: cold at most half the loop, warm at most a tenth of it.
#
# The corpus: the first 20 PDF files of the TeX Live documentation (/usr/share/doc/texlive-doc,
# in name order, 20 KB to 5 MB) and the first 50 SVG icons of the installed icon themes
# (/usr/share/icons, in name order, 1 KB and more), copied into a temporary folder that is
# removed at the end. Needs a built mosaikor-cli and mosaikor-render beside it (MOSAIKOR_CLI,
# default build/release/mosaikor-cli, else build/ci/mosaikor-cli), pdftops (poppler-utils),
# rsvg-convert (librsvg2-bin) and Ghostscript. Exits 1 when a goal is missed, 2 when something
# it needs is missing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
. "$here/bench/find-cli.sh"
[ -x "$(dirname "$cli")/mosaikor-render" ] || { echo "mosaikor-render fehlt neben $cli" >&2; exit 2; }
for tool in pdftops rsvg-convert gs; do
  command -v "$tool" >/dev/null || { echo "$tool fehlt" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"

mapfile -t pdfs < <(find /usr/share/doc/texlive-doc -name '*.pdf' -type f -size +20k -size -5M 2>/dev/null \
  | LC_ALL=C sort | head -n 20)
mapfile -t svgs < <(find /usr/share/icons -name '*.svg' -type f -size +1k 2>/dev/null | LC_ALL=C sort | head -n 50)
[ ${#pdfs[@]} -eq 20 ] || { echo "keine 20 PDF-Dateien unter /usr/share/doc/texlive-doc" >&2; exit 2; }
[ ${#svgs[@]} -eq 50 ] || { echo "keine 50 SVG-Dateien unter /usr/share/icons" >&2; exit 2; }
n=0
for f in "${pdfs[@]}" "${svgs[@]}"; do
  n=$((n + 1))
  cp "$f" "$work/files/$(printf '%03d' "$n")-$(basename "$f")"
done
pdf_bytes=$(cat "${pdfs[@]}" | wc -c)
svg_bytes=$(cat "${svgs[@]}" | wc -c)

now() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

sheet() {
  XDG_CACHE_HOME="$1" "$cli" -q --directory "$work/files" --columns 5 --output "$work/sheet.ps" '*.pdf' '*.svg' \
    2>"$work/sheet.log" || { cat "$work/sheet.log" >&2; return 1; }
}
loop() {
  for f in "$work"/files/*.pdf; do pdftops -q -eps -f 1 -l 1 "$f" "$work/loop.eps"; done
  for f in "$work"/files/*.svg; do rsvg-convert -f eps -o "$work/loop.eps" "$f"; done
}

# Warm-up: the files and programs into the page cache; the sheet once checked.
loop
sheet "$work/cache-warmup"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$work/sheet.ps" || { echo "Ghostscript lehnt den Bogen ab" >&2; exit 1; }

cold=() warm=() loops=()
for run in $(seq "$runs"); do
  rm -rf "$work/cache"
  t0=$(now); loop; t1=$(now)
  sheet "$work/cache"; t2=$(now)
  sheet "$work/cache"; t3=$(now)
  loops+=($(( (t1 - t0) / 1000000 )))
  cold+=($(( (t2 - t1) / 1000000 )))
  warm+=($(( (t3 - t2) / 1000000 )))
done
cache_size=$(du -sk "$work/cache" | cut -f1)

ml=$(median "${loops[@]}") mc=$(median "${cold[@]}") mw=$(median "${warm[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
echo "Korpus: ${#pdfs[@]} PDF ($((pdf_bytes / 1024)) KiB), ${#svgs[@]} SVG ($((svg_bytes / 1024)) KiB); $runs Läufe, Mediane; $(nproc) Kerne"
printf '%-8s %8s %10s %s\n' "" "ms" "÷ Schleife" "Läufe (ms)"
printf '%-8s %8s %10s %s\n' "Schleife" "$ml" "1.000" "${loops[*]}"
printf '%-8s %8s %10s %s\n' "kalt" "$mc" "$(ratio "$mc" "$ml")" "${cold[*]}"
printf '%-8s %8s %10s %s\n' "warm" "$mw" "$(ratio "$mw" "$ml")" "${warm[*]}"
echo "Zwischenspeicher nach einem Bogen: ${cache_size} KiB"

status=0
awk -v c="$mc" -v l="$ml" 'BEGIN { exit !(c <= l / 2) }' || { echo "Ziel verfehlt: kalt > 0.5 × Schleife"; status=1; }
awk -v w="$mw" -v l="$ml" 'BEGIN { exit !(w <= l / 10) }' || { echo "Ziel verfehlt: warm > 0.1 × Schleife"; status=1; }
exit "$status"
