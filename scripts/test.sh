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
cd ..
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
# The display refresh thread runs its stress and ordering tests once more under
# ThreadSanitizer, in build/tsan, which builds only the libraries that test links.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPX_THREAD_SANITIZER=ON \
    -DSPX_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan --parallel "$jobs" --target display_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build/tsan/tests/display_tests \
    --gtest_filter='RefreshMSImageManager*' || status=1
exit $status
