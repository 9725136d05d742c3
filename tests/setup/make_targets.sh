#!/bin/sh
# make run installs and builds only what the two programs need; test, bench
# and fuzz add their own packages; the opener comes with the programs.
# Usage: make_targets.sh <source folder>
S=${1:?source folder}
fail=0
bad() { echo "FAIL: $*"; fail=1; }
has() { case " $1 " in *" $2 "*) return 0 ;; esac; return 1; }

run=$(sh "$S/scripts/deps.sh" --print run) || bad "deps.sh --print run"
for p in cmake ninja-build g++ qt6-base-dev xdg-utils; do has "$run" "$p" || bad "run lacks $p"; done
for p in clang hyperfine libbenchmark-dev libgtest-dev libgmock-dev xvfb; do
  has "$run" "$p" && bad "run installs $p"
done
sets="test:libgtest-dev test:xdg-utils bench:libbenchmark-dev bench:time fuzz:clang fuzz:libclang-rt-14-dev"
for sp in $sets; do
  s=${sp%%:*} p=${sp#*:}
  has "$(sh "$S/scripts/deps.sh" --print "$s")" "$p" || bad "$s lacks $p"
done
all=$(sh "$S/scripts/deps.sh" --print all)
for p in xdg-utils libgtest-dev libbenchmark-dev clang; do has "$all" "$p" || bad "all lacks $p"; done
sh "$S/scripts/deps.sh" --print nonsense 2>/dev/null && bad "an unknown set is accepted"

# What the targets would do (make -n runs nothing but the nested make).
dry() { make -s -C "$S" -n "$1" BUILD=/nonexistent/build JOBS=1 2>&1; }
out=$(dry run)
echo "$out" | grep -q "deps.sh run\$" || bad "make run does not install the run set: $out"
echo "$out" | grep -q "deps.sh \(all\|test\|bench\|fuzz\)" && bad "make run installs more than the run set"
builds=$(echo "$out" | grep "cmake --build")
[ -n "$builds" ] || bad "make run builds nothing"
echo "$builds" | grep -v -- "--target dirroll dr-client\$" | grep -q . && bad "make run builds more: $builds"
echo "$out" | grep -q ctest && bad "make run runs the tests"
out=$(dry test)
echo "$out" | grep -q "deps.sh test\$" || bad "make test does not install the test set"
echo "$out" | grep -q "^ctest" || bad "make test runs no tests"
out=$(dry bench)
echo "$out" | grep -q "deps.sh bench\$" || bad "make bench does not install the bench set"
echo "$out" | grep -q -- "--target dirroll dr-client benches" || bad "make bench does not build its programs"
out=$(dry fuzz)
echo "$out" | grep -q "deps.sh fuzz\$" || bad "make fuzz does not install the fuzz set"

# A machine without GoogleTest and the benchmark library still configures the programs.
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
if cmake -S "$S" -B "$T" -G Ninja -DDR_BUILD_UI=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON > "$T/log" 2>&1; then
  targets=$(ninja -C "$T" -t targets all 2>/dev/null)
  echo "$targets" | grep -q "^dirroll:" || bad "no dirroll target without GoogleTest"
  echo "$targets" | grep -q "^dr-client:" || bad "no dr-client target without GoogleTest"
  echo "$targets" | grep -q "^tests/test_client:" && bad "tests configured without GoogleTest"
  echo "$targets" | grep -q "bench_format:" && bad "bench_format configured without the benchmark library"
else
  bad "configure without GoogleTest failed: $(tail -5 "$T/log")"
fi
[ $fail -eq 0 ] && echo "ok"
exit $fail
