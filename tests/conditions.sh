#!/bin/sh
# Runs one test executable in the conditions a new user or machine brings:
# a temporary folder whose name holds blanks, letters beyond ASCII and words
# the tests search for, the root folder as working folder, every test twice in
# a random order and, with the time shift library, the clock and every file
# time a year ahead.
#   conditions.sh TEST_EXECUTABLE [TIME_SHIFT_LIBRARY]
set -eu
exe=$1
shift_lib=${2:-}
base=$(mktemp -d "${TMPDIR:-/tmp}/conditions.XXXXXX")
trap 'rm -rf "$base"' EXIT
tmp="$base/doc report ü"
mkdir "$tmp"
# Open to all, as /tmp is: tests reach their folders as other users too.
chmod 0755 "$base"
chmod 1777 "$tmp"
if [ -n "$shift_lib" ]; then
  LD_PRELOAD="$shift_lib"
  DR_TIME_SHIFT=31536000
  export LD_PRELOAD DR_TIME_SHIFT
fi
cd /
# Real LibreOffice conversions run once in the ordinary pass: they take
# seconds each and are another program's business under a moved clock.
TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen TZ=UTC "$exe" --gtest_shuffle --gtest_repeat=2 --gtest_brief=1 \
  --gtest_filter='-*LibreOffice*'

