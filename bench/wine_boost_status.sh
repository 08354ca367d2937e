#!/bin/sh
# norvik-invoke.exe boost_status under Wine against a bare start of the
# tasklist stand-in under Wine (with the arguments boost_status gives it),
# side by side: what the command costs beyond starting a Windows program.
# RUNS interleaved pairs, in one wineserver session of a prefix of its own;
# the row is the spread of the per-pair ratios. Needs the Windows build (./dev windows).
# Usage: sh bench/wine_boost_status.sh [ANY] [RUNS] (the first argument, the
# Linux bench folder ./dev bench passes, is not used)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
windows="$root/build/windows"
runs=${2:-15}
if [ ! -f "$windows/norvik-invoke.exe" ] || [ ! -f "$windows/winsim.exe" ]; then
    echo "wine_boost_status: skipped, no Windows build (run ./dev windows)"
    exit 0
fi
PATH="/usr/lib/wine:$PATH"
if ! command -v wine64 >/dev/null 2>&1; then
    echo "wine_boost_status: skipped, wine64 is not installed"
    exit 0
fi
WINEPREFIX="$windows/wine-bench-prefix" WINEDEBUG=-all DISPLAY=
export PATH WINEPREFIX WINEDEBUG DISPLAY
unset WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -d "$WINEPREFIX" ] && ! wine64 wineboot -i >/dev/null 2>&1; then
    echo "wine_boost_status: wineboot could not make the prefix $WINEPREFIX" >&2
    exit 1
fi
wineserver -p >/dev/null 2>&1 || true

machine='C:\norvik-bench'
rm -rf "$WINEPREFIX/drive_c/norvik-bench"
wine64 "$windows/winsim.exe" init --demo --admin "$machine" >/dev/null
NORVIK_MACHINE=$machine
export NORVIK_MACHINE

# Microseconds one run of a command takes.
took_us() {
    start=$(date +%s%N)
    "$@" >/dev/null
    echo $((($(date +%s%N) - start) / 1000))
}
invoke() { wine64 "$windows/norvik-invoke.exe" boost_status '{}'; }
bare_start() { wine64 "$windows/tasklist.exe" /FI "IMAGENAME eq FiveM*" /FO CSV /NH; }

# One start of each first: the first start in a prefix pays for loading.
invoke >/dev/null
bare_start >/dev/null

# RUNS pairs in alternating order: "invoke_us bare_us" per line.
pairs=$(mktemp)
i=0
while [ "$i" -lt "$runs" ]; do
    if [ $((i % 2)) = 0 ]; then
        a=$(took_us invoke); b=$(took_us bare_start)
    else
        b=$(took_us bare_start); a=$(took_us invoke)
    fi
    echo "$a $b" >>"$pairs"
    i=$((i + 1))
done
bench_dir=$(cd "$(dirname "$0")" && pwd)
. "$bench_dir/pairs.sh"
pair_figures "$pairs"
echo "Wine, $runs interleaved pairs: norvik-invoke.exe boost_status $ours_ms ms, tasklist.exe stand-in $reference_ms ms (medians)"
table_row "norvik-invoke.exe boost_status under Wine" "bare start of tasklist.exe" -
