#!/usr/bin/env bash
# Start-up time of the window program: from the moment this script starts `mosaikor` to the
# moment its window has been drawn for the first time, on a private X server (Xvfb at 96 dpi,
# no window manager). The program is told by MOSAIKOR_STARTUP_PROBE to write the wall clock
# when its first frame has gone to the display, and then closes as "Ende" does; the script
# takes the wall clock just before it starts the program. So the figure holds everything a
# user waits for: loading the program and Qt, reading the settings file, building the window
# and the dialogs, the first paint. One warm-up run writes the settings file, the timed runs
# read it, as every start after the first does.
#
#     bench/startup.sh        # 11 timed runs; bench/startup.sh 21 for more
#
# Prints the median, the fastest and the slowest run in milliseconds, and exits 1 when the
# median misses the goal of 300 ms.
set -euo pipefail

runs=${1:-11}
goal_ms=300
root=$(cd "$(dirname "$0")/.." && pwd)
program=${MOSAIKOR:-$root/build/release/mosaikor}

if [[ ! -x $program ]]; then
    echo "$program is missing: cmake --preset release && cmake --build --preset release --target mosaikor" >&2
    exit 2
fi
if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is missing (Debian package xvfb)" >&2
    exit 2
fi

work=$(mktemp -d)
server=
cleanup() {
    [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number itself and writes it once it takes clients.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 200); do
    [[ -s $work/display ]] && break
    sleep 0.05
done
if [[ ! -s $work/display ]]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
fi
display=:$(tr -d '\n' <"$work/display")

mkdir -p "$work/config" "$work/runtime"
chmod 700 "$work/runtime"

# One start; prints the milliseconds from its start to its first drawn window, and to its end
# (the settings written, the process gone), for comparison.
start_once() {
    local before shown ended
    before=${EPOCHREALTIME/./}
    shown=$(env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_FONT_DPI \
        QT_QPA_PLATFORM=xcb DISPLAY="$display" HOME="$work" XDG_CONFIG_HOME="$work/config" \
        XDG_RUNTIME_DIR="$work/runtime" MOSAIKOR_STARTUP_PROBE=1 "$program" 2>>"$work/program.log" |
        sed -n 's/^shown //p')
    ended=${EPOCHREALTIME/./}
    if [[ -z $shown ]]; then
        echo "the program reported no shown window:" >&2
        cat "$work/program.log" >&2
        exit 1
    fi
    echo "$(((shown - before) / 1000)) $(((ended - before) / 1000))"
}

median_of() { sort -n | sed -n "$(((runs + 1) / 2))p"; }

start_once >/dev/null # warm-up: page cache, and the settings file for the timed runs
results=()
for _ in $(seq "$runs"); do
    results+=("$(start_once)")
done

shown=$(printf '%s\n' "${results[@]}" | cut -d' ' -f1)
median=$(median_of <<<"$shown")
fastest=$(sort -n <<<"$shown" | head -1)
slowest=$(sort -n <<<"$shown" | tail -1)
ended=$(printf '%s\n' "${results[@]}" | cut -d' ' -f2 | median_of)
printf 'start-up to the first drawn window, %d runs: median %d ms (fastest %d, slowest %d); goal %d ms\n' \
    "$runs" "$median" "$fastest" "$slowest" "$goal_ms"
printf 'start to the end of the process (window closed at once, settings written): median %d ms\n' \
    "$ended"
((median <= goal_ms))
