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
#   pdf     mosaikor-cli -o sheet.pdf with one Ghostscript process a core (the default) and
#           with --jobs 1, against ps2pdf sheet.ps sheet2.pdf, sheet.ps being the PostScript
#           that the same settings wrote; the ratios of the medians. Goal: the default at most
#           0.35 x ps2pdf. Beside it, for what a pipe costs Ghostscript itself:
#           cat sheet.ps | gs (pdfwrite) -_, the file through a pipe.
#   png     mosaikor-cli -o png/bogen.png (150 dpi, one file a page), the default against
#           --jobs 1; goal: at most 0.35 x the single process.
# Memory: the peak of mosaikor-cli itself (VmHWM, read every 20 ms while it runs: Ghostscript,
# processes of their own, is not counted), for the default PDF and PNG; goal at most 64 MB.
# Prints a table and exits 1 if a goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-3}
. "$here/bench/find-cli.sh"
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
# The peak resident memory in KB of the program itself, without its children: its VmHWM, read
# until it ends.
program_peak() {
  "$@" >/dev/null 2>"$work/err" &
  local pid=$! peak=0 v
  while kill -0 "$pid" 2>/dev/null; do
    v=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$v" ] && peak=$v
    sleep 0.02
  done
  wait "$pid" || { cat "$work/err" >&2; exit 2; }
  echo "$peak"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

job=(-d "$work/corpus" -q --columns 4 '*.eps')
: >"$work/queue"; : >"$work/file"; : >"$work/pdf"; : >"$work/pdf1"; : >"$work/ps2pdf"; : >"$work/pipe"
: >"$work/pngtime"; : >"$work/png1time"
mkdir -p "$work/png" "$work/png1"
for run in $(seq 0 "$runs"); do
  rm -f "$work/out/"* "$work/png/"* "$work/png1/"*
  # The scheduler has handed every earlier job on, so that spooling does not pile up.
  while [ -n "$(ls -A "$root/spool" | grep -v '^tmp$' | grep '^d' || true)" ]; do sleep 0.2; done
  q=$(measure "$cli" -P bench "${job[@]}")
  f=$(measure "$cli" -o "$work/out/sheet.ps" "${job[@]}")
  p=$(measure "$cli" -o "$work/out/sheet.pdf" "${job[@]}")
  p1=$(measure "$cli" --jobs 1 -o "$work/out/sheet1.pdf" "${job[@]}")
  g=$(measure ps2pdf "$work/out/sheet.ps" "$work/out/sheet2.pdf")
  c=$(measure sh -c 'cat "$1" | gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile="$2" -_' \
    sh "$work/out/sheet.ps" "$work/out/sheet3.pdf")
  n=$(measure "$cli" -o "$work/png/bogen.png" "${job[@]}")
  n1=$(measure "$cli" --jobs 1 -o "$work/png1/bogen.png" "${job[@]}")
  [ "$run" -eq 0 ] && continue # the warm-up run
  echo "$q" >>"$work/queue"; echo "$f" >>"$work/file"; echo "$p" >>"$work/pdf"; echo "$g" >>"$work/ps2pdf"
  echo "$c" >>"$work/pipe"; echo "$p1" >>"$work/pdf1"; echo "$n" >>"$work/pngtime"; echo "$n1" >>"$work/png1time"
  echo "Lauf $run: Warteschlange ${q% *} s, Datei ${f% *} s, PDF ${p% *} s (ein Prozess ${p1% *} s)," \
    "ps2pdf ${g% *} s, Pipe ${c% *} s, PNG ${n% *} s (ein Prozess ${n1% *} s)" >&2
done

tq=$(cut -d' ' -f1 "$work/queue" | median); tf=$(cut -d' ' -f1 "$work/file" | median)
tp=$(cut -d' ' -f1 "$work/pdf" | median); tg=$(cut -d' ' -f1 "$work/ps2pdf" | median)
tc=$(cut -d' ' -f1 "$work/pipe" | median)
tp1=$(cut -d' ' -f1 "$work/pdf1" | median)
tn=$(cut -d' ' -f1 "$work/pngtime" | median); tn1=$(cut -d' ' -f1 "$work/png1time" | median)
pages=$(ls "$work/png" | wc -l)
rm -f "$work/out/sheet.pdf" "$work/png/"*
own_pdf=$(program_peak "$cli" -o "$work/out/sheet.pdf" "${job[@]}")
own_png=$(program_peak "$cli" -o "$work/png/bogen.png" "${job[@]}")
mq=$(cut -d' ' -f2 "$work/queue" | sort -n | tail -1); mf=$(cut -d' ' -f2 "$work/file" | sort -n | tail -1)
mp=$(cut -d' ' -f2 "$work/pdf" | sort -n | tail -1)
size=$(du -m "$work/out/sheet.ps" | cut -f1)
ratio_q=$(awk -v a="$tq" -v b="$tf" 'BEGIN { printf "%.2f", a / b }')
ratio_p=$(awk -v a="$tp" -v b="$tg" 'BEGIN { printf "%.2f", a / b }')
ratio_c=$(awk -v a="$tp" -v b="$tc" 'BEGIN { printf "%.2f", a / b }')
ratio_p1=$(awk -v a="$tp1" -v b="$tg" 'BEGIN { printf "%.2f", a / b }')
ratio_n=$(awk -v a="$tn" -v b="$tn1" 'BEGIN { printf "%.2f", a / b }')
cores=$(nproc)

printf '\n1.000 EPS-Dateien, Dokument %s MB, %s Seiten, Median aus %s Läufen, %s Kerne\n' \
  "$size" "$pages" "$runs" "$cores"
printf '%-34s %10s %14s\n' "" "Zeit (s)" "Speicher (MB)"
printf '%-34s %10s %14s\n' "an die Warteschlange (-P)" "$tq" "$((mq / 1024))"
printf '%-34s %10s %14s\n' "in eine Datei (-o sheet.ps)" "$tf" "$((mf / 1024))"
printf '%-34s %10s %14s\n' "PDF (-o sheet.pdf)" "$tp" "$((mp / 1024))"
printf '%-34s %10s %14s\n' "PDF, ein Prozess (--jobs 1)" "$tp1" "-"
printf '%-34s %10s %14s\n' "ps2pdf sheet.ps" "$tg" "-"
printf '%-34s %10s %14s\n' "cat sheet.ps | gs -_" "$tc" "-"
printf '%-34s %10s %14s\n' "PNG (-o bogen.png)" "$tn" "-"
printf '%-34s %10s %14s\n' "PNG, ein Prozess (--jobs 1)" "$tn1" "-"
printf '(Speicher: mit Ghostscript, der größte Prozess)\n'
printf 'Warteschlange / Datei: %s\n' "$ratio_q"
printf 'PDF / ps2pdf: %s (Ziel: höchstens 0.35); ein Prozess / ps2pdf: %s; PDF / cat | gs: %s\n' \
  "$ratio_p" "$ratio_p1" "$ratio_c"
printf 'PNG / ein Prozess: %s (Ziel: höchstens 0.35)\n' "$ratio_n"
printf 'Speicher des Programms allein: PDF %s MB, PNG %s MB (Ziel: höchstens 64)\n' \
  "$((own_pdf / 1024))" "$((own_png / 1024))"
awk -v p="$ratio_p" -v n="$ratio_n" -v a="$own_pdf" -v b="$own_png" \
  'BEGIN { exit (p <= 0.35 && n <= 0.35 && a <= 65536 && b <= 65536) ? 0 : 1 }'
