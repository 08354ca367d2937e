#!/bin/sh
# norvik-invoke.exe boost_status under Wine against a bare start of the
# tasklist stand-in under Wine (with the arguments boost_status gives it),
# side by side with their ratio: what the command costs beyond starting a
# Windows program. The median of RUNS runs each, in one wineserver session
# of a prefix of its own. Needs the Windows build (./dev windows).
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
[ -d "$WINEPREFIX" ] || wine64 wineboot -i >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 || true

machine='C:\norvik-bench'
rm -rf "$WINEPREFIX/drive_c/norvik-bench"
wine64 "$windows/winsim.exe" init --demo --admin "$machine" >/dev/null
NORVIK_MACHINE=$machine
export NORVIK_MACHINE

# Milliseconds of each of RUNS runs of a command, one per line.
times_of() {
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null
        echo $((($(date +%s%N) - start) / 1000))
        i=$((i + 1))
    done
}
median_ms() { sort -n | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1000 }'; }

# One start of each first: the first start in a prefix pays for loading.
wine64 "$windows/norvik-invoke.exe" boost_status '{}' >/dev/null
wine64 "$windows/tasklist.exe" /FI "IMAGENAME eq FiveM*" /FO CSV /NH >/dev/null

invoke=$(times_of wine64 "$windows/norvik-invoke.exe" boost_status '{}' | median_ms)
tasklist=$(times_of wine64 "$windows/tasklist.exe" /FI "IMAGENAME eq FiveM*" /FO CSV /NH | median_ms)
echo "Wine, median of $runs runs:"
printf '  %-48s %8s ms\n' "norvik-invoke.exe boost_status" "$invoke"
printf '  %-48s %8s ms\n' "tasklist.exe stand-in (bare start)" "$tasklist"
awk -v a="$invoke" -v b="$tasklist" 'BEGIN { printf "  ratio boost_status / bare start: %.2f\n", a / b }'
