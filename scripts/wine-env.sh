# Sourced by the run and test scripts: an X display, a 32-bit Wine prefix of the project's own and a
# warmed persistent wineserver. Call wine_env_start PREFIX_DIR; the exit trap ends what it started.

wine_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "${TW_XVFB_PID:-}" ]; then kill "$TW_XVFB_PID" >/dev/null 2>&1 || true; fi
}

# A free display number: no lock file and no socket.
_free_display() {
  local n
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then echo "$n"; return; fi
  done
  return 1
}

wine_env_start() {
  local prefix=$1
  export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap wine_env_stop EXIT

  # Every wine process of the session needs the same DISPLAY: the first one fixes the desktop.
  if [ -z "${DISPLAY:-}" ] || [ -n "${TW_OWN_XVFB:-}" ]; then
    local n; n=$(_free_display)
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    TW_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    env -u DISPLAY wineboot -i >/dev/null 2>&1 </dev/null
    # A crash prints a backtrace and exits instead of opening a dialog that waits forever.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    # Without a window manager, hiding a managed top-level window waits 2 s.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
  fi
  # Persistent and warmed up, its output away from any pipe, or every test pays seconds.
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null
}
