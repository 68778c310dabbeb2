#!/usr/bin/env bash
# Times mosaikor-cli against cat of the same files into one file, with peak memory.
#
#   bench/run.sh [RUNS]       RUNS timed runs of each (default 5), after one warm-up run
#
# Needs a built mosaikor-cli (MOSAIKOR_CLI, default build/release/mosaikor-cli, else
# build/ci/mosaikor-cli) and GNU time (/usr/bin/time). The corpora are generated in a temporary
# folder, removed at the end:
#   corpus   1,000 EPS files of about 200 KB in lines of ordinary length; five of them also
#            hold a line of 4 MB (a hex image as one line, as some programs write it)
#   longline one EPS file whose picture is a single line of 100 MB
# Targets: wall time at most 1.5 x cat on corpus and at most 2 x cat on longline, peak memory
# (maximum resident set) at most 32 MB on both. Prints a table and exits 1 if a target is missed.
# The table also shows cat followed by an fsync of its output ("cat+sync"): what a copy costs
# that waits for the disk (mosaikor-cli starts the write-back at its close but does not wait).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
cli=${MOSAIKOR_CLI:-}
if [ -z "$cli" ]; then
  for candidate in "$here/build/release/mosaikor-cli" "$here/build/ci/mosaikor-cli"; do
    if [ -x "$candidate" ]; then cli=$candidate; break; fi
  done
fi
if [ -z "$cli" ] || [ ! -x "$cli" ]; then
  echo "mosaikor-cli nicht gefunden; zuerst bauen (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time (/usr/bin/time) fehlt; Paket time installieren" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One EPS file of about 200 KB: a header, then drawing lines of 60 to 70 characters.
make_eps() { # FILE
  {
    printf '%%!PS-Adobe-3.0 EPSF-3.0\n%%%%BoundingBox: 0 0 400 300\n%%%%Title: bench\n%%%%EndComments\n'
    # yes ends by a broken pipe when head has its lines; that is no failure here.
    (set +o pipefail; yes '0.5 setgray 10 20 moveto 380 280 lineto 20 280 lineto closepath stroke' | head -n 2800)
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
mkdir -p "$work/corpus" "$work/longline" "$work/out"
make_eps "$work/template.eps"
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

# Prints "WALL_SECONDS PEAK_KB CPU_SECONDS" for one run of the command (CPU: user + system).
measure() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "Fehlgeschlagen: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_cat() { # CORPUS
  measure sh -c 'cat "$1"/*.eps >"$2"' sh "$work/$1" "$work/out/cat.out"
}
# The same copy followed by an fsync of the file: the cost of waiting for the disk, for
# comparison with the write-back that mosaikor-cli only starts.
run_cat_sync() { # CORPUS
  measure sh -c 'cat "$1"/*.eps >"$2" && sync "$2"' sh "$work/$1" "$work/out/cat.out"
}
run_cli() { # CORPUS
  measure "$cli" -q --directory "$work/$1" --columns 4 --output "$work/out/sheet.ps" '*.eps'
}

missed=0
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { printf '%-9s %7s %10s %7s %8s %9s %8s %8s %8s %8s\n' "$@"; }
row corpus "cat s" "cat+sync s" "cli s" "cli/cat" "cli/sync" "cat cpu" "cli cpu" "cat KB" "cli KB"
for corpus in corpus longline; do
  run_cat "$corpus" >/dev/null # warm the page cache
  run_cli "$corpus" >/dev/null
  : >"$work/cat.txt"
  : >"$work/sync.txt"
  : >"$work/cli.txt"
  for _ in $(seq 1 "$runs"); do
    run_cat "$corpus" >>"$work/cat.txt"
    run_cat_sync "$corpus" >>"$work/sync.txt"
    run_cli "$corpus" >>"$work/cli.txt"
  done
  cat_s=$(cut -d' ' -f1 "$work/cat.txt" | median)
  sync_s=$(cut -d' ' -f1 "$work/sync.txt" | median)
  cli_s=$(cut -d' ' -f1 "$work/cli.txt" | median)
  cat_cpu=$(cut -d' ' -f3 "$work/cat.txt" | median)
  cli_cpu=$(cut -d' ' -f3 "$work/cli.txt" | median)
  cat_kb=$(cut -d' ' -f2 "$work/cat.txt" | sort -n | tail -1)
  cli_kb=$(cut -d' ' -f2 "$work/cli.txt" | sort -n | tail -1)
  r_cat=$(ratio "$cli_s" "$cat_s")
  r_sync=$(ratio "$cli_s" "$sync_s")
  row "$corpus" "$cat_s" "$sync_s" "$cli_s" "$r_cat" "$r_sync" "$cat_cpu" "$cli_cpu" "$cat_kb" \
    "$cli_kb"

  limit=1.5
  [ "$corpus" = longline ] && limit=2.0
  if awk -v r="$r_cat" -v l="$limit" 'BEGIN { exit !(r != "-" && r > l) }'; then
    echo "  Ziel verfehlt: $corpus braucht mehr als $limit x die Zeit von cat" >&2
    missed=1
  fi
  if [ "$cli_kb" -gt 32768 ]; then
    echo "  Ziel verfehlt: $corpus braucht mehr als 32 MB Speicher" >&2
    missed=1
  fi
done
printf 'Läufe: %s je Korpus; Mediane der Laufzeit (s) und der Rechenzeit (cpu: user + system, s),\n' "$runs"
printf 'Höchstwert des Speichers (maximum resident set, KB)\n'
exit "$missed"
