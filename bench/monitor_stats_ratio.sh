#!/bin/sh
# monitor_stats' work on a full buffer against a plain copy of its 7200 floats,
# in one run of bench/monitor_stats_bench.cpp: prints the median times and
# their ratio for each frame rate. Usage: sh bench/monitor_stats_ratio.sh BUILD_DIR
set -eu
build=${1:-build/bench}
"$build/bench/monitor_stats_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true \
    --benchmark_filter='BM_(PlainCopy|MonitorStats)/' 2>/dev/null |
    awk '/_median/ {
        split($1, name, "/"); rate = name[2]; sub(/_median/, "", rate)
        if (name[1] == "BM_PlainCopy") copy[rate] = $4; else stats[rate] = $4
    }
    END {
        for (rate in copy) printf "%s fps: copy %s ns, monitor_stats %s ns, ratio %.1f\n",
            rate, copy[rate], stats[rate], stats[rate] / copy[rate]
    }'
