# The median and quartiles of a column of numbers, linear between neighbours,
# as "median<TAB>first quartile<TAB>third quartile<TAB>count". Sort first.
# Usage: sort -n | awk -f bench/spread.awk
{ v[NR] = $1 }
function at(q,  i, lo) { i = q * (NR - 1); lo = int(i); return v[lo + 1] + (v[lo + 2 > NR ? NR : lo + 2] - v[lo + 1]) * (i - lo) }
END { printf "%.2f\t%.2f\t%.2f\t%d", at(0.5), at(0.25), at(0.75), NR }
