#!/usr/bin/env bash
# Times mosaikor-cli against cat of the same files into one file, side by side, with peak memory
# and the system calls per file.
#
#   bench/run.sh [RUNS]       RUNS timed runs of each (default 5), after one warm-up run
#
# Needs a built mosaikor-cli (MOSAIKOR_CLI, default build/release/mosaikor-cli, else
# build/ci/mosaikor-cli), GNU time (/usr/bin/time) and strace. The corpora are generated in a
# temporary folder, removed at the end:
#   corpus   1,000 EPS files of about 200 KB in lines of ordinary length; five of them also
#            hold a line of 4 MB (a hex image as one line, as some programs write it)
#   longline one EPS file whose picture is a single line of 100 MB
#   1k, 10k  1,000 and 10,000 names of one EPS file of 20 KB (hard links), for how the time grows
#            with the number of files (small files, so that the disk's write-back of the output
#            does not decide it)
# Every run of either program writes a new output file: the last run's file is removed before
# the run, outside its time, so that no program pays for emptying another one's pages.
# Goals: wall time at most 1.0 x cat on corpus and on longline (median of the ratios of the runs,
# each run timing cat and mosaikor-cli one after the other), at most 8 system calls per EPS file
# (strace -c, the whole process, start-up included, divided by the number of files), peak memory
# (maximum resident set) at most 16 MB, and 10,000 files in at most 10.5 x the time of 1,000.
# Prints a table and exits 1 if a goal is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
. "$here/bench/find-cli.sh"
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time) fehlt; Paket time installieren" >&2
  exit 2
fi
if ! command -v strace >/dev/null; then
  echo "strace fehlt; Paket strace installieren" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One EPS file of about 200 KB (LINES 2800) or smaller: a header, then drawing lines of 60 to
# 70 characters.
make_eps() { # FILE [LINES]
  {
    printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 400 300\n%%%%Title: bench\n%%%%EndComments\n'
    # yes ends by a broken pipe when head has its lines; that is no failure here.
    (set +o pipefail; yes '0.5 setgray 10 20 moveto 380 280 lineto 20 280 lineto closepath stroke' | head -n "${2:-2800}")
    printf 'showpage\n%%%%EOF\n'
  } >"$1"
}

# A line of LENGTH hexadecimal digits inside a string that the picture pops again.
hex_line() { # LENGTH
  printf '<'
  head -c "$1" /dev/zero | tr '\0' 'a'
  printf '> pop\n'
}

echo "Erzeuge die Korpora in einem temporären Ordner ..." >&2
mkdir -p "$work/corpus" "$work/longline" "$work/1k" "$work/10k" "$work/out"
make_eps "$work/template.eps"
make_eps "$work/small.eps" 280
for i in $(seq -w 1 1000); do
  cp "$work/template.eps" "$work/corpus/bild$i.eps"
done
for i in 0100 0300 0500 0700 0900; do
  f="$work/corpus/bild$i.eps"
  { head -n 1000 "$work/template.eps"; hex_line 4000000; tail -n +1001 "$work/template.eps"; } >"$f.tmp"
  mv "$f.tmp" "$f"
done
{
  printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 400 300\n'
  hex_line 100000000
  printf 'showpage\n%%%%EOF\n'
} >"$work/longline/lang.eps"
# The first 1,000 of the 10,000 names, so both sets sort and page alike.
for i in $(seq -w 1 10000); do
  ln "$work/small.eps" "$work/10k/bild$i.eps"
done
for i in $(seq -w 1 10000 | head -n 1000); do
  ln "$work/small.eps" "$work/1k/bild$i.eps"
done

# Prints "WALL_SECONDS PEAK_KB CPU_SECONDS" for one run of the command (CPU: user + system).
# The wall time is taken around GNU time, in microseconds: its own figure has steps of 10 ms,
# a sixth of the 100 MB line. Both programs run under the same wrapper.
measure() {
  local start end
  # EPOCHREALTIME is written with the locale's decimal separator.
  start=${EPOCHREALTIME/,/.}
  /usr/bin/time -f '%M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "Fehlgeschlagen: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  end=${EPOCHREALTIME/,/.}
  awk -v start="$start" -v end="$end" '{ printf "%.4f %s %.2f\n", end - start, $1, $2 + $3 }' \
    "$work/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each run writes a new file; the one before is removed here, outside the time.
run_cat() { # CORPUS
  rm -f "$work/out/cat.out"
  measure sh -c 'cat "$1"/*.eps >"$2"' sh "$work/$1" "$work/out/cat.out"
}
run_cli() { # CORPUS
  rm -f "$work/out/sheet.ps"
  measure "$cli" -q --directory "$work/$1" --columns 4 --output "$work/out/sheet.ps" '*.eps'
}

# System calls of the whole process per file of CORPUS, from strace -c.
calls_per_file() { # CORPUS COMMAND...
  local corpus=$1 files
  shift
  files=$(find "$work/$corpus" -name '*.eps' | wc -l)
  rm -f "$work/out/cat.out" "$work/out/sheet.ps"
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1
  awk -v n="$files" '$NF == "total" { printf "%.1f", $4 / n }' "$work/strace.txt"
}

missed=0
# Reports a missed goal when the awk condition on the given -v variables holds.
goal() { # CONDITION MESSAGE [-v NAME=VALUE]...
  local condition=$1 message=$2
  shift 2
  if awk "$@" "BEGIN { exit !($condition) }"; then
    echo "  Ziel verfehlt: $message" >&2
    missed=1
  fi
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
row() { printf '%-9s %7s %7s %7s %8s %8s %8s %8s %9s %9s\n' "$@"; }
seconds() { awk -v s="$1" 'BEGIN { printf "%.3f", s }'; }
row corpus "cat s" "cli s" "cli/cat" "cat cpu" "cli cpu" "cat KB" "cli KB" "cat sc/f" "cli sc/f"
for corpus in corpus longline; do
  run_cat "$corpus" >/dev/null # warm the page cache
  run_cli "$corpus" >/dev/null
  : >"$work/cat.txt"
  : >"$work/cli.txt"
  : >"$work/ratio.txt"
  for _ in $(seq 1 "$runs"); do
    c=$(run_cat "$corpus")
    m=$(run_cli "$corpus")
    echo "$c" >>"$work/cat.txt"
    echo "$m" >>"$work/cli.txt"
    ratio "${m%% *}" "${c%% *}" >>"$work/ratio.txt"
    echo >>"$work/ratio.txt"
  done
  cat_s=$(cut -d' ' -f1 "$work/cat.txt" | median)
  cli_s=$(cut -d' ' -f1 "$work/cli.txt" | median)
  cat_cpu=$(cut -d' ' -f3 "$work/cat.txt" | median)
  cli_cpu=$(cut -d' ' -f3 "$work/cli.txt" | median)
  cat_kb=$(cut -d' ' -f2 "$work/cat.txt" | sort -n | tail -1)
  cli_kb=$(cut -d' ' -f2 "$work/cli.txt" | sort -n | tail -1)
  r=$(median <"$work/ratio.txt")
  cat_calls=$(calls_per_file "$corpus" sh -c 'cat "$1"/*.eps >"$2"' sh "$work/$corpus" "$work/out/cat.out")
  cli_calls=$(calls_per_file "$corpus" "$cli" -q --directory "$work/$corpus" --columns 4 \
    --output "$work/out/sheet.ps" '*.eps')
  row "$corpus" "$(seconds "$cat_s")" "$(seconds "$cli_s")" "$r" "$cat_cpu" "$cli_cpu" "$cat_kb" "$cli_kb" "$cat_calls" \
    "$cli_calls"

  goal 'r > 1.0' "$corpus braucht mehr als die Zeit von cat" -v r="$r"
  goal 'kb > 16384' "$corpus braucht mehr als 16 MB Speicher" -v kb="$cli_kb"
  if [ "$corpus" = corpus ]; then
    goal 'c > 8' "mehr als 8 Systemaufrufe je EPS-Datei" -v c="$cli_calls"
  fi
done

# How the time grows with the number of files: 1,000 and 10,000 names, side by side.
run_cli 1k >/dev/null
run_cli 10k >/dev/null
: >"$work/1k.txt"
: >"$work/10k.txt"
for _ in $(seq 1 "$runs"); do
  run_cli 1k >>"$work/1k.txt"
  run_cli 10k >>"$work/10k.txt"
done
rm -f "$work/out/sheet.ps"
t1=$(cut -d' ' -f1 "$work/1k.txt" | median)
t10=$(cut -d' ' -f1 "$work/10k.txt" | median)
kb10=$(cut -d' ' -f2 "$work/10k.txt" | sort -n | tail -1)
growth=$(ratio "$t10" "$t1")
printf '\n1.000 Dateien: %s s, 10.000 Dateien: %s s (%s x), Speicher bei 10.000: %s KB\n' \
  "$(seconds "$t1")" "$(seconds "$t10")" "$growth" "$kb10"
goal 'g > 10.5' "10.000 Dateien brauchen mehr als 10,5 x die Zeit von 1.000" -v g="$growth"
goal 'kb > 16384' "10.000 Dateien brauchen mehr als 16 MB Speicher" -v kb="$kb10"

printf '\nLäufe: %s je Korpus; Mediane der Laufzeit (s), der Rechenzeit (cpu: user + system, s) und\n' "$runs"
printf 'der Verhältnisse der Läufe (cli/cat); Höchstwert des Speichers (maximum resident set, KB);\n'
printf 'Systemaufrufe je Datei (sc/f, strace -c über den ganzen Prozess)\n'
exit "$missed"
