#!/usr/bin/env bash
# Builds the engine (textutil/, rewrite/) and the batch tool for 64-bit Windows with mingw-w64:
# build-windows/bin/kotobane-rewrite.exe, one file without DLLs. Installs what is missing (the
# cross compiler, and Wine to run the results here). The window is not built for Windows here: Qt for
# mingw-w64 is not packaged by Debian.
#   bash tools/build-windows.sh            the program
#   bash tools/build-windows.sh --check    also the engine's tests (GoogleTest built from Debian's
#                                          sources), then those tests and tools/check-windows.sh
#                                          under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(cmake make g++-mingw-w64-x86-64-posix wine wine64 googletest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

check=OFF
[ "${1:-}" = --check ] && check=ON
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKOTOBANE_GUI=OFF -DKOTOBANE_BENCH=OFF -DKOTOBANE_TESTS="$check" -DKOTOBANE_WERROR=ON >/dev/null
if [ "$check" = OFF ]; then
  cmake --build build-windows -j"$(nproc)" --target kotobane-rewrite
  echo "built build-windows/bin/kotobane-rewrite.exe"
  exit 0
fi
# Every test program runs under Wine (CMake's emulator for this build, also when the build lists the
# tests), in a Wine folder of its own.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One Wine server for the whole run, set up before anything runs: programs started side by side
# would otherwise each start their own server and race, and a program can lose its connection to a
# server that is just going away ("recvmsg: Connection reset by peer").
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
mkdir -p "$WINEPREFIX"
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$(command -v wineboot || echo /usr/lib/wine/wineboot)" -i >/dev/null 2>&1 || true
cmake --build build-windows -j"$(nproc)"
ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
bash tools/check-windows.sh
