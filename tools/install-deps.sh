#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the window need, only those missing.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-gtk-platformtheme qt6-translations-l10n
  libgtest-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-ipafont-gothic
  xvfb xauth xdotool imagemagick
  time ccache
  locales libc-l10n
)
# The SVG toolbar pictures, and the checks of the Debian package (tools/check-package.sh).
packages+=(qt6-svg-dev desktop-file-utils appstream man-db python3)
# The batch tool's tests apply its --diff output with patch.
packages+=(patch)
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
# The tests of system messages also run under a Japanese locale: generate it once.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
