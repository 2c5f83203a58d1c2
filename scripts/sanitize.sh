#!/usr/bin/env bash
# Builds the sanitizer trees and runs their tests: the small Pairvect tree and its tests first on
# every core, then the two others side by side, each tree's tests as soon as it is built (a
# compile never shares a core with a test run but these). Each tree's output goes to
# build/sanitize-logs/<tree>.log, printed when all are done. Fails when a tree does not build or
# one of its tests fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-settings.sh
jobs=$(nproc)
# The two large trees share the cores: each builds with half of them. (A load limit would leave a
# busy machine's trees one step at a time.)
half=$(( (jobs + 1) / 2 ))
# Line tables are enough for the sanitizers' reports, and nobody debugs in these trees.
lines=-g1

# Pairvect links nothing of the program: its tests run once more in a small tree under
# AddressSanitizer and UBSan. The vptr check is off: interfaces are abstract structs whose type
# information each library has a copy of, loaded with RTLD_LOCAL.
sanitize="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_PAIRVECT_ONLY=ON \
    -DCMAKE_C_FLAGS_DEBUG=$lines -DCMAKE_CXX_FLAGS_DEBUG=$lines \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
# The category and label rules (number reading, auto-numbering over huge values, text cuts)
# run once more under AddressSanitizer and UBSan with float-to-int overflow checks, in
# build/asan, which builds only their tests' executables; so do the readers of old project
# files, with their damaged and hostile inputs, the MS-Run storage's damaged-file and row
# index tests, the archive reader's restores of hostile archives and the table readers (the
# libraries they link are built there for the others already).
asan="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
# The MS-Run tests' executable there holds only the sources of the tests it runs.
asanMSRunFilter="*MSImageFileDamage*:*MSImageRowIndex*"
asanProjectFilter="ZipArchiveTest.*:MatchSetImportTest.*:ProjectImportTest.*:BackupRestoreConvert.*"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_BUILD_BENCH=OFF \
    -DSPX_TEST_SOURCES_msrun_tests="MSImageFileTest.cpp;MSImageRowIndexTest.cpp" \
    -DSPX_TEST_SOURCES_project_tests="ZipArchiveTest.cpp;MatchSetImportTest.cpp;ProjectImportTest.cpp" \
    -DCMAKE_C_FLAGS_DEBUG=$lines -DCMAKE_CXX_FLAGS_DEBUG=$lines \
    -DCMAKE_CXX_FLAGS="$asan -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$asan" >/dev/null
# Every part that runs threads runs its threaded tests once more under ThreadSanitizer, in
# build/tsan, which builds only those tests' executables, from the sources that hold them.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPX_THREAD_SANITIZER=ON \
    -DSPX_TEST_SOURCES_display_tests="KeptLayerDrawingTest.cpp;RefreshMSImageManagerStressTest.cpp;RefreshMSImageManagerTest.cpp;SpotOverlayTest.cpp" \
    -DSPX_TEST_SOURCES_base_tests="NFileBatchTest.cpp;ThreadCrewTest.cpp;ThreadTest.cpp;XMLReadAheadTest.cpp" \
    -DSPX_TEST_SOURCES_msrun_tests="MSDataAccessScansTest.cpp;MSDataAccessTest.cpp;MSImageFileTest.cpp;MSImageRowIndexTest.cpp" \
    -DSPX_TEST_SOURCES_import_tests="MSDataParser_MzDataTest.cpp;MSDataParser_MzXMLTest.cpp;ReduceImageManagerTest.cpp" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 $lines -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 $lines -DNDEBUG" -DSPX_BUILD_BENCH=OFF >/dev/null

build() {
    local tree=$1
    shift
    cmake --build "$tree" --parallel "$half" "$@"
}

# Fails when a sanitizer tree's executable holds fewer of the tests that filter picks than the
# release tree's (a source left out of its list).
sameTests() {
    local tree=$1 executable=$2 filter=$3 ours theirs
    ours=$("$tree/tests/$executable" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
    theirs=$("build/tests/$executable" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
    if [ "$ours" -ne "$theirs" ] || [ "$ours" -eq 0 ]; then
        echo "$tree/tests/$executable holds $ours of the $theirs tests of the release tree's that $filter picks"
        return 1
    fi
}

# Runs the tests of an executable that a filter picks in processes side by side, one a core of
# the tree's half, a suite's tests in one process (as CTest runs them in the release tree); each
# process's output is printed after all are done. Fails when a process does.
#   sharded executable filter [arguments...]
sharded() {
    local executable=$1 filter=$2 test suite shard status=0
    shift 2
    local -A shardOf=()
    local tests=() filters=() outputs=() pids=()
    mapfile -t tests < <("$executable" --gtest_list_tests --gtest_filter="$filter" |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }')
    for test in "${tests[@]}"; do
        suite=${test%.*}
        if [ -z "${shardOf[$suite]:-}" ]; then
            shardOf[$suite]=$(( ${#shardOf[@]} % half ))
        fi
        filters[${shardOf[$suite]}]+="$test:"
    done
    for shard in "${!filters[@]}"; do
        outputs[$shard]=$(mktemp)
        "$executable" --gtest_filter="${filters[$shard]}" "$@" >"${outputs[$shard]}" 2>&1 &
        pids[$shard]=$!
    done
    for shard in "${!filters[@]}"; do
        wait "${pids[$shard]}" || status=1
        cat "${outputs[$shard]}"
        rm -f "${outputs[$shard]}"
    done
    return $status
}

pairvectTree() {
    cmake --build build/sanitize --parallel "$jobs" || return 1
    (cd build/sanitize && ctest --output-on-failure --parallel "$jobs")
}

asanTree() {
    local status=0 executable
    local asanTests=(prefs_tests annotation_tests legacy_tests tables_tests)
    build build/asan --target "${asanTests[@]}" msrun_tests project_tests || return 1
    sameTests build/asan msrun_tests "$asanMSRunFilter" || status=1
    sharded build/asan/tests/msrun_tests "$asanMSRunFilter" --gtest_brief=1 || status=1
    sameTests build/asan project_tests "$asanProjectFilter" || status=1
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
        sharded build/asan/tests/project_tests "$asanProjectFilter" --gtest_brief=1 || status=1
    for executable in "${asanTests[@]}"; do
        LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
            sharded "build/asan/tests/$executable" '*' --gtest_brief=1 || status=1
    done
    return $status
}

# The frame refresh thread, the peak layer's bands, the kept peak drawings' takes and
# compositions on row bands, the row coders of wide images, band reads and the decoded-row
# cache, the row index's worker, the project read-ahead and the batch of saves, the scan decoding
# of the mzXML and mzData readers, the import window's worker and Pairvect's job threads.
tsanTree() {
    local status=0 entry executable targets=()
    local tsanTests=(
        "display_tests:RefreshMSImageManager*:SpotOverlayTest.APassDrawnOnBandsEqualsItsDrawOnOneThread:SpotOverlayTest.ABandedPassDrawnWithRowsMeasuredBeforeEqualsAFreshDrawAfterEachChange:SpotOverlayTest.AFirstDraw*:SpotOverlayTest.RecordingsOfFirstDraws*:KeptLayerDrawingTest.ATakeOnRowBands*:KeptLayerDrawingTest.ACompositionOnRowBands*"
        "base_tests:Thread.*:ThreadCrew.*:NFileBatch*:*NFileBatch*:XMLReadAhead.*"
        "msrun_tests:MSImageFile*:*MSImageFile*:MSDataAccess*:*MSDataAccess*:WriteImageAsNewMSRun*:MSImageRowIndexThreads.*"
        "import_tests:ReduceImageManager.*:*ReduceImageManager*:MSDataParser_MzXML.*:MSDataParser_MzData.*"
        "importwin_tests:ListFixture.*"
        "pairvect/pairvect_tests:*Job*:Pairvection.*"
        "pairvect/pairvect_client_tests:McomThreads.*:PairvectJob.*:PairvectRuns.*:DetectSpot.*"
        "pairvect/detect/pairvect_detect_tests:CPairvectAlg*"
    )
    for entry in "${tsanTests[@]}"; do
        executable=${entry%%:*}
        targets+=("${executable##*/}")
    done
    build build/tsan --target "${targets[@]}" || return 1
    for entry in "${tsanTests[@]}"; do
        executable=${entry%%:*}
        sameTests build/tsan "$executable" "${entry#*:}" || status=1
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" sharded \
            "build/tsan/tests/$executable" "${entry#*:}" --gtest_brief=1 || status=1
    done
    return $status
}

logs=build/sanitize-logs
rm -rf "$logs"
mkdir -p "$logs"
trees=(pairvectTree asanTree tsanTree)
results=()
pids=()
"${trees[0]}" >"$logs/${trees[0]}.log" 2>&1 && results[0]=0 || results[0]=1
for i in 1 2; do
    "${trees[$i]}" >"$logs/${trees[$i]}.log" 2>&1 &
    pids[$i]=$!
done
for i in 1 2; do
    wait "${pids[$i]}" && results[$i]=0 || results[$i]=1
done
status=0
for i in "${!trees[@]}"; do
    echo "=== ${trees[$i]}: $([ "${results[$i]}" -eq 0 ] && echo passed || echo FAILED)"
    cat "$logs/${trees[$i]}.log"
    [ "${results[$i]}" -eq 0 ] || status=1
done
exit $status
