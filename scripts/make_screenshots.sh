#!/usr/bin/env bash
# Takes the user guide's pictures of the built program: four generated runs of one experiment,
# imported, shown as a match set, detected, matched, and their statistics, on a virtual screen
# with a window manager. Writes docs/images/*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-settings.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target guide_pictures make_sample_runs
command -v openbox >/dev/null || { echo "make_screenshots.sh needs openbox (apt-get install openbox)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/spx-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
build/bench/make_sample_runs "$work/runs" >/dev/null
mkdir -p docs/images
export SPX_GUIDE_RUNS="$work/runs" SPX_GUIDE_PICTURES="$PWD/docs/images"
tests/support/own-display.sh sh -c 'openbox >/dev/null 2>&1 & exec build/tests/guide_pictures "$@"' pictures "$@"
ls -l docs/images
