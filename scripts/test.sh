#!/usr/bin/env bash
# Sets up, builds and runs every test: headless ones directly, display ones under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build
jobs=$(nproc)
status=0
ctest --output-on-failure --parallel "$jobs" -LE gui || status=1
if [ -n "$(ctest -N -L gui | grep -E '^ +Test +#')" ]; then
    GDK_BACKEND=x11 xvfb-run -a ctest --output-on-failure -L gui || status=1
fi
exit $status
