# Prints the rows the benchmarks appended (tab-separated: comparison, baseline,
# median, first quartile, third quartile, pairs, goal) as one table.
# Usage: awk -f bench/table.awk TABLE_FILE
BEGIN { FS = "\t" }
{
    rows[NR] = $0
    if (length($1) > wide) wide = length($1)
    if (length($2) > wideBase) wideBase = length($2)
}
END {
    if (NR == 0) { print "no benchmark rows"; exit 1 }
    line = sprintf("%-*s  %-*s  %7s  %-15s  %5s  %s", wide, "comparison", wideBase, "against", "ratio", "quartiles", "pairs", "goal")
    print line
    gsub(/./, "-", line)
    print line
    for (i = 1; i <= NR; i++) {
        split(rows[i], f, "\t")
        printf "%-*s  %-*s  %7s  %-15s  %5s  %s\n", wide, f[1], wideBase, f[2], f[3], f[4] ".." f[5], f[6], f[7]
    }
}
