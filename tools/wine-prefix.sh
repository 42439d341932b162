#!/bin/bash
# Creates (setup) or shuts down (cleanup) the test run's own Wine prefix.
# One persistent wineserver serves the whole run, so its start-up is paid once.
# The same script serves bookworm's Wine 8 and, in the trixie root, Wine 10.
set -euo pipefail
# Address-space randomisation off for Wine and all it starts (see the file).
source "$(dirname "$0")/no-aslr.sh"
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
    # Wine makes the prefix folder itself: Wine 10 takes a folder that is
    # already there, even empty, for a made prefix and leaves out the
    # 32-bit system folder (syswow64) that the WoW64 mode needs.
    mkdir -p "$(dirname "$prefix")"
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
    # The server that made the prefix ends once it is idle; the persistent
    # one can only start after that, in the folder that is there now.
    /usr/lib/wine/wineserver -w
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
    # Without a window manager, Wine's X11 driver waits for one on every
    # window it unmaps; unmanaged windows close at once. A program that
    # crashes ends at once with its fault as exit status: no debugger is
    # started (an empty AeDebug "Debugger", for 64-bit and 32-bit programs)
    # and no crash dialog waits for a click, so a crash is one failed test,
    # not a held process.
    settings=$prefix/korvane-test-settings.reg
    cat > "$settings" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="0"

[HKEY_LOCAL_MACHINE\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""
"Auto"="0"
REG
    /usr/lib/wine/wine64 regedit /S "Z:${settings//\//\\}" >/dev/null 2>&1
    /usr/lib/wine/wine64 reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger 2>/dev/null |
      tr -d '\r' | grep -q 'Debugger *REG_SZ *$' || { echo "$0: could not turn Wine's debugger off in $prefix" >&2; exit 1; }
    ;;
  cleanup)
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: $0 setup|cleanup PREFIX" >&2; exit 2 ;;
esac
