#!/bin/sh
# Runs a Windows test program under Wine in the prefix the test run made.
#
# The program's output goes through a file: Wine services that the program starts (the desktop, a
# surrogate host) live on after it and would hold a pipe open, and ctest would wait for them.
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG="${WINEDEBUG:--all}"
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
# A crash on a streaming thread can end wine with code 0; its backtrace says so.
if [ "$rc" -eq 0 ] && grep -q -e 'Unhandled exception' -e 'Unhandled page fault' "$out"; then rc=99; fi
rm -f "$out"
exit "$rc"
