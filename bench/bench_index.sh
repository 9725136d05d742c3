#!/bin/sh
# The index beside a saved list of 10,000,000 records: its write time beside
# the list's and its size, then whole `dr-client --search` commands on the
# indexed list beside plocate over the same paths, in the same run.
# Usage: bench_index.sh <build folder> [records] [data folder]
# The data folder (default a new temporary one) keeps the list, its files and
# plocate's database between runs; 10,000,000 records take about 2.5 GB.
B=${1:-build}
N=${2:-10000000}
D=${3:-}
G="$B/bench/bench_client_gen"
W="$B/bench/bench_index"
C="$B/dr-client"
for p in "$G" "$W" "$C"; do
  [ -x "$p" ] || { echo "missing $p (build the bench_client_gen, bench_index and dr-client targets)"; exit 1; }
done
for p in hyperfine plocate plocate-build; do
  command -v $p > /dev/null || [ -x /usr/sbin/$p ] || { echo "missing $p (sh scripts/deps.sh bench)"; exit 1; }
done
PB=$(command -v plocate-build || echo /usr/sbin/plocate-build)
if [ -z "$D" ]; then
  D=$(mktemp -d)
  trap 'rm -rf "$D"' EXIT
fi
mkdir -p "$D"
RARE=_04711        # a number in about a dozen names
ABSENT=kangaroo    # in no name
COMMON=doc         # in about a quarter of the records
THREE="report 2019 alice"
# The first 5,000 records exist on disk, so a search with a limit has files to show.
if [ ! -s "$D/Gen.DR" ]; then
  "$G" "$D/Gen.DR" "$N" 5000 || exit 1
fi
echo "list file      $(du -m "$D/Gen.DR" | cut -f1) MB, $(($(wc -l < "$D/Gen.DR") - 1)) records"
# SEARCH_ONLY=1 keeps the list, index and database of an earlier run.
if [ -z "$SEARCH_ONLY" ] || [ ! -s "$D/plocate.db" ]; then
echo "=== writing: the list as dirroll saves it, then its index"
rm -f "$D/Bench.DR" "$D/Bench.DR.idx"
"$W" write "$D/Gen.DR" "$D/Bench.DR" || exit 1

# plocate over the same paths (folder + name of each record), its database
# built from them as plain text; no visibility check (most files are not on disk).
US=$(printf '\037')
awk -F "$US" 'NR > 1 { print $3 $2 }' "$D/Bench.DR" > "$D/paths.txt"
t0=$(date +%s%N)
"$PB" -p -l no "$D/paths.txt" "$D/plocate.db" || exit 1
t1=$(date +%s%N)
echo "plocate-build  $(echo "$t0 $t1" | awk '{printf "%.3f s", ($2 - $1) / 1e9}'), database $(du -m "$D/plocate.db" | cut -f1) MB (of the paths alone, $(du -m "$D/paths.txt" | cut -f1) MB)"
fi

# dr-client in a program folder of its own: default settings (limit 100).
export DIRROLL_HOME="$D"
cat "$D/Bench.DR" "$D/Bench.DR.idx" > /dev/null
echo "=== searching: whole commands, hyperfine (mean ± σ)"
run() { # label, command
  hyperfine -N -i -w 3 -m 20 --style none --export-json "$D/h.json" "$2" > /dev/null 2>&1
  python3 -c "import json,sys; r=json.load(open('$D/h.json'))['results'][0]; print('%-52s %7.2f ms ± %5.2f' % (sys.argv[1], r['mean']*1e3, r['stddev']*1e3))" "$1"
}
L="$D/Bench.DR"
# The program's start alone (it loads its window libraries too).
run "dr-client --version (start-up alone)" "$C --version"
for w in "$RARE" "$ABSENT"; do
  run "dr-client --search $w (indexed)" "$C --search $w --list $L"
  run "plocate -i $w" "plocate -d $D/plocate.db -i $w"
done
run "dr-client --search $COMMON, limit 100 (indexed)" "$C --search $COMMON --list $L"
run "plocate -i -l 100 $COMMON" "plocate -d $D/plocate.db -i -l 100 $COMMON"
run "dr-client --search '$THREE', limit 100 (indexed)" "$C --search '$THREE' --list $L"
run "plocate -i $THREE" "plocate -d $D/plocate.db -i $THREE"
# The same commands without the index: the whole-list search.
mv "$L.idx" "$L.idx.off"
run "dr-client --search $RARE (whole list)" "$C --search $RARE --list $L"
run "dr-client --search '$THREE' (whole list)" "$C --search '$THREE' --list $L"
mv "$L.idx.off" "$L.idx"
echo "results        $RARE: $("$C" --search "$RARE" --list "$L" | wc -l) of $(plocate -d "$D/plocate.db" -i -c "$RARE") by plocate;" \
  "$THREE: $("$C" --search "$THREE" --list "$L" --limit 0 | wc -l) (on disk) of $(plocate -d "$D/plocate.db" -i -c $THREE) by plocate"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
