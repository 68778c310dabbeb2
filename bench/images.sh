#!/usr/bin/env bash
# Times sheets of photos and of PNGs against ImageMagick's per-file EPS route, side by side:
# our write time, the document's size against the input bytes, our peak memory, and
# Ghostscript's time to render each document.
#
#   bench/images.sh [RUNS]    RUNS timed runs of each (default 3), after one warm-up run
#
# Needs a built mosaikor-cli (MOSAIKOR_CLI, default build/release/mosaikor-cli, else
# build/ci/mosaikor-cli), GNU time (/usr/bin/time), ImageMagick (convert, identify) and
# Ghostscript. The corpora are made in a temporary folder, removed at the end:
#   photos  100 real photos: the JPEG photos that the installed documentation packages ship
#           (texlive-*-doc, as scripts/packages.txt lists), baseline ones of at least 0.3
#           megapixels, taken in turn until there are 100 files of at least 100 megapixels in all
#   pngs    100 real PNG files of at least 50 KB from /usr/share, taken in turn
#   ours    mosaikor-cli -q --columns 4 -o sheet.ps '*.jpg' (or '*.png'): the median wall time,
#           the document's bytes against the input bytes, the peak memory (maximum resident set)
#   im      for each file: convert x eps3:x.eps, one after the other (the route of the usual
#           tools: every image decoded and encoded again); then the same sheet of the EPS files
#   gs      gs -sDEVICE=ppmraw -r100 of each document, to /dev/null: the median wall time
# Goals: the photo sheet written in at most 0.25 s, its document at most 1.01 x the input
# bytes; the PNG sheet in at most a tenth of ImageMagick's time; our peak memory at most 64 MB.
# Prints a table and exits 1 if a goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
. "$here/bench/find-cli.sh"
[ -x /usr/bin/time ] || { echo "GNU time fehlt (Paket time)" >&2; exit 2; }
command -v convert >/dev/null && command -v identify >/dev/null \
  || { echo "ImageMagick fehlt (Paket imagemagick)" >&2; exit 2; }
command -v gs >/dev/null || { echo "Ghostscript fehlt (Paket ghostscript)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds since the epoch with microseconds.
now() { echo "${EPOCHREALTIME/,/.}"; }

# Wall time of a command, in seconds.
timed() {
  local start end
  start=$(now)
  "$@" >/dev/null 2>&1
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# Copies the files named on standard input into folder $1 as 000.EXT .. 099.EXT, in turn,
# until there are 100 of them and, for photos, at least $2 pixels in all.
fill() {
  local folder=$1 minimum=$2 ext=$3
  mapfile -t sources
  [ "${#sources[@]}" -gt 0 ] || { echo "keine Eingabedateien für $folder gefunden" >&2; exit 2; }
  mkdir -p "$folder"
  local i=0 pixels=0
  while [ "$i" -lt 100 ] || [ "$pixels" -lt "$minimum" ]; do
    local source=${sources[$((i % ${#sources[@]}))]}
    cp "$source" "$folder/$(printf '%03d' "$i").$ext"
    local size
    size=$(identify -format '%w %h' "$source[0]" 2>/dev/null) || size="0 0"
    read -r w h <<<"${size:-0 0}"
    pixels=$((pixels + ${w:-0} * ${h:-0}))
    i=$((i + 1))
  done
  echo "$pixels"
}

echo "Suche die Bilder und lege die Korpora an ..." >&2
# Baseline photos only (the verbatim route): identify names their interlace "None".
find /usr/share/doc -type f -iname '*.jpg' -size +100k 2>/dev/null | sort | while read -r f; do
  info=$(identify -format '%[interlace] %w %h %[colorspace]' "$f" 2>/dev/null) || continue
  read -r interlace w h space <<<"$info"
  [ "$interlace" = None ] && [ $((w * h)) -ge 300000 ] && [ "$space" = sRGB ] && echo "$f"
done | awk '!seen[$0]++' > "$work/photos.txt"
photo_pixels=$(fill "$work/photos" 100000000 jpg < "$work/photos.txt")
find /usr/share -type f -iname '*.png' -size +50k 2>/dev/null | sort | while read -r f; do
  identify "$f" >/dev/null 2>&1 && echo "$f"
done > "$work/pngs.txt"
png_pixels=$(fill "$work/pngs" 0 png < "$work/pngs.txt")

bytes_of() { cat "$@" | wc -c; }
peak_of() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

declare -A result
measure() {
  local name=$1 folder=$2 pattern=$3
  local input
  input=$(bytes_of "$folder"/$pattern)
  result[$name.files]=$(ls "$folder"/$pattern | wc -l)
  result[$name.distinct]=$(md5sum "$folder"/$pattern | awk '{ print $1 }' | sort -u | wc -l)
  result[$name.input]=$input
  # Ours: warm-up, then the timed runs.
  "$cli" -q --columns 4 -d "$folder" -o "$work/$name.ps" "$pattern" >/dev/null 2>&1 || true
  result[$name.ours]=$(for ((r = 0; r < runs; r++)); do
    timed "$cli" -q --columns 4 -d "$folder" -o "$work/$name.ps" "$pattern"; done | median)
  result[$name.peak]=$(peak_of "$cli" -q --columns 4 -d "$folder" -o "$work/$name.ps" "$pattern")
  result[$name.size]=$(bytes_of "$work/$name.ps")
  result[$name.gs]=$(for ((r = 0; r < runs; r++)); do
    timed gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -sOutputFile=/dev/null \
      "$work/$name.ps"; done | median)
  # ImageMagick's route: every file converted to EPS, then the sheet of the EPS files.
  mkdir -p "$work/$name-im"
  local start end
  start=$(now)
  for f in "$folder"/$pattern; do
    convert "$f[0]" "eps3:$work/$name-im/$(basename "$f").eps"
  done
  end=$(now)
  result[$name.im]=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }')
  result[$name.imsize]=$(bytes_of "$work/$name-im"/*.eps)
  "$cli" -q --columns 4 -d "$work/$name-im" -o "$work/$name-im.ps" '*.eps' >/dev/null 2>&1 || true
  result[$name.imsheet]=$(bytes_of "$work/$name-im.ps")
  result[$name.imgs]=$(for ((r = 0; r < runs; r++)); do
    timed gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r100 -sOutputFile=/dev/null \
      "$work/$name-im.ps"; done | median)
}

echo "Messe die Fotos ..." >&2
measure photos "$work/photos" '*.jpg'
echo "Messe die PNG-Dateien ..." >&2
measure pngs "$work/pngs" '*.png'

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
status=0
printf '\n%-8s %6s %9s %9s %9s %10s %8s %8s %9s %10s %9s\n' sheet files MPixel input ours \
  "doc/input" "peak" "gs" "im" "im-eps" "gs(im)"
for name in photos pngs; do
  pixels=$([ "$name" = photos ] && echo "$photo_pixels" || echo "$png_pixels")
  printf '%-8s %6s %9.1f %8.1fM %8.3fs %10s %7sM %7.2fs %8.2fs %9.1fM %9.2fs\n' "$name" \
    "${result[$name.files]} (${result[$name.distinct]})" "$(awk -v p="$pixels" 'BEGIN { print p / 1e6 }')" \
    "$(awk -v b="${result[$name.input]}" 'BEGIN { print b / 1048576 }')" "${result[$name.ours]}" \
    "$(ratio "${result[$name.size]}" "${result[$name.input]}")" "$(mb "${result[$name.peak]}")" \
    "${result[$name.gs]}" "${result[$name.im]}" \
    "$(awk -v b="${result[$name.imsize]}" 'BEGIN { print b / 1048576 }')" "${result[$name.imgs]}"
done
echo
echo "files: files (distinct contents); ours: median write time; doc/input: our document's bytes"
echo "against the input bytes; peak: our maximum resident set; gs: Ghostscript's render of our"
echo "document at 100 dpi; im: ImageMagick's convert of every file to EPS, one after the other;"
echo "im-eps: the bytes of its EPS files; gs(im): Ghostscript's render of the sheet of them."

check() { if awk "BEGIN { exit !($1) }"; then echo "ja"; else status=1; echo "nein"; fi; }
echo
echo "Ziel Fotos <= 0.25 s: $(check "${result[photos.ours]} <= 0.25")"
echo "Ziel Fotos Dokument <= 1.01 x Eingabe: $(check "${result[photos.size]} <= 1.01 * ${result[photos.input]}")"
echo "Ziel PNG <= 0.1 x ImageMagick: $(check "${result[pngs.ours]} <= 0.1 * ${result[pngs.im]}")"
echo "Ziel Speicher <= 64 MB: $(check "${result[photos.peak]} <= 65536 && ${result[pngs.peak]} <= 65536")"
exit "$status"
