#!/usr/bin/env bash
# Makes the packages, with CPack, and prints their paths.
#   scripts/package.sh          the Debian package, from the release preset:
#                               build/package/fwcalc_<version>_<arch>.deb, its
#                               Depends computed by dpkg-shlibdeps
#   scripts/package.sh windows  the Windows zip, from the windows preset:
#                               build-windows/package/fwcalc-<version>-win64.zip
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1:-deb} in
  deb)
    scripts/deps.sh $(scripts/packages.sh build package)
    scripts/build.sh release
    dir=build generator=DEB pattern='fwcalc_*.deb'
    ;;
  windows)
    scripts/deps.sh $(scripts/packages.sh build windows unit)
    scripts/build.sh windows
    dir=build-windows generator=ZIP pattern='fwcalc-*-win64.zip'
    ;;
  *) echo "usage: scripts/package.sh [windows]" >&2; exit 2 ;;
esac
echo "packing (cpack -G $generator)" >&2
rm -f "$dir"/package/$pattern
cpack -G "$generator" --config "$dir/CPackConfig.cmake" -B "$dir/package" >&2
ls "$dir"/package/$pattern
