#!/usr/bin/env bash
# Sets up, builds and runs every test: headless ones directly, display ones under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-settings.sh
scripts/setup.sh
scripts/build.sh
cd build
jobs=$(nproc)
status=0
ctest --output-on-failure --parallel "$jobs" -LE gui || status=1
# Every display test process starts an X server and folders of its own
# (tests/support/own-display.sh), so they run side by side too.
ctest --output-on-failure --parallel "$jobs" -L gui || status=1
cd ..
# The display benchmark's frames hash the same with the row index off, built and half built.
if [ -x build/bench/display_bench ]; then
    scripts/check_frame_hashes.sh || status=1
fi
# The sanitizer trees, built side by side: Pairvect's tests, the MS-Run storage, the libraries'
# rules and the old projects' readers under AddressSanitizer and UBSan, the threaded tests under
# ThreadSanitizer.
scripts/sanitize.sh || status=1
scripts/fuzz.sh || status=1
exit $status
