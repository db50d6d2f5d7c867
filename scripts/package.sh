#!/usr/bin/env bash
# Builds the calculator (preset release) and makes its Debian package with
# CPack: build/package/fwcalc_<version>_<arch>.deb, holding /usr/bin/fwcalc
# and the manual page, its Depends computed by dpkg-shlibdeps. Prints the
# package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build package)
scripts/build.sh release
echo "packing (cpack -G DEB)" >&2
rm -f build/package/*.deb
cpack -G DEB --config build/CPackConfig.cmake -B build/package >&2
ls build/package/fwcalc_*.deb
