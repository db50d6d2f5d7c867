#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are missing.
# Does nothing (and needs no network) when all are present.
# An argument `a|b` is satisfied by either package; `a` is installed when
# neither is (luit, for one, comes on its own or inside x11-utils, and the
# two packages cannot be installed together).
set -euo pipefail
# Everything goes to stderr: a script that runs the calculator afterwards
# keeps its standard output to the calculator alone.
exec >&2
# One query for every name (it fails for names dpkg has never seen): the
# installed ones, each between spaces.
installed=" $({ dpkg-query -W -f='${db:Status-Status} ${Package}\n' ${*//|/ } 2>/dev/null || true; } |
  sed -n 's/^installed //p' | tr '\n' ' ')"
missing=()
for arg in "$@"; do
  IFS='|' read -ra choices <<<"$arg"
  found=0
  for pkg in "${choices[@]}"; do
    if [[ $installed == *" $pkg "* ]]; then found=1; break; fi
  done
  [ $found -eq 1 ] || missing+=("${choices[0]}")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
