#!/bin/sh
# The main window offscreen prints a list of 1,000,000 rows to a PDF: the whole
# printout with the longest time without the window's events, then Halt part-way.
# Usage: bench_print.sh <build folder> [rows]
B=${1:-build}
P="$B/bench/bench_print"
[ -x "$P" ] || { echo "bench_print not built (it needs the Qt windows)"; exit 0; }
# BENCH_DIR names a folder for the printout (default /tmp).
QT_QPA_PLATFORM=offscreen "$P" "${2:-1000000}"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
