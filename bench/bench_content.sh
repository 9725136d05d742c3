#!/bin/sh
# The search in files (both readers) over a generated corpus, beside
# `LC_ALL=C grep -r -F -i -l` over the same files in the same hyperfine run;
# then the peak memory, and Halt inside a 10 GB sparse file.
# Usage: bench_content.sh <build folder>
# CONTENT_MB and CONTENT_FILES size the corpus: 256 MB in 500 files by
# default, CONTENT_MB=2048 CONTENT_FILES=4000 for the figures of the goals.
B=${1:-build}
G="$B/bench/bench_content_gen"
S="$B/bench/bench_content_search"
for p in "$G" "$S"; do
  [ -x "$p" ] || { echo "missing $p (build the bench_content_gen and bench_content_search targets)"; exit 1; }
done
command -v hyperfine > /dev/null || { echo "hyperfine is missing (make deps)"; exit 1; }
MB=${CONTENT_MB:-256}
N=${CONTENT_FILES:-500}
TEXT="invoice 2026"
# Kept in the build folder between runs; the stamp beside it holds how many files hold the text.
C="$B/bench/content-corpus-$MB-$N"
if [ ! -s "$C.expected" ]; then
  rm -rf "$C"
  "$G" "$C" "$MB" "$N" "$TEXT" > "$C.expected.new" && mv "$C.expected.new" "$C.expected" || exit 1
fi
echo "corpus         $(du -sm "$C" | cut -f1) MB in $(ls "$C" | wc -l) files, $(cat "$C.expected") hold '$TEXT'"
cat "$C"/* > /dev/null # warm page cache

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
GREP="LC_ALL=C grep -r -F -i -l '$TEXT' '$C'"
found_grep=$(sh -c "$GREP" | wc -l)
found_bytes=$("$S" bytes "$TEXT" "$C" 2> /dev/null)
found_lines=$("$S" lines "$TEXT" "$C" 2> /dev/null)
echo "files found    grep $found_grep, byte reader $found_bytes, line reader $found_lines"
[ "$found_grep" = "$(cat "$C.expected")" ] && [ "$found_bytes" = "$found_grep" ] && [ "$found_lines" = "$found_grep" ] ||
  echo "MISMATCH in the files found"

hyperfine --style basic --warmup 1 --runs "${CONTENT_RUNS:-5}" --export-csv "$T/h.csv" \
  -n grep "$GREP" \
  -n bytes "'$S' bytes '$TEXT' '$C'" \
  -n lines "'$S' lines '$TEXT' '$C'" > /dev/null || exit 1
# command,mean,stddev,median,user,system,min,max: processor seconds are user + system.
awk -F, 'NR > 1 { cpu[$1] = $5 + $6; wall[$1] = $2 }
  END {
    printf "%-30s %9s %9s %8s\n", "", "wall", "cpu", "cpu/grep"
    n["grep"] = "grep -r -F -i -l"; n["bytes"] = "byte reader (all files)"; n["lines"] = "line reader (non binary)"
    split("grep bytes lines", k, " ")
    for (i = 1; i <= 3; i++)
      printf "%-30s %7.3f s %7.3f s %8.2f\n", n[k[i]], wall[k[i]], cpu[k[i]], cpu[k[i]] / cpu["grep"]
  }' "$T/h.csv"

/usr/bin/time -o "$T/mem" -f %M "$S" bytes "$TEXT" "$C" > /dev/null 2>&1
echo "peak memory    $(cat "$T/mem") KB (whole process)"
SP="$B/bench/content-sparse-10g.dat"
[ -f "$SP" ] || truncate -s 10G "$SP" || exit 1
echo "halt           $("$S" halt "$SP")"
echo "load average   $(cut -d' ' -f1-3 /proc/loadavg)"
