#!/usr/bin/env bash
# Installs what is missing, builds, and starts the window (under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
if [ -x build/bin/kotobane ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/kotobane "$@"
  fi
  exec build/bin/kotobane "$@"
fi
build/bin/kotobane-rewrite --help
