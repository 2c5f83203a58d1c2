#!/usr/bin/env bash
# Builds every libFuzzer target with clang in build/fuzz (only the targets and the libraries
# they link) and runs each for a while over its checked-in corpus, tests/<folder>/fuzz/corpus/
# <target>/ (seeds and the inputs of past crashes), several at once. Fails when a target crashes,
# hangs or runs out of memory, or has no corpus.
#   scripts/fuzz.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-settings.sh
seconds=${1:-20}
jobs=$(nproc)
tree=build/fuzz

# Line tables are enough for a crash's report.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPX_FUZZ_ONLY=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
cmake --build "$tree" --parallel "$jobs"

# Each target's inputs found in this run go to a scratch folder, never into the checked-in one.
mapfile -t targets < <(find "$tree/tests" -path '*/fuzz/*_fuzz' -type f -perm -u+x | sort)
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no target was built" >&2
    exit 1
fi
rm -rf "$tree/corpus" "$tree/logs" "$tree/artifacts"
mkdir -p "$tree/logs"
# Runs one target; its exit status goes to logs/<target>.status.
run() {
    local executable=$1 name folder corpus result=0
    name=$(basename "$executable")
    folder=${executable#"$tree"/tests/}
    folder=${folder%%/fuzz/*}
    corpus=tests/$folder/fuzz/corpus/$name
    if [ ! -d "$corpus" ] || [ -z "$(ls -A "$corpus")" ]; then
        echo "fuzz: $name has no corpus in $corpus" >"$tree/logs/$name.log"
        result=1
    else
        mkdir -p "$tree/corpus/$name" "$tree/artifacts/$name"
        "$executable" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$tree/artifacts/$name/" \
            "$tree/corpus/$name" "$corpus" >"$tree/logs/$name.log" 2>&1 || result=$?
    fi
    echo "$result" >"$tree/logs/$name.status"
}

for executable in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    run "$executable" &
done
wait
status=0
for executable in "${targets[@]}"; do
    name=$(basename "$executable")
    if [ "$(cat "$tree/logs/$name.status" 2>/dev/null)" = 0 ]; then
        echo "fuzz: $name: $(grep -m1 -o 'number_of_executed_units: *[0-9]*' \
            "$tree/logs/$name.log" | grep -o '[0-9]*$') inputs run, no failure"
    else
        status=1
        echo "fuzz: $name FAILED (log: $tree/logs/$name.log, inputs: $tree/artifacts/$name/)"
        tail -n 40 "$tree/logs/$name.log"
    fi
done
exit $status
