#!/bin/sh
# Exports of a 1,000,000-row list (file names, folders, details) beside the
# same bytes written with a plain buffered writer.  Usage: bench_exports.sh <build folder>
B=${1:-build}
P="$B/bench/bench_exports"
[ -x "$P" ] || { echo "missing $P (build the bench_exports target)"; exit 1; }
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
"$P" "$T" 1000000 || exit 1
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
