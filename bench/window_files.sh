#!/bin/bash
# The window's Open, Rewrite and Save of a 64 MB CP932 file, offscreen, beside `cat` of the same file.
#   bench/window_files.sh [build folder] [size in MB]
# Builds window-files-bench in the build folder (default build), makes the file in a temporary folder
# and prints each step's time and peak memory, then the whole run's figures from /usr/bin/time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mb=${2:-64}
cmake --build "$build" -j2 --target window-files-bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CP932 lines: kanji, kana, ASCII, a tag and a half-width katakana run, about 100 bytes each.
python3 - "$work/big.txt" "$mb" <<'PY'
import sys
line = ("東京タワーの高さは333メートルです。kotobane {$name} ｶﾀｶﾅ <p class=\"x\">本文</p>\r\n").encode("cp932")
count = int(sys.argv[2]) * 1024 * 1024 // len(line)
with open(sys.argv[1], "wb") as f:
    f.write(line * count)
PY

echo "== cat"
/usr/bin/time -f "cat      %e s   max rss %M kB" cat "$work/big.txt" >/dev/null
echo "== window (offscreen)"
/usr/bin/time -f "whole run %e s   max rss %M kB" "$build/bin/window-files-bench" "$work/big.txt" "$work/saved.txt"
cmp -s <(python3 -c "import sys;d=open(sys.argv[1],'rb').read();sys.stdout.buffer.write(d.replace('東京'.encode('cp932'),'大阪'.encode('cp932')).replace(b'kotobane',b'KOTOBANE').replace(b'{\$name}',b'Name'))" "$work/big.txt") "$work/saved.txt" \
    && echo "saved file as expected" || echo "saved file DIFFERS from the expected rewrite"
