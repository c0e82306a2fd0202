#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal build (GCC), then the Debian
# package of that build (tools/check-package.sh), then again under AddressSanitizer and
# UndefinedBehaviorSanitizer built by clang (window tests on the offscreen platform), then the Windows
# build of the batch tool under Wine, then each fuzz target for a short while, then the sources'
# format (tools/check-format.sh). Both compilers build with warnings as errors. Any failure or
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs="$(nproc)"
# A compiler cache, where one is installed, turns a repeated build into cache hits.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOTOBANE_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash tools/check-package.sh build

# The sanitizer build is clang's, so that each compiler builds and tests the whole program.
grep -qs '^CMAKE_CXX_COMPILER:.*clang' build-asan/CMakeCache.txt || rm -rf build-asan
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKOTOBANE_SANITIZE=ON -DKOTOBANE_WERROR=ON \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-asan -j"$jobs"
# Every report stops its process with a failure; leaks count as reports. Only leaks inside system
# libraries (fontconfig, GLib, ...) are suppressed, never our own code.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j"$jobs"
# A report from a child process whose exit status a test does not look at still fails the run: ctest
# keeps every test's whole output in LastTest.log.
asan_log="build-asan/Testing/Temporary/LastTest.log"
if grep -nE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$asan_log"; then
  echo "Sanitizer report in the tests' output (see $asan_log)." >&2
  exit 1
fi

# The engine and the batch tool for Windows (mingw-w64), run under Wine.
bash tools/build-windows.sh --check

if [ -x tools/fuzz.sh ]; then
  bash tools/fuzz.sh 20
fi

# Every C++ source as .clang-format says.
bash tools/check-format.sh
echo "All tests passed."
