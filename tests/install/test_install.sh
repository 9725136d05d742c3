#!/bin/sh
# make install into a staging folder: the installed tree, the installed
# programs started with a fresh HOME (where their folder goes, and that both
# programs meet there), the desktop files and the metadata.
# Usage: test_install.sh BUILD_FOLDER
set -u
BUILD=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() { what=$1; shift; "$@" || fail "$what"; }

DESTDIR=$root cmake --install "$BUILD" --prefix /usr >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; exit 1; }
u=$root/usr

for f in bin/dirroll bin/dr-client \
         share/applications/org.dirroller.Dirroll.desktop share/applications/org.dirroller.DrClient.desktop \
         share/icons/hicolor/scalable/apps/org.dirroller.Dirroll.svg \
         share/icons/hicolor/scalable/apps/org.dirroller.DrClient.svg \
         share/metainfo/org.dirroller.Dirroll.metainfo.xml share/metainfo/org.dirroller.DrClient.metainfo.xml \
         share/dirroll/help-dirroll.html share/dirroll/help-dr-client.html \
         share/man/man1/dirroll.1.gz share/man/man1/dr-client.1.gz \
         share/doc/dirroller/copyright lib/systemd/system/dr-server@.service lib/systemd/system/dr-server@.timer; do
  check "installed: $f" test -f "$u/$f"
done
# The client's window is a module the installed program finds from bin.
[ -f "$BUILD/libdr_client_window.so" ] && check "installed: the client's window module" sh -c "ls '$u'/lib*/dirroller/modules/libdr_client_window.so >/dev/null 2>&1 || ls '$u'/lib/*/dirroller/modules/libdr_client_window.so >/dev/null 2>&1"
check "dr-server is a link to dirroll" test "$(readlink "$u/bin/dr-server")" = dirroll
check "dr-server's manual page is dirroll's" test "$(readlink "$u/share/man/man1/dr-server.1.gz")" = dirroll.1.gz
check "the timer runs the installed dr-server" grep -qx 'ExecStart=/usr/bin/dr-server' "$u/lib/systemd/system/dr-server@.service"
check "the manual page has the cron line" sh -c "gzip -dc '$u/share/man/man1/dirroll.1.gz' | grep -q 'DIRROLL_HOME=/srv/dirroll dr-server'"
# cron's PATH is /usr/bin:/bin; a /usr/local install needs its folder named.
check "the cron example names /usr/local/bin" sh -c "gzip -dc '$u/share/man/man1/dirroll.1.gz' | grep -qx 'PATH=/usr/local/bin:/usr/bin:/bin'"
for code in 0 1 2 3 4 5 6; do
  check "the manual page explains exit status $code" sh -c "gzip -dc '$u/share/man/man1/dirroll.1.gz' | grep -qx '.B $code'"
done
for page in dirroll dr-client; do
  warnings=$(gzip -dc "$u/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
  check "manual page $page renders without warnings: $warnings" test -z "$warnings"
done
check "desktop files are valid" desktop-file-validate "$u"/share/applications/*.desktop
check "metadata is valid" appstreamcli validate --no-net "$u"/share/metainfo/*.metainfo.xml >"$tmp/as.log" 2>&1 \
  || cat "$tmp/as.log"

# The installed programs with a fresh HOME: no DISPLAY, nothing of the caller's environment.
home=$tmp/home
mkdir -p "$home"
run() { env -i HOME="$home" PATH="$u/bin:/usr/bin:/bin" LANG=C.UTF-8 "$@"; }
data=$home/.local/share/dirroll
run "$u/bin/dirroll" "Dirroll Directory" >"$tmp/out" 2>&1
status=$?
check "automode succeeds (status $status): $(cat "$tmp/out")" test $status -eq 0
check "the program folder is made in the user's data folder" test -f "$data/dirroll.INI"
check "the list is written there" test -f "$data/Dirroll Directory.DR"
check "nothing is written beside the installed program" test ! -e "$u/bin/dirroll.INI"
run "$u/bin/dr-client" --lists >"$tmp/lists" 2>&1
check "the client finds the list in the same folder: $(cat "$tmp/lists")" grep -q "Dirroll Directory" "$tmp/lists"

run "$u/bin/dr-server" >"$tmp/out" 2>&1
status=$?
check "dr-server without a display and without dr-server.cfg ends with 5 (status $status)" test $status -eq 5
run DISPLAY=127.0.0.1:59000 "$u/bin/dr-server" >"$tmp/out" 2>&1
status=$?
check "a display that does not answer runs headless (status $status): $(cat "$tmp/out")" test $status -eq 5

run XDG_DATA_HOME="$tmp/xdg" "$u/bin/dr-client" --lists >/dev/null 2>&1
check "XDG_DATA_HOME is followed" test -d "$tmp/xdg/dirroll"
run DIRROLL_HOME="$tmp/srv/new/deeper" "$u/bin/dirroll" "Dirroll Directory" >/dev/null 2>&1
check "DIRROLL_HOME that does not exist yet is created" test -f "$tmp/srv/new/deeper/dirroll.INI"
touch "$tmp/blocker"
run DIRROLL_HOME="$tmp/blocker/dirroll" "$u/bin/dirroll" "Dirroll Directory" >"$tmp/out" 2>&1
status=$?
check "a program folder that cannot be made is an error (status $status)" test $status -eq 1
check "and says why: $(cat "$tmp/out")" grep -q "The program folder cannot be created" "$tmp/out"

# A portable copy (a writable folder, no installed layout) keeps its files beside itself.
mkdir -p "$tmp/portable"
cp "$u/bin/dirroll" "$tmp/portable/"
run "$tmp/portable/dirroll" "Dirroll Directory" >/dev/null 2>&1
check "a portable copy uses its own folder" test -f "$tmp/portable/dirroll.INI"

[ $failures -eq 0 ] && echo "install tree: all checks passed"
[ $failures -eq 0 ]
