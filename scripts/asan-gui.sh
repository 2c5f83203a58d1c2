#!/usr/bin/env bash
# Builds the display tests under AddressSanitizer and UBSan in build/asan-gui, and runs them under
# Xvfb. Arguments name the test executables (default: every *_gui_tests); GTEST_FILTER and
# GTEST_REPEAT pass on. Not part of the CI run: it takes long.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ccache-settings.sh
jobs=${JOBS:-3}
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build/asan-gui -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSPX_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$san -fno-omit-frame-pointer -O1" \
    -DCMAKE_C_FLAGS="$san -fno-omit-frame-pointer -O1" \
    -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" \
    -DCMAKE_MODULE_LINKER_FLAGS="$san" >/dev/null
executables=("$@")
if [ ${#executables[@]} -eq 0 ]; then
    mapfile -t executables < <(ls tests/*/*GuiTest.cpp | cut -d/ -f2 | sort -u | sed 's/$/_gui_tests/')
fi
cmake --build build/asan-gui --parallel "$jobs" --target "${executables[@]}"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for executable in "${executables[@]}"; do
    echo "== $executable"
    GDK_BACKEND=x11 xvfb-run -a "build/asan-gui/tests/$executable" --gtest_brief=1 \
        --gtest_filter="${GTEST_FILTER:-*}" --gtest_repeat="${GTEST_REPEAT:-1}" || status=1
done
exit $status
