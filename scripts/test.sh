#!/usr/bin/env bash
# Sets up, builds and runs every test: headless ones directly, display ones under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout let every clone share the compiler cache, in every tree below.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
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
# Pairvect links nothing of the program: its tests run once more in a small second tree under
# AddressSanitizer and UBSan. The vptr check is off: interfaces are abstract structs whose type
# information each library has a copy of, loaded with RTLD_LOCAL.
sanitize="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_PAIRVECT_ONLY=ON \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build/sanitize --parallel "$jobs"
(cd build/sanitize && ctest --output-on-failure --parallel "$jobs") || status=1
# The MS-Run storage's damaged-file and row index tests run once more in a third small tree
# under the same sanitizers: only msrun and the libraries it links.
cmake -S . -B build/sanitize-msrun -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_MSRUN_ONLY=ON \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" >/dev/null
cmake --build build/sanitize-msrun --parallel "$jobs" --target msrun_tests
build/sanitize-msrun/tests/msrun_tests --gtest_brief=1 \
    --gtest_filter="*MSImageFileDamage*:*MSImageRowIndex*" || status=1
# The category and label rules (number reading, auto-numbering over huge values, text cuts)
# run once more under AddressSanitizer and UBSan with float-to-int overflow checks, in
# build/asan, which builds only their tests' executables; so do the readers of old project
# files, with their damaged and hostile inputs.
asan="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$asan -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$asan" >/dev/null
asanTests=(prefs_tests annotation_tests legacy_tests)
cmake --build build/asan --parallel "$jobs" --target "${asanTests[@]}"
for executable in "${asanTests[@]}"; do
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
        "build/asan/tests/$executable" --gtest_brief=1 || status=1
done
# Every part that runs threads runs its threaded tests once more under ThreadSanitizer, in
# build/tsan, which builds only those tests' executables: the frame refresh thread, the
# peak layer's bands, the kept peak drawings' takes and compositions on row bands, the row
# coders of wide images, band reads and the decoded-row cache, the row index's worker, the
# project read-ahead and the batch of saves, the import window's worker and Pairvect's job
# threads.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPX_THREAD_SANITIZER=ON \
    -DSPX_BUILD_BENCH=OFF >/dev/null
tsanTests=(
    "display_tests:RefreshMSImageManager*:SpotOverlayTest.APassDrawnOnBandsEqualsItsDrawOnOneThread:SpotOverlayTest.ABandedPassDrawnWithRowsMeasuredBeforeEqualsAFreshDrawAfterEachChange:SpotOverlayTest.AFirstDraw*:SpotOverlayTest.RecordingsOfFirstDraws*:KeptLayerDrawingTest.ATakeOnRowBands*:KeptLayerDrawingTest.ACompositionOnRowBands*"
    "base_tests:Thread.*:ThreadCrew.*:NFileBatch*:*NFileBatch*:XMLReadAhead.*"
    "msrun_tests:MSImageFile*:*MSImageFile*:MSDataAccess*:*MSDataAccess*:WriteImageAsNewMSRun*:MSImageRowIndexThreads.*"
    "import_tests:ReduceImageManager.*:*ReduceImageManager*"
    "importwin_tests:ListFixture.*"
    "pairvect/pairvect_tests:*Job*:Pairvection.*"
    "pairvect/pairvect_client_tests:McomThreads.*:PairvectJob.*:PairvectRuns.*:DetectSpot.*"
    "pairvect/detect/pairvect_detect_tests:CPairvectAlg*"
)
targets=()
for entry in "${tsanTests[@]}"; do
    executable=${entry%%:*}
    targets+=("${executable##*/}")
done
cmake --build build/tsan --parallel "$jobs" --target "${targets[@]}"
for entry in "${tsanTests[@]}"; do
    executable=${entry%%:*}
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "build/tsan/tests/$executable" \
        --gtest_filter="${entry#*:}" --gtest_brief=1 || status=1
done
scripts/fuzz.sh || status=1
exit $status
