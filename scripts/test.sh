#!/usr/bin/env bash
# Builds everything and runs all tests: the portable code natively (AddressSanitizer and
# UndefinedBehaviorSanitizer), then the Windows binaries under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh
jobs=$(nproc)

echo "== native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs"
ctest --test-dir build/native -j"$jobs" --output-on-failure

echo "== Windows build and tests under Wine"
source scripts/wine-env.sh
TW_OWN_XVFB=1 wine_env_start "$root/build/wineprefix-test"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs"
# A failing test is run once more (its first failure stays in the log above): the Wine tests share
# one wineserver, and a fully loaded machine changes their timings. Which tests needed the second
# run is said at the end, so that a race shows instead of hiding behind the repeat.
log=build/win/ctest-output.log
rc=0
ctest --test-dir build/win -j"$jobs" --output-on-failure --timeout 600 --repeat until-pass:2 | tee "$log" || rc=$?
bash scripts/second-runs.sh "$log"
exit "$rc"
