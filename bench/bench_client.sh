#!/bin/sh
# The client's search and summary on a saved list of 5,000,000 records of
# 150-180 bytes (folders several levels deep), beside grep and ripgrep on
# the same file in the same run.  Usage: bench_client.sh <build folder>
# DR_BENCH_DATA names a folder that keeps the list between runs (else a
# temporary one); DR_BENCH_RECORDS another number of records.
B=${1:-build}
B=$(cd "$B" && pwd)
G="$B/bench/bench_client_gen"
S="$B/bench/bench_client_search"
C="$B/dr-client"
for p in "$G" "$S" "$C"; do
  [ -x "$p" ] || { echo "missing $p (build dr-client, bench_client_gen and bench_client_search)"; exit 1; }
done
for p in rg hyperfine; do
  command -v $p > /dev/null || { echo "missing $p (sh scripts/deps.sh bench)"; exit 1; }
done
N=${DR_BENCH_RECORDS:-5000000}
if [ -n "$DR_BENCH_DATA" ]; then
  T=$DR_BENCH_DATA
  mkdir -p "$T"
else
  T=$(mktemp -d)
  trap 'rm -rf "$T"' EXIT
fi
L="$T/Bench.DR"
ABSENT=kangaroo
W1=report W2=2019 W3=alice
COMMON=doc
WIDE=ОТЧЁТ # the list has it in small letters
# The first 5,000 records exist on disk, so the limited search has files to show.
if [ ! -f "$L" ] || [ "$(cat "$T/records" 2>/dev/null)" != "$N" ]; then
  rm -rf "$T/files"
  "$G" "$L" "$N" 5000 || exit 1
  echo "$N" > "$T/records"
fi
echo "list file      $(du -m "$L" | cut -f1) MB, $(wc -l < "$L") lines, $(awk '{n += length($0)} END {printf "%.0f", n / NR}' "$L") bytes a line"
echo "processor      $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2), $(nproc) cores"
cat "$L" > /dev/null
# The client runs in the list's folder, as an installed one in its own.
export DIRROLL_HOME="$T"
Q() { printf "'%s'" "$1"; }
CL="$C --list $(Q "$L")"

# Side by side in one hyperfine run each: wall time and processor time.
hf() {
  hyperfine -N -i -w 2 -r ${RUNS:-10} --style basic "$@" 2>&1 | grep -E "^Benchmark|Time|Range|times faster|ran$"
}
echo "--- a word found nowhere"
hf "$CL --search $ABSENT --limit 0" "rg -F -i -c $ABSENT $(Q "$L")" "grep -F -i -c $ABSENT $(Q "$L")"
echo "--- three words that must all occur"
hyperfine -i -w 2 -r ${RUNS:-10} --style basic \
  "$CL --search '$W1 $W2 $W3' --limit 0" \
  "rg -F -i $W1 $(Q "$L") | rg -F -i $W2 | rg -F -i $W3" \
  "grep -F -i $W1 $(Q "$L") | grep -F -i $W2 | grep -F -i $W3" 2>&1 |
  grep -E "^Benchmark|Time|Range|times faster|ran$"
echo "--- a common word, limit 100: the whole command, start-up included"
hf "$CL --search $COMMON --limit 100" "$C --version"
echo "--- a common word, no limit: first line out, peak memory"
for i in 1 2 3; do
  sh -c "s=\$(date +%s%N); $CL --search $COMMON --limit 0 | { read -r l; echo \$(( (\$(date +%s%N) - s) / 1000 )); cat > /dev/null; }"
done | sort -n | head -1 | awk '{printf "first result after %.1f ms (best of 3)\n", $1 / 1000}'
/usr/bin/time -f "%e s, peak memory %M kB, %U s user %S s system" sh -c "$CL --search $COMMON --limit 0 | wc -l" 2>&1 |
  tr '\n' ' '
echo "results"
echo "--- the engine alone (best of five)"
"$S" "$L" "$ABSENT" "$W1 $W2 $W3" "$COMMON" "$WIDE" || exit 1
printf "%-46s %s lines\n" "LC_ALL=C.UTF-8 rg -F -i -c $WIDE" "$(LC_ALL=C.UTF-8 rg -F -i -c $WIDE "$L")"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
