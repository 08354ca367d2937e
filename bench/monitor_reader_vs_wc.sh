#!/bin/sh
# The frame-time reader against `wc -l` on the same large CSV, side by side in
# one run. The CSV is recorded from the simulated PresentMon (one second of a
# game at 5000 frames a second), then its rows are repeated to LINES lines.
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
head -n 1 "$work/recorded.csv" >"$work/large.csv"
tail -n +2 "$work/recorded.csv" >"$work/rows.csv"
while [ "$(wc -l <"$work/large.csv")" -lt "$lines" ]; do cat "$work/rows.csv" >>"$work/large.csv"; done
bytes=$(wc -c <"$work/large.csv")
count=$(wc -l <"$work/large.csv")
echo "CSV: $count lines, $bytes bytes (from $recorded recorded rows)"

# wc -l: the best of five runs.
best=""
for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    wc -l "$work/large.csv" >/dev/null
    took=$(($(date +%s%N) - start))
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
done
echo "wc -l: $(awk -v b="$bytes" -v t="$best" 'BEGIN { printf "%.1f ms, %.0f MB/s", t / 1e6, b / (t / 1e9) / 1e6 }')"

NORVIK_READER_CSV="$work/large.csv" "$build/bench/monitor_reader_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "Benchmark|median" |
    awk -v b="$bytes" '/median/ { printf "%s: %.1f ms, %.0f MB/s\n", $1, $2, b / ($2 / 1e3) / 1e6; next } { print }'
