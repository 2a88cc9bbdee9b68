#!/usr/bin/env bash
# The main job: builds the Windows binaries, installs the program folder (Twinloom.exe, Twinloom.dll, the
# install object, Readme.txt) in a Wine prefix of its own with two virtual cameras, and starts Twinloom.exe.
# With a display the user works with it. Without one it runs on a private X display and is driven as a
# first-time user would (wizard, install, preview, a recording), leaving a screenshot and the AVI file.
# Then, as before, a few seconds of the combined stream are captured through Wine's capture graph
# builder and turned into a video file and a picture of one frame with the host's ffmpeg.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/setup.sh

seconds=${TW_CAPTURE_SECONDS:-4}
out=$root/build/run
mkdir -p "$out"

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
# A display of the user's own shows the program; without one it runs on a private X display.
user_display=${DISPLAY:-}
source scripts/wine-env.sh
wine_env_start "$root/build/wineprefix-run"
cmake --build build/win -j"$(nproc)" --target Tw TwTestDevices TwTestRecording TwinloomElevated Twinloom drive_twinloom \
  list_devices capture_stereo

bin=$root/build/win/bin
key='HKCU\Software\Corvane\Twinloom'

echo "== the program folder C:\Twinloom"
program=$WINEPREFIX/drive_c/Twinloom
mkdir -p "$program"
cp "$bin/Twinloom.exe" "$bin/Twinloom.dll" "$bin/TwinloomElevated.dll" "$bin/Readme.txt" "$program/"
# A first start: the device not installed, nothing configured.
wine regsvr32 /u /s 'C:\Twinloom\Twinloom.dll' || true
wine regsvr32 /u /s "$(winepath -w "$bin/Twinloom.dll")" || true
wine reg delete "$key" /f >/dev/null 2>&1 || true
wine regsvr32 /s 'C:\Twinloom\TwinloomElevated.dll'
wine regsvr32 /s "$(winepath -w "$bin/TwTestDevices.dll")"
# Wine 8's AVI Mux loses its input allocators when its output connects and then crashes; the recording
# fixture of the tests wraps it (and the File Writer) so that recordings work in this prefix too.
wine regsvr32 /s "$(winepath -w "$bin/TwTestRecording.dll")"
# Wine draws the default video renderer's picture (Direct3D on OpenGL) in a child window off the
# screen; without Direct3D for Twinloom.exe an RGB preview goes to the GDI video renderer, whose picture
# shows on a private display and in its screenshot. A display of the user's own keeps Direct3D.
d3d='HKCU\Software\Wine\AppDefaults\Twinloom.exe\Direct3D'
wine reg delete "$d3d" /v renderer /f >/dev/null 2>&1 || true
if [ -n "$user_display" ] && [ -z "${TW_OWN_XVFB:-}" ]; then
  echo "== starting Twinloom.exe on $DISPLAY (the virtual cameras are the two devices)"
  wine 'C:\Twinloom\Twinloom.exe' </dev/null >"$out/twinloom.txt" 2>&1
else
  echo "== driving Twinloom.exe on a private display"
  avi=$out/recording.avi
  shot=$out/main-window.png
  rm -f "$avi" "$shot"
  wine reg add "$d3d" /v renderer /t REG_SZ /d no3d /f >/dev/null
  if wine "$bin/drive_twinloom.exe" 'C:\Twinloom' "$(winepath -w "$avi")" "$(winepath -w "$shot")" \
      "${TW_RECORD_SECONDS:-3}" </dev/null >"$out/drive.txt" 2>&1; then
    tr -d '\r' <"$out/drive.txt" | grep -v '^[0-9a-f]*:\(fixme\|err\|warn\)' || true
    echo "main window: $shot"
    echo "recording:   $avi"
  else
    tr -d '\r' <"$out/drive.txt" | grep -v '^[0-9a-f]*:\(fixme\|err\|warn\)' || true
    echo "== the program could not be driven to the end (see above); the capture below still runs"
  fi
fi
wine reg delete "$d3d" /v renderer /f >/dev/null 2>&1 || true
wine regsvr32 /u /s 'C:\Twinloom\Twinloom.dll' || true
echo "== registering $bin/Twinloom.dll and the virtual cameras"
wine regsvr32 /s "$(winepath -w "$bin/Twinloom.dll")"
wine regsvr32 /s "$(winepath -w "$bin/TwTestDevices.dll")"
echo "== video input devices"
wine "$bin/list_devices.exe" | tr -d '\r'

echo "== configuring Virtual Camera A (left) and Virtual Camera B (right), 640x480 YUY2, side by side"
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
