#!/usr/bin/env bash
# Cross-builds the Windows x86-64 calculator (preset windows:
# build-windows/fwcalc.exe, linked statically, warnings are errors) and runs
# its unit and end-to-end tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build windows unit e2e)
scripts/build.sh windows
# The .exe must need nothing beyond what every Windows system has.
imports=$(x86_64-w64-mingw32-objdump -p build-windows/fwcalc.exe | sed -n 's/^\s*DLL Name: //p')
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) echo "fwcalc.exe imports $dll, which Windows does not provide" >&2; exit 1 ;;
  esac
done
# The tests stop the prefix's Wine server when they end; should CTest itself
# be cut short, this does it.
stop_wine() {
  local prefix="$PWD/build-windows/tests/wineprefix"
  [ ! -d "$prefix" ] || WINEPREFIX="$prefix" tests/windows/wine_server.sh cleanup
}
trap stop_wine EXIT
ctest --preset windows
