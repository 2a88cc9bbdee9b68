#!/bin/sh
# A PulseAudio server with a null sink that plays in real time, on a socket of its own, for the audio
# tests: "start DIR" starts it and waits for its socket, "stop DIR" ends it.
set -eu
dir=$2
case "$1" in
start)
  mkdir -p "$dir"
  rm -f "$dir/native"
  HOME="$dir" XDG_RUNTIME_DIR="$dir" pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit \
    --use-pid-file=no --disable-shm=yes \
    --load="module-null-sink sink_name=null rate=48000" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" >"$dir/log" 2>&1 </dev/null &
  echo $! >"$dir/pid"
  for _ in $(seq 100); do [ -S "$dir/native" ] && exit 0; sleep 0.1; done
  echo "no PulseAudio socket" >&2
  exit 1
  ;;
stop)
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -f "$dir/pid"
  ;;
esac
