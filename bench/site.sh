#!/usr/bin/env bash
# Times kotobane-rewrite over a generated site against a `find ... -exec sed -i` loop doing the same
# pair list: 10,000 Shift-JIS files of 2 to 200 KB (about 100 MB in all) with 100 pairs. Each run is
# timed on a fresh copy of the
# site (flushed to disk first): kotobane-rewrite with -j1 and -j2, and the sed loop; the outputs of
# the three runs are compared.
#
#   bench/site.sh [BUILD_DIR] [--files N] [--megabytes MB]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
files=10000
megabytes=100
while (($#)); do
  case "$1" in
    --files) files="$2"; shift 2 ;;
    --megabytes) megabytes="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
tool="$build/bin/kotobane-rewrite"
[ -x "$tool" ] || { echo "missing $tool: build the target kotobane-rewrite" >&2; exit 1; }
tool="$(realpath "$tool")"

work="$(mktemp -d "${TMPDIR:-/tmp}/kotobane-site-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The site: pages of Shift-JIS text with placeholder tags in any letter case. No character with a
# trail byte that could start a tag ("{" is 7B) is used, so that sed, which knows no double-byte
# characters, matches where kotobane-rewrite does.
python3 - "$work" "$files" "$megabytes" <<'PY'
import os, random, sys
work, files, megabytes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
random.seed(19)
tags = ["{$item%02d}" % i for i in range(100)]
with open(os.path.join(work, "pairs.txt"), "wb") as f:
    for i, tag in enumerate(tags):
        f.write(("%s=<span class=\"v%d\">value %d</span>\r\n" % (tag, i, i)).encode())
# A sed script with the same pairs, case-blind.
with open(os.path.join(work, "pairs.sed"), "wb") as f:
    for i, tag in enumerate(tags):
        target = tag.replace("$", "\\$")  # "{" and "}" are plain characters in a basic expression
        f.write(("s/%s/<span class=\"v%d\">value %d<\\/span>/Ig\n" % (target, i, i)).encode())
words = [w.encode("cp932") for w in ["日本語", "テンプレート", "文字", "置換", "一覧", "東京", "設定", "表示"]]
words = [w for w in words if b"{" not in w]
pieces = words + [b"<p>", b"</p>\r\n", b"<div class=\"box\">", b"</div>\r\n", b"text ", b"CSS "]
# Sizes from 2 KB to 200 KB, most of them small: a power of a uniform number, scaled to the total.
lo, hi = 2048, 200 * 1024
want = megabytes * 1024 * 1024 / files
k = 1.0
for _ in range(60):  # the exponent whose mean size is the one wanted
    mean = sum(lo * (hi / lo) ** ((i / 1000) ** k) for i in range(1000)) / 1000
    k = k * 1.05 if mean > want else k / 1.05
site = os.path.join(work, "site0")
total = 0
for n in range(files):
    size = int(lo * (hi / lo) ** (random.random() ** k))
    folder = os.path.join(site, "s%02d" % (n % 50), "p%d" % (n % 7))
    os.makedirs(folder, exist_ok=True)
    out, length = [], 0
    while length < size:
        p = random.choice(tags).encode() if random.random() < 0.08 else random.choice(pieces)
        if random.random() < 0.02:
            p = p.upper()
        out.append(p)
        length += len(p)
    data = b"".join(out)
    total += len(data)
    with open(os.path.join(folder, "page%05d.html" % n), "wb") as f:
        f.write(data)
print("site: %d files, %.1f MB" % (files, total / 1048576))
PY

fresh() {
  rm -rf "$work/site"
  cp -r "$work/site0" "$work/site"
  sync -f "$work"
}
seconds() {  # the elapsed seconds of a command
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
sed_loop() {
  (cd "$work" && LC_ALL=C find site -type f -exec sed -i -f pairs.sed {} \;)
}

# Each run on a fresh copy; the outputs of all three are compared.
check() {
  if ! diff -r -q "$work/by-kotobane" "$work/site" > /dev/null; then
    echo "$1 differs from kotobane-rewrite -j1:" >&2
    diff -r -q "$work/by-kotobane" "$work/site" | head >&2
    exit 1
  fi
}
fresh
one=$(cd "$work" && seconds "$tool" -q -j1 -p pairs.txt -r site)
mv "$work/site" "$work/by-kotobane"
fresh
two=$(cd "$work" && seconds "$tool" -q -j2 -p pairs.txt -r site)
check "kotobane-rewrite -j2"
fresh
sed=$(seconds sed_loop)
check "the sed loop"
echo "outputs equal"
printf 'kotobane-rewrite -j1: %.2f s\n' "$one"
printf 'kotobane-rewrite -j2: %.2f s  (%.2fx of -j1)\n' "$two" "$(echo "$one / $two" | bc -l)"
printf 'find -exec sed -i:    %.2f s  (%.1fx of -j2)\n' "$sed" "$(echo "$sed / $two" | bc -l)"
