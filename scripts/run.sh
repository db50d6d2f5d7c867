#!/usr/bin/env bash
# Builds the calculator (build/fwcalc, preset release) if it is not up to
# date, saying so first, and starts it. On a UTF-8 terminal it runs under
# luit so that its Shift_JIS prompts read as Japanese, and under rlwrap for
# line editing and history; with input or output redirected its bytes pass
# unchanged (scripts/fwcalc-term).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh $(scripts/packages.sh build terminal)
scripts/build.sh --quiet release
exec scripts/fwcalc-term build/fwcalc
