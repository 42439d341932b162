#!/bin/bash
# Creates (setup) or shuts down (cleanup) the test run's own Wine prefix.
# One persistent wineserver serves the whole run, so its start-up is paid once.
set -euo pipefail
action=$1
prefix=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case $action in
  setup)
    # Wine's desktop starts with the prefix and keeps the display it found:
    # without one, no window (so no message box) can be shown in the prefix.
    if [[ -z ${DISPLAY:-} ]]; then
      echo "$0: no X display; run under xvfb-run" >&2
      exit 1
    fi
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    mkdir -p "$prefix"
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    # Without a window manager, Wine's X11 driver waits for one on every
    # window it unmaps; unmanaged windows close at once.
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    ;;
  cleanup)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 setup|cleanup PREFIX" >&2; exit 2 ;;
esac
