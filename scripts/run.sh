#!/usr/bin/env bash
# The main job: builds the Windows binaries, registers "Twinloom.dll" in a Wine prefix of its own and
# shows the video capture devices DirectShow now lists, "Twinloom" among them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
source scripts/wine-env.sh
wine_env_start "$root/build/wineprefix-run"
cmake --build build/win -j"$(nproc)" --target Tw list_devices

bin=$root/build/win/bin
echo "== registering $bin/Twinloom.dll"
wine regsvr32 /s "$(winepath -w "$bin/Twinloom.dll")"
echo "== video input devices"
wine "$bin/list_devices.exe" | tr -d '\r'
