#!/bin/sh
# apply_preset on a 50 MB settings.xml against `cp` of the same file, side by
# side: RUNS interleaved pairs, each one norvik-invoke apply_preset (potato and
# quality in turn, so every run changes values; its backup is made before the
# pairs) and one cp. The file is the demo machine's settings.xml with 50 MB of
# other elements before its graphics section, so the edit reads the whole text.
# The apply's time includes starting norvik-invoke, fivem.cfg and the durable
# replace (fsync) of both files. Goal: at most 3. A second row sets the apply
# against `dd conv=fsync` of the same file: a plain copy that is synced to
# disk as the durable replace is, so it shows what the edit costs beyond that.
# Usage: sh bench/settings_edit_vs_cp.sh BUILD_DIR [RUNS]
set -eu
build=${1:-build/bench}
runs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/winsim" init --demo "$work/machine" >/dev/null
export NORVIK_MACHINE="$work/machine"
settings=$(find "$work/machine/drives/C" -name gta5_settings.xml | head -n 1)
if [ -z "$settings" ]; then
    echo "settings_edit_vs_cp: the demo machine has no gta5_settings.xml" >&2
    exit 1
fi
# 50 MB of filler elements after <Settings>, before the graphics section.
awk 'BEGIN { line = "  <ShadowFiller value=\"1\" />" }
    { print }
    /<Settings>/ { for (i = 0; i < 1700000; i++) print line }' "$settings" >"$work/big.xml"
mv "$work/big.xml" "$settings"
bytes=$(wc -c <"$settings")

invoke() { "$build/norvik-invoke" apply_preset "{\"id\":\"$1\"}" >"$work/answer"; }
# The first apply makes the backups; the pairs time the applies after it.
invoke potato
if ! grep -q '^ok ' "$work/answer"; then
    echo "settings_edit_vs_cp: apply_preset failed: $(cat "$work/answer")" >&2
    exit 1
fi

# Microseconds one run of a command takes.
took_us() {
    start=$(date +%s%N)
    "$@"
    echo $((($(date +%s%N) - start) / 1000))
}
copy() { cp "$settings" "$work/copy.xml"; }
synced_copy() { dd if="$settings" of="$work/synced.xml" bs=4M conv=fsync status=none; }

pairs=$(mktemp)
synced_pairs=$(mktemp)
i=0
while [ "$i" -lt "$runs" ]; do
    preset=quality
    [ $((i % 2)) = 0 ] || preset=potato
    if [ $((i % 2)) = 0 ]; then
        a=$(took_us invoke "$preset"); b=$(took_us copy); c=$(took_us synced_copy)
    else
        c=$(took_us synced_copy); b=$(took_us copy); a=$(took_us invoke "$preset")
    fi
    grep -q '^ok ' "$work/answer" || { echo "settings_edit_vs_cp: $(cat "$work/answer")" >&2; exit 1; }
    echo "$a $b" >>"$pairs"
    echo "$a $c" >>"$synced_pairs"
    i=$((i + 1))
done
bench_dir=$(cd "$(dirname "$0")" && pwd)
. "$bench_dir/pairs.sh"
pair_figures "$pairs"
echo "settings.xml of $bytes bytes, $runs interleaved pairs: apply_preset $ours_ms ms, cp $reference_ms ms (medians)"
table_row "apply_preset, 50 MB settings.xml" "cp of the same file" "<= 3"
pair_figures "$synced_pairs"
echo "the same applies against dd conv=fsync of the file: $reference_ms ms (median)"
table_row "apply_preset, 50 MB settings.xml" "dd conv=fsync of the same file" "-"
