#!/bin/sh
# The frame-time reader against `cat FILE | wc -l` on the same large CSV, side
# by side in one run of bench/monitor_reader_bench.cpp. The CSV is recorded
# from the simulated PresentMon (one second of a game at 5000 frames a second),
# then its rows are repeated to at least LINES lines.
# Usage: sh bench/monitor_reader_vs_wc.sh BUILD_DIR [LINES]
set -eu
build=${1:-build/bench}
lines=${2:-2000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game=FiveM_b3095_GTAProcess.exe

"$build/winsim" init "$work/machine" >/dev/null
export NORVIK_MACHINE="$work/machine"
"$build/winsim" proc start "$game" --fps 5000 >/dev/null
(sleep 1; "$build/winsim" proc stop "$game") &
"$build/binaries/PresentMon.exe" -process_name "$game" -output_stdout -stop_existing_session \
    -terminate_on_proc_exit >"$work/recorded.csv"
wait
recorded=$(($(wc -l <"$work/recorded.csv") - 1))
if [ "$recorded" -lt 1 ]; then
    echo "monitor_reader_vs_wc: PresentMon recorded no frames" >&2
    exit 1
fi
# The header, then the recorded rows as many times as LINES needs, in one pass.
head -n 1 "$work/recorded.csv" >"$work/large.csv"
tail -n +2 "$work/recorded.csv" >"$work/rows.csv"
copies=$(((lines - 1 + recorded - 1) / recorded))
i=0
while [ "$i" -lt "$copies" ]; do cat "$work/rows.csv"; i=$((i + 1)); done >>"$work/large.csv"
bytes=$(wc -c <"$work/large.csv")
count=$(wc -l <"$work/large.csv")
echo "CSV: $count lines, $bytes bytes (from $recorded recorded rows)"

NORVIK_READER_CSV="$work/large.csv" "$build/bench/monitor_reader_bench" 2>/dev/null
