#!/bin/sh
# Runs a Windows test program under Wine in the prefix the test run made.
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
