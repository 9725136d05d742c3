#!/bin/sh
# Automode over a generated tree of 1,000,000 files in 50,000 folders, beside
# bfs and GNU find printing the same fields, in the same run, warm and (where
# the caches can be dropped) cold. Goals: automode, writing its saved list
# included, at most 0.7 x bfs warm and 0.8 x bfs cold; peak memory at most
# 200 bytes per record.
# Usage: bench_automode.sh <build folder> [folders] [files] [rounds]
# TREE_DIR=<folder> keeps the tree there between runs (made when missing).
B=$(cd "${1:-build}" && pwd)
FOLDERS=${2:-50000}
FILES=${3:-1000000}
ROUNDS=${4:-3}
GEN="$B/bench/bench_gentree"
DR="$B/dirroll"
for p in "$GEN" "$DR"; do
  [ -x "$p" ] || { echo "missing $p (build the bench_gentree and dirroll targets)"; exit 1; }
done
command -v bfs > /dev/null || { echo "missing bfs (sh scripts/deps.sh bench)"; exit 1; }
W=$(mktemp -d)
[ -n "$KEEP" ] && echo "work folder $W"
[ -n "$KEEP" ] || trap 'rm -rf "$W"' EXIT
mkdir -p "$W/home"
cd "$W" || exit 1
if [ -n "$TREE_DIR" ]; then
  # Made once per size: a marker names the size the tree was made for.
  mkdir -p "$TREE_DIR"
  if [ "$(cat "$TREE_DIR/made" 2> /dev/null)" != "$FOLDERS $FILES" ]; then
    rm -rf "$TREE_DIR/tree" "$TREE_DIR/made"
    "$GEN" "$TREE_DIR/tree" "$FOLDERS" "$FILES" > /dev/null || exit 1
    echo "$FOLDERS $FILES" > "$TREE_DIR/made"
  fi
  ln -s "$TREE_DIR/tree" tree
else
  "$GEN" tree "$FOLDERS" "$FILES" > /dev/null || exit 1
fi
printf 'S01/01/1984\r\nE12/31/2999\r\nPtree/*\r\nX*.*\r\n' > home/tree.pro
# Whether the caches can be dropped for the cold runs; tried before the
# warm-up, which fills them again.
cold=""
( sync && echo 3 > /proc/sys/vm/drop_caches ) 2> /dev/null && cold=1
export DIRROLL_HOME="$W/home"
# The first run writes the settings file and the default profiles, and warms the cache.
"$DR" tree > /dev/null 2>&1 || { echo "automode failed"; exit 1; }
find tree/ -type f > /dev/null

# Wall-clock seconds, CPU seconds (user + system) and peak KB of one command.
timed() { /usr/bin/time -f '%e %U %S %M' -o "$W/t" "$@" || return 1; awk '{print $1, $2 + $3, $4}' "$W/t"; }
# The same fields on both peers: name, folder, size, modified, access and birth times, owner.
F='%f\037%h\037%s\037%TY-%Tm-%Td %TH:%TM\037%AY-%Am-%Ad %AH:%AM\037%BY-%Bm-%Bd %BH:%BM\037%u\n'
FIND_CMD="find tree/ -type f -printf '$F' > find.out"
BFS_CMD="bfs tree/ -type f -printf '$F' > bfs.out"

# Only the cold runs start from dropped caches.
drop() { [ "$mode" = cold ] && sync && echo 3 > /proc/sys/vm/drop_caches; }
: > times.txt
for mode in warm cold; do
  [ "$mode" = cold ] && [ -z "$cold" ] && break
  [ "$mode" = cold ] && m=c || m=""
  i=0
  while [ $i -lt "$ROUNDS" ]; do
    drop; t=$(timed sh -c "$FIND_CMD") || { echo "find failed"; exit 1; }; echo "find$m $t" >> times.txt
    drop; t=$(timed sh -c "$BFS_CMD") || { echo "bfs failed"; exit 1; }; echo "bfs$m $t" >> times.txt
    drop; t=$(timed "$DR" tree 2> /dev/null) || { echo "automode failed"; exit 1; }; echo "dr$m $t" >> times.txt
    i=$((i + 1))
  done
done
[ "$(wc -l < find.out)" -eq "$FILES" ] || { echo "find printed $(wc -l < find.out) lines"; exit 1; }
[ "$(wc -l < bfs.out)" -eq "$FILES" ] || { echo "bfs printed $(wc -l < bfs.out) lines"; exit 1; }
rows=$(($(wc -l < home/tree.DR) - 1))
echo "tree           $FILES files in $FOLDERS folders; saved list $rows records, $(du -m home/tree.DR | cut -f1) MB"
echo "machine        $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v r="$ROUNDS" -v rows="$rows" -v cold="$cold" '
  { if (!($1 in w) || $2 < w[$1]) w[$1] = $2; if (!($1 in c) || $3 < c[$1]) c[$1] = $3
    if ($1 == "dr" && $4 > mem) mem = $4 }
  function line(name, k, note) { printf "%-14s %7.3f s wall  %7.3f s CPU   %s\n", name, w[k], c[k], note }
  function ratio(what, a, b, goal) {
    printf "%-14s %7.2f wall    %7.2f CPU     (goal: at most %.2f) %s\n", what, w[a] / w[b],
           (c[b] > 0 ? c[a] / c[b] : 0), goal, (w[a] <= goal * w[b] ? "met" : "NOT MET")
  }
  END {
    printf "warm (best of %d)\n", r
    line("GNU find", "find", "")
    line("bfs", "bfs", "")
    line("automode", "dr", "(scan, extra information, saved list)")
    ratio("ratio to bfs", "dr", "bfs", 0.7)
    if (cold) {
      printf "cold (caches dropped before each run, best of %d)\n", r
      line("GNU find", "findc", ""); line("bfs", "bfsc", ""); line("automode", "drc", "")
      ratio("ratio to bfs", "drc", "bfsc", 0.8)
    } else {
      print "cold           not possible here: /proc/sys/vm/drop_caches is not writable"
    }
    printf "memory         %d KB peak, %.0f bytes per record (goal: at most 200) %s\n", mem, mem * 1024 / rows,
           (mem * 1024 / rows <= 200 ? "met" : "NOT MET")
  }' times.txt
