# Sourced by the pair benchmarks: the figures of a file of interleaved pairs
# ("ours reference" in microseconds, one pair a line).

spread() { sort -n | awk -f "$bench_dir/spread.awk"; }

# pair_figures PAIRS: sets ours_ms and reference_ms (medians) and ratio (the
# spread of the per-pair ratios), then removes PAIRS.
pair_figures() {
    ours_ms=$(awk '{ print $1 / 1000 }' "$1" | spread | cut -f1)
    reference_ms=$(awk '{ print $2 / 1000 }' "$1" | spread | cut -f1)
    ratio=$(awk '{ print $1 / $2 }' "$1" | spread)
    rm -f "$1"
}

# table_row NAME AGAINST GOAL: prints the row of `ratio` and adds it to the
# table of ./dev bench.
table_row() {
    row=$(printf '%s\t%s\t%s\t%s' "$1" "$2" "$ratio" "$3")
    echo "$row" | awk -F '\t' '{ printf "%s / %s: median %s, quartiles %s..%s, %s pairs\n", $1, $2, $3, $4, $5, $6 }'
    if [ -n "${NORVIK_BENCH_TABLE:-}" ]; then echo "$row" >>"$NORVIK_BENCH_TABLE"; fi
}
