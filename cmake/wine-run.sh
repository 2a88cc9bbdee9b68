#!/bin/sh
# Runs a Windows test program under Wine in the prefix the test run made.
#
# The program's output goes through a file: Wine services that the program starts (the desktop, a
# surrogate host) live on after it and would hold a pipe open, and ctest would wait for them.
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG="${WINEDEBUG:--all}"
out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 1

run() {
  wine "$@" >"$out" 2>&1 </dev/null
  rc=$?
}

run "$@"
# Under load the Wine loader itself now and then dies of SIGSEGV while the process winds down, after
# every test has passed (a Windows-side fault prints a backtrace instead). Such a run is repeated once.
if [ "$rc" -eq 139 ] && grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "wine-run: the Wine loader crashed after the tests passed; running again"
  run "$@"
fi
cat "$out"
# A crash on a streaming thread can end wine with code 0; its backtrace says so.
if [ "$rc" -eq 0 ] && grep -q -e 'Unhandled exception' -e 'Unhandled page fault' "$out"; then rc=99; fi
rm -f "$out"
exit "$rc"
