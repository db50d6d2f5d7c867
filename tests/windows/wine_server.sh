#!/bin/sh
# The Wine side of the Windows tests, run by CTest as a fixture with
# WINEPREFIX set to a prefix inside the build tree.
#   setup:   creates the prefix when it is missing (once; about ten seconds),
#            then starts its server, kept alive between the tests so that
#            each run of the .exe does not pay for starting it again.
#   cleanup: stops the server, which ends every Wine process of the prefix.
set -eu
: "${WINEPREFIX:?}"
# No display: nothing here opens a window, and the start-up must not try.
unset DISPLAY WAYLAND_DISPLAY
# No .NET or browser engine installer, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
export WINEDEBUG=-all

case "$1" in
  setup)
    ready="$WINEPREFIX/.prefix-ready"
    if [ ! -f "$ready" ]; then
      rm -rf "$WINEPREFIX"
      wineboot --init
      wineserver --wait  # until the start-up's own processes are gone
      touch "$ready"
    fi
    # The server detaches; it must not hold CTest's output pipe open.
    wineserver --persistent </dev/null >/dev/null 2>&1 || true
    # The first program run under a new server also starts Wine's services,
    # which live on with that program's standard handles: were that a test,
    # CTest would wait for its output pipe to close until the time-out.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  cleanup)
    wineserver --kill || true
    # --kill returns before the server is gone; it answers 1 once none runs.
    tries=0
    while wineserver --kill 2>/dev/null; do
      tries=$((tries + 1))
      [ "$tries" -lt 50 ] || { echo "the Wine server of $WINEPREFIX does not stop" >&2; exit 1; }
      sleep 0.2
    done
    ;;
  *)
    echo "usage: $0 setup|cleanup" >&2
    exit 2
    ;;
esac
