#!/usr/bin/env bash
# The main job: builds the Windows binaries, registers "Twinloom.dll" and two virtual cameras in a Wine
# prefix of its own, configures the cameras as the left and right device, captures a few seconds of the
# combined stream through Wine's capture graph builder, and turns the raw frames into a video file and a
# picture of one frame with the host's ffmpeg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

seconds=${TW_CAPTURE_SECONDS:-4}
out=$root/build/run
mkdir -p "$out"

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
source scripts/wine-env.sh
wine_env_start "$root/build/wineprefix-run"
cmake --build build/win -j"$(nproc)" --target Tw TwTestDevices list_devices capture_stereo

bin=$root/build/win/bin
echo "== registering $bin/Twinloom.dll and the virtual cameras"
wine regsvr32 /s "$(winepath -w "$bin/Twinloom.dll")"
wine regsvr32 /s "$(winepath -w "$bin/TwTestDevices.dll")"
echo "== video input devices"
wine "$bin/list_devices.exe" | tr -d '\r'

echo "== configuring Virtual Camera A (left) and Virtual Camera B (right), 640x480 YUY2, side by side"
key='HKCU\Software\Corvane\Twinloom'
cameras='@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}'
wine reg add "$key" /v Device1 /t REG_SZ /d "$cameras\\TwVirtualCamA" /f >/dev/null
wine reg add "$key" /v Device2 /t REG_SZ /d "$cameras\\TwVirtualCamB" /f >/dev/null
wine reg add "$key" /v Width /t REG_DWORD /d 640 /f >/dev/null
wine reg add "$key" /v Height /t REG_DWORD /d 480 /f >/dev/null
wine reg add "$key" /v Colorspace /t REG_DWORD /d 1 /f >/dev/null
wine reg add "$key" /v Layout /t REG_SZ /d SideBySideLF /f >/dev/null

echo "== capturing $seconds s from \"Twinloom\""
raw=$out/stereo.raw
# Through a file: Wine services that the capture starts would hold a pipe open.
wine "$bin/capture_stereo.exe" "$seconds" "$(winepath -w "$raw")" </dev/null >"$out/capture.txt"
format=$(tr -d '\r' <"$out/capture.txt")
echo "$format"
# "key=value" words: width height pix_fmt bottom_up fps frames
for word in $format; do
  key=${word%%=*} value=${word#*=}
  case $key in
    width|height|pix_fmt|bottom_up|fps|frames) printf -v "$key" '%s' "$value" ;;
  esac
done

flip=()
if [ "$bottom_up" = 1 ]; then flip=(-vf vflip); fi
video=$out/stereo.mp4
picture=$out/stereo-frame.png
ffmpeg -loglevel error -y -f rawvideo -pix_fmt "$pix_fmt" -s "${width}x${height}" -r "$fps" -i "$raw" \
  "${flip[@]}" -c:v mpeg4 -q:v 2 -pix_fmt yuv420p "$video"
ffmpeg -loglevel error -y -f rawvideo -pix_fmt "$pix_fmt" -s "${width}x${height}" -r "$fps" -i "$raw" \
  -vf "select=eq(n\,$((frames / 2)))${flip:+,vflip}" -frames:v 1 "$picture"
echo "== $frames frames of ${width}x${height} at $fps frames a second"
echo "raw frames: $raw"
echo "video:      $video"
echo "one frame:  $picture"
