#!/usr/bin/env bash
# Times printing to a print queue against writing the same document to a file, and PDF output
# against ps2pdf of the same PostScript, side by side in one run, with our peak memory.
#
#   bench/print.sh [RUNS]     RUNS timed runs of each (default 3), after one warm-up run
#
# Needs a built mosaikor-cli (MOSAIKOR_CLI, default build/release/mosaikor-cli, else
# build/ci/mosaikor-cli), GNU time (/usr/bin/time), cupsd (cups-daemon) and Ghostscript.
# Everything is made in a temporary folder, removed at the end: the corpus of 1,000 EPS files of
# about 200 KB, and a private cupsd (configuration, spool and socket there, listening only on
# that socket) with a raw queue whose backend reads each job and throws it away.
#   queue   mosaikor-cli -P bench (the document streamed to the scheduler, accepted when the
#           command ends) against mosaikor-cli -o sheet.ps; the ratio of the medians, and the
#           peak memory (maximum resident set) of mosaikor-cli for each.
#   pdf     mosaikor-cli -o sheet.pdf against ps2pdf sheet.ps sheet2.pdf, sheet.ps being the
#           PostScript that the same settings wrote; the ratio of the medians; goal 1.1 or less,
#           since Ghostscript does the work either way. Beside it, for what a pipe costs
#           Ghostscript itself: cat sheet.ps | gs (pdfwrite) -_, the file through a pipe.
# Prints a table and exits 1 if the PDF goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
cli=${MOSAIKOR_CLI:-}
if [ -z "$cli" ]; then
  for candidate in "$here/build/release/mosaikor-cli" "$here/build/ci/mosaikor-cli"; do
    if [ -x "$candidate" ]; then cli=$candidate; break; fi
  done
fi
[ -n "$cli" ] && [ -x "$cli" ] || { echo "mosaikor-cli nicht gefunden; zuerst bauen" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time fehlt (Paket time)" >&2; exit 2; }
cupsd=$(PATH="$PATH:/usr/sbin:/sbin" command -v cupsd) || { echo "cupsd fehlt (Paket cups-daemon)" >&2; exit 2; }
command -v ps2pdf >/dev/null || { echo "ps2pdf fehlt (Paket ghostscript)" >&2; exit 2; }

work=$(mktemp -d)
cupsd_pid=
cleanup() {
  if [ -n "$cupsd_pid" ]; then kill "$cupsd_pid" 2>/dev/null || true; wait "$cupsd_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "Erzeuge das Korpus und starte einen eigenen cupsd in einem temporären Ordner ..." >&2
mkdir -p "$work/corpus" "$work/out"
# One picture of about 200 KB: a few rectangles of four grey levels, and the rest of its bytes
# comment lines, as the embedded previews and producer data of real EPS files are; the
# interpreter reads them all, so every byte travels the whole way.
{
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 400 300\n%%%%EndComments\n'
  for ((i = 0; i < 3000; i++)); do
    if ((i % 50 == 0)); then
      printf '0.%d setgray %d %d 40 30 rectfill\n' $((i % 9)) $((i % 360)) $((i % 270))
    else
      printf '%% Vorschau %05d 0123456789abcdef0123456789abcdef0123456789abcdef01\n' "$i"
    fi
  done
  printf 'showpage\n%%%%EOF\n'
} >"$work/picture.eps"
for i in $(seq -w 1 1000); do cp "$work/picture.eps" "$work/corpus/b$i.eps"; done

# The scheduler: its helpers from the system, our backend beside them (mode 0700, so that a
# root cupsd runs it as root).
root=$work/cups
mkdir -p "$root"/{bin/backend,bin/daemon,bin/filter,spool/tmp,cache,state,log}
for f in /usr/lib/cups/daemon/* /usr/lib/cups/backend/*; do
  [ -e "$f" ] && ln -s "$f" "$root/bin/$(basename "$(dirname "$f")")/"
done
printf '#!/bin/sh\n[ $# -eq 0 ] && { echo "direct benchnull \\"Unknown\\" \\"bench\\""; exit 0; }\ncat ${6:--} >/dev/null\n' >"$root/bin/backend/benchnull"
chmod 0700 "$root/bin/backend/benchnull"
cat >"$root/cupsd.conf" <<EOF
Listen $root/cups.sock
LogLevel warn
Browsing Off
WebInterface No
DefaultAuthType None
PreserveJobFiles No
PreserveJobHistory No
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
{
  echo "ServerRoot $root"; echo "ServerBin $root/bin"; echo "DataDir /usr/share/cups"
  echo "RequestRoot $root/spool"; echo "TempDir $root/spool/tmp"; echo "CacheDir $root/cache"
  echo "StateDir $root/state"; echo "ErrorLog $root/log/error_log"; echo "AccessLog $root/log/access_log"
  echo "PageLog $root/log/page_log"; echo "Sandboxing Relaxed"
  [ "$(id -u)" -eq 0 ] || { echo "User $(id -un)"; echo "Group $(id -gn)"; }
} >"$root/cups-files.conf"
printf '<DefaultPrinter bench>\nState Idle\nAccepting Yes\nShared No\nDeviceURI benchnull:/\n</DefaultPrinter>\n' >"$root/printers.conf"
chmod 600 "$root/printers.conf"
"$cupsd" -f -c "$root/cupsd.conf" -s "$root/cups-files.conf" &
cupsd_pid=$!
export CUPS_SERVER=$root/cups.sock
for _ in $(seq 100); do
  [ -S "$CUPS_SERVER" ] && "$cli" --list-printers >/dev/null 2>&1 && break
  sleep 0.1
done
"$cli" --list-printers >/dev/null || { echo "cupsd antwortet nicht:" >&2; cat "$root/log/error_log" >&2; exit 2; }

# Seconds and peak kilobytes of one command, "SECONDS KB".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 2; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

job=(-d "$work/corpus" -q --columns 4 '*.eps')
: >"$work/queue"; : >"$work/file"; : >"$work/pdf"; : >"$work/ps2pdf"; : >"$work/pipe"
for run in $(seq 0 "$runs"); do
  rm -f "$work/out/"*
  # The scheduler has handed every earlier job on, so that spooling does not pile up.
  while [ -n "$(ls -A "$root/spool" | grep -v '^tmp$' | grep '^d' || true)" ]; do sleep 0.2; done
  q=$(measure "$cli" -P bench "${job[@]}")
  f=$(measure "$cli" -o "$work/out/sheet.ps" "${job[@]}")
  p=$(measure "$cli" -o "$work/out/sheet.pdf" "${job[@]}")
  g=$(measure ps2pdf "$work/out/sheet.ps" "$work/out/sheet2.pdf")
  c=$(measure sh -c 'cat "$1" | gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$2" -_' \
    sh "$work/out/sheet.ps" "$work/out/sheet3.pdf")
  [ "$run" -eq 0 ] && continue # the warm-up run
  echo "$q" >>"$work/queue"; echo "$f" >>"$work/file"; echo "$p" >>"$work/pdf"; echo "$g" >>"$work/ps2pdf"
  echo "$c" >>"$work/pipe"
  echo "Lauf $run: Warteschlange ${q% *} s, Datei ${f% *} s, PDF ${p% *} s, ps2pdf ${g% *} s, Pipe ${c% *} s" >&2
done

tq=$(cut -d' ' -f1 "$work/queue" | median); tf=$(cut -d' ' -f1 "$work/file" | median)
tp=$(cut -d' ' -f1 "$work/pdf" | median); tg=$(cut -d' ' -f1 "$work/ps2pdf" | median)
tc=$(cut -d' ' -f1 "$work/pipe" | median)
mq=$(cut -d' ' -f2 "$work/queue" | sort -n | tail -1); mf=$(cut -d' ' -f2 "$work/file" | sort -n | tail -1)
mp=$(cut -d' ' -f2 "$work/pdf" | sort -n | tail -1)
size=$(du -m "$work/out/sheet.ps" | cut -f1)
ratio_q=$(awk -v a="$tq" -v b="$tf" 'BEGIN { printf "%.2f", a / b }')
ratio_p=$(awk -v a="$tp" -v b="$tg" 'BEGIN { printf "%.2f", a / b }')
ratio_c=$(awk -v a="$tp" -v b="$tc" 'BEGIN { printf "%.2f", a / b }')

printf '\n1.000 EPS-Dateien, Dokument %s MB, Median aus %s Läufen\n' "$size" "$runs"
printf '%-34s %10s %14s\n' "" "Zeit (s)" "Speicher (MB)"
printf '%-34s %10s %14s\n' "an die Warteschlange (-P)" "$tq" "$((mq / 1024))"
printf '%-34s %10s %14s\n' "in eine Datei (-o sheet.ps)" "$tf" "$((mf / 1024))"
printf '%-34s %10s %14s\n' "PDF (-o sheet.pdf)" "$tp" "$((mp / 1024))"
printf '%-34s %10s %14s\n' "ps2pdf sheet.ps" "$tg" "-"
printf '%-34s %10s %14s\n' "cat sheet.ps | gs -_" "$tc" "-"
printf 'Warteschlange / Datei: %s\nPDF / ps2pdf: %s (Ziel: höchstens 1.1)\nPDF / cat | gs: %s\n' \
  "$ratio_q" "$ratio_p" "$ratio_c"
awk -v r="$ratio_p" 'BEGIN { exit (r <= 1.1) ? 0 : 1 }'
