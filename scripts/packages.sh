#!/usr/bin/env bash
# The Debian packages each part of the build needs, in named groups: the one
# place that lists them. Prints the packages of the groups named, for
# scripts/deps.sh, which installs those missing:
#   scripts/deps.sh $(scripts/packages.sh build unit)
# `a|b` is satisfied by either package (see scripts/deps.sh).
set -euo pipefail
for group in "$@"; do
  case $group in
    # Any build of the calculator.
    build) echo cmake ninja-build g++ ;;
    # The sanitizer and fuzzing builds, and the clang test build.
    clang) echo clang ;;
    # The runtime of the installed clang's sanitizers and libFuzzer (one
    # package per clang version, which clang itself only recommends); after
    # the group clang is installed.
    clang-runtime) echo "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev" ;;
    # The unit tests and their oracle.
    unit) echo libgtest-dev libgmp-dev ;;
    # The end-to-end tests and the transcripts.
    e2e) echo python3 ;;
    # The leak check of the plain build.
    leak) echo valgrind ;;
    # The Debian package: CPack's dpkg-shlibdeps and file, lintian, and man
    # to render the manual pages.
    package) echo dpkg-dev file lintian man-db ;;
    # The terminal run command: the Shift_JIS converter (luit comes on its own
    # or inside x11-utils, whose luit needs the tables of xfonts-encodings)
    # and the line editor.
    terminal) echo "luit|x11-utils" xfonts-encodings rlwrap ;;
    # The terminal test drives the run command in tmux.
    terminal-test) echo tmux ;;
    # The Windows cross build, its tests under Wine, and its manual as text
    # and HTML.
    windows) echo g++-mingw-w64-x86-64-posix wine wine64 groff ;;
    # The benchmark against GMP.
    bench) echo libbenchmark-dev libgmp-dev ;;
    *) echo "packages.sh: no group $group" >&2; exit 2 ;;
  esac
done
