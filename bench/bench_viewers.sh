#!/bin/sh
# The viewer panes offscreen: a 1 GiB text, an 8 MB text, 50-megapixel JPEG and
# PNG pictures. The files are made once in <build>/bench-viewers.
# Usage: bench_viewers.sh <build folder> [text MiB]
B=${1:-build}
P="$B/bench/bench_viewers"
[ -x "$P" ] || { echo "bench_viewers not built (it needs the Qt windows)"; exit 0; }
QT_QPA_PLATFORM=offscreen "$P" "$B/bench-viewers" "${2:-1024}"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
