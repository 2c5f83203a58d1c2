#!/usr/bin/env bash
# Draws display_bench's fixed walk of 72 frames with the row index not used, built whole and
# half built, and built whole with one read thread, and checks that every frame hashes the same
# in all four.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/bench/display_bench
out=build/tests/output/frame-hashes
mkdir -p "$out"
for state in off full half one; do
    rm -f "$out/$state.txt"
    index=$state threads=0
    [ "$state" != one ] || index=full threads=1
    SPX_ROW_INDEX=$index SPX_READ_THREADS=$threads SPX_FRAME_HASHES="$out/$state.txt" "$bench" \
        --benchmark_filter='^BM_GelPane_FrameHashes' >"$out/$state.log" 2>&1 ||
        { echo "frame hashes ($state): display_bench failed, see $out/$state.log" >&2; exit 1; }
    frames=$(cat "$out/$state.txt" 2>/dev/null | wc -l)
    if [ "$frames" -ne 72 ]; then
        echo "frame hashes ($state): $frames frames, 72 expected; see $out/$state.log" >&2
        exit 1
    fi
done
# The walk shows many different frames.
distinct=$(cut -d' ' -f3 "$out/off.txt" | sort -u | wc -l)
if [ "$distinct" -lt 40 ]; then
    echo "frame hashes: only $distinct different frames of 72" >&2
    exit 1
fi
status=0
for state in full half one; do
    if ! cmp -s "$out/off.txt" "$out/$state.txt"; then
        echo "frame hashes: index $state differs from no index:" >&2
        diff "$out/off.txt" "$out/$state.txt" >&2 || true
        status=1
    fi
done
[ $status -ne 0 ] || echo "frame hashes: the same 72 frames with no index, a full and a half one, and one read thread"
exit $status
