#!/bin/sh
# The strings view on a 500 MB file, beside binutils' strings on the same
# kind of file.  Usage: bench_strings.sh <build folder>
B=${1:-build}
P="$B/bench/bench_strings"
[ -x "$P" ] || { echo "bench_strings not built"; exit 0; }
"$P" 500
if command -v strings >/dev/null; then
  T=$(mktemp -d)
  head -c 524288000 /dev/urandom > "$T/r.bin" 2>/dev/null
  /usr/bin/time -f "binutils strings -n 4 on 500 MB of random bytes: %e s, %M KB" strings -n 4 "$T/r.bin" > /dev/null
  "$P" 500 "$T/r.bin"
  rm -rf "$T"
fi
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
