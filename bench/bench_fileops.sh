#!/bin/sh
# Tags over 1,000,000 rows; copying and deleting (with the kept copy)
# 10,000 files of 16 KiB beside cp -p and cp + rm in the same run. The copy
# command ends with one sync of the file system, so cp -p + sync -f is shown too.
# Usage: bench_fileops.sh <build folder> [files]
B=${1:-build}
N=${2:-10000}
P="$B/bench/bench_fileops"
[ -x "$P" ] || { echo "missing $P (build the bench_fileops target)"; exit 1; }
"$P" tags 1000000 || exit 1
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
"$P" gen "$T/src" "$N" 16 || exit 1
hyperfine --style basic --runs 5 --prepare "rm -rf $T/dest && mkdir $T/dest && sync" \
  -n "cp -p" "cp -p $T/src/* $T/dest/" \
  -n "cp -p + sync -f" "cp -p $T/src/* $T/dest/ && sync -f $T/dest" \
  -n "copy tagged" "$P copy $T/src $T/dest"
hyperfine --style basic --runs 5 \
  --prepare "rm -rf $T/del $T/prog && mkdir -p $T/del $T/prog && cp -p -r $T/src $T/work && rm -rf $T/work2 && mv $T/work $T/work2 && sync" \
  -n "cp + rm" "cp $T/work2/* $T/del/ && rm $T/work2/*" \
  -n "delete tagged" "$P delete $T/work2 $T/prog"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
