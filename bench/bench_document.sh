#!/bin/sh
# The document view offscreen: a 50-page PDF and an office document.
# Usage: bench_document.sh <build folder>
B=${1:-build}
P="$B/bench/bench_document"
[ -x "$P" ] || { echo "bench_document not built (it needs the Qt windows)"; exit 0; }
QT_QPA_PLATFORM=offscreen "$P"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
