#!/bin/sh
# Installs the Debian packages a make target needs; does nothing when all are there.
#   sh scripts/deps.sh [run] [test] [bench] [fuzz] [all]   (default: all)
#   sh scripts/deps.sh --print SET...                       lists them, installs nothing
set -e
# The two programs: compiler, build tools, Qt, and the desktop opener that
# Help, "Launch" and every "open" hand documents to.
RUN="cmake ninja-build g++ make pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev xdg-utils
qt6-image-formats-plugins libqt6svg6 qt6-pdf-dev"
# locales: localedef makes the comma-decimal locale a test needs.
TEST="$RUN libgtest-dev libgmock-dev xvfb xauth locales"
# Checks of the installed tree and of the Debian package (install test, make package).
TEST="$TEST desktop-file-utils appstream lintian dpkg-dev gzip"
# A printed list read back from its PDF in the window tests.
TEST="$TEST poppler-utils"
# The document view converts office documents with LibreOffice when it is
# installed; the tests convert documents for real.
TEST="$TEST libreoffice-writer-nogui libreoffice-calc-nogui"
# /usr/bin/time (package time) measures the peers in bench/*.sh. Peers beside
# the benchmarks: bfs beside GNU find (automode), ripgrep beside grep (client
# search), plocate beside the index.
BENCH="$RUN libbenchmark-dev time hyperfine bfs ripgrep plocate"
FUZZ="cmake ninja-build make g++ clang libclang-rt-14-dev"

print=""
[ "$1" = "--print" ] && { print=1; shift; }
[ $# -eq 0 ] && set -- all
PKGS=""
for s in "$@"; do
  case "$s" in
    run) PKGS="$PKGS $RUN" ;;
    test) PKGS="$PKGS $TEST" ;;
    bench) PKGS="$PKGS $BENCH" ;;
    fuzz) PKGS="$PKGS $FUZZ" ;;
    all) PKGS="$PKGS $TEST $BENCH $FUZZ" ;;
    *) echo "deps.sh: unknown set '$s' (run, test, bench, fuzz, all)" >&2; exit 2 ;;
  esac
done
# Each package once, in the order first named.
PKGS=$(printf '%s\n' $PKGS | awk '!seen[$0]++' | tr '\n' ' ')
if [ -n "$print" ]; then
  echo $PKGS
  exit 0
fi

missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
