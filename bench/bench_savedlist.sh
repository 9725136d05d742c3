#!/bin/sh
# Saved lists of 5,000,000 realistic records (about 165 bytes each): load,
# save and sort, beside GNU sort on the same file in the same run.
# Usage: bench_savedlist.sh <build folder> [records]
# BENCH_DIR names a folder for the generated list (default: a temporary one).
B=${1:-build}
N=${2:-5000000}
P="$B/bench/bench_savedlist"
[ -x "$P" ] || { echo "missing $P (build the bench_savedlist target)"; exit 1; }
if [ -n "$BENCH_DIR" ]; then
  mkdir -p "$BENCH_DIR" && T=$(mktemp -d "$BENCH_DIR/savedlist-XXXXXX")
else
  T=$(mktemp -d)
fi
trap 'rm -rf "$T"' EXIT
"$P" gen "$T/list.DR" "$N" || exit 1
echo "list file      $(du -m "$T/list.DR" | cut -f1) MB"
# Warm the page cache so both sides read from memory.
cat "$T/list.DR" > /dev/null
"$P" run "$T/list.DR" "$T/out.DR" || exit 1
# The records written back must be the records read (the header holds the date).
tail -n +2 "$T/out.DR" > "$T/out.tail"
if tail -n +2 "$T/list.DR" | cmp -s - "$T/out.tail"; then
  echo "saved records  byte for byte the loaded ones"
else
  echo "saved records  DIFFER from the loaded ones"; exit 1
fi
rm -f "$T/out.tail" "$T/out.DR"
US=$(printf '\037')
# Wall and CPU seconds of GNU sort (user + system, its threads included).
a=$(date +%s%N)
c=$( { /usr/bin/env time -f "%U %S" env LC_ALL=C sort -t "$US" -k2,2 "$T/list.DR" > "$T/sorted.txt"; } 2>&1 | tail -1)
b=$(date +%s%N)
echo "$a $b $c" | awk '{printf "GNU sort -k2,2 %.3f s   %.3f s   (the Filename sort must not be slower)\n", ($2 - $1) / 1e9, $3 + $4}'
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
