#!/bin/sh
# Run before each Windows test program is linked: test discovery runs the program under Wine right
# after the link, and without the Wine environment it would fail deep inside CMake's test module.
if [ -n "${WINEPREFIX:-}" ] && [ -f "$WINEPREFIX/system.reg" ]; then exit 0; fi
cat >&2 <<'TEXT'
The Windows build lists the tests of each test program by running it under Wine, and this shell has
no Wine environment: run scripts/test.sh, or first set it up in this shell with
    source scripts/wine-env.sh; TW_OWN_XVFB=1 wine_env_start "$PWD/build/wineprefix-test"
and build again. (The library and the tools alone build without it: --target Tw, for example.)
TEXT
exit 1
