#!/usr/bin/env bash
# Times kotobane-rewrite against perl and GNU sed doing the same pair list as whole processes, on a
# generated Shift-JIS HTML template with 100 pairs, and shows where perl and sed differ from it (they
# match targets on trail bytes of double-byte characters). With --big, also rewrites a 1 GB template
# and reports the peak memory of kotobane-rewrite.
#
#   bench/compare_tools.sh [BUILD_DIR] [--size MB] [--big]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
size=64
big=0
while (($#)); do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --big) big=1; shift ;;
    *) build="$1"; shift ;;
  esac
done
tool="$build/bin/kotobane-rewrite"
gen="$build/bin/rewrite-template"
for exe in "$tool" "$gen"; do
  [ -x "$exe" ] || { echo "missing $exe: build the targets kotobane-rewrite and rewrite-template" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$gen" "$size" "$work/template.html" "$work/pairs.txt"

# One substitution per pair, for perl (targets and replacements as \x escapes) and for sed (escaped
# for a basic regular expression and a replacement).
python3 - "$work/pairs.txt" "$work/prog.pl" "$work/prog.sed" <<'PY'
import sys
pairs = [l for l in open(sys.argv[1], 'rb').read().split(b'\r\n') if l]
def cut(line):
    i = 0
    while i < len(line):
        if line[i] == 0x3d: return line[:i], line[i + 1:]
        i += 2 if (0x81 <= line[i] <= 0x9f or 0xe0 <= line[i] <= 0xfc) else 1
    return line, b''
pl, sed = [], []
for n, line in enumerate(pairs):
    t, r = cut(line)
    if not t: continue
    hx = lambda b: ''.join('\\x%02x' % c for c in b)
    pl.append('my $t%d = "%s"; my $r%d = "%s"; s/\\Q$t%d\\E/$r%d/gi;' % (n, hx(t), n, hx(r), n, n))
    et = b''.join(b'\\' + bytes([c]) if bytes([c]) in b'.[]*^$\\/' else bytes([c]) for c in t)
    er = b''.join(b'\\' + bytes([c]) if bytes([c]) in b'\\&/' else bytes([c]) for c in r)
    sed.append(b's/' + et + b'/' + er + b'/gI')
open(sys.argv[2], 'w').write('\n'.join(pl) + '\n')
open(sys.argv[3], 'wb').write(b'\n'.join(sed) + b'\n')
PY

timed() {  # timed NAME COMMAND...: runs the command, prints its wall time and peak memory
  local name="$1"; shift
  /usr/bin/time -f "%e %M" -o "$work/$name.time" "$@"
  read -r secs kb < "$work/$name.time"
  printf '%-18s %8.2f s  %8d KB peak\n' "$name" "$secs" "$kb"
}

bytes=$(stat -c %s "$work/template.html")
lines=$(wc -l < "$work/template.html")
echo "template: $bytes bytes, $lines lines, $(grep -o '{\$' "$work/template.html" | wc -l) tags; $(wc -l < "$work/pairs.txt") pairs"
timed kotobane-rewrite "$tool" -p "$work/pairs.txt" -o "$work/ours.html" "$work/template.html"
timed perl sh -c "LC_ALL=C perl -0777 -pe \"\$(cat '$work/prog.pl')\" '$work/template.html' > '$work/perl.html'"
timed sed sh -c "LC_ALL=C sed -f '$work/prog.sed' '$work/template.html' > '$work/sed.html'"

ours=$(awk '{print $1}' "$work/kotobane-rewrite.time")
for other in perl sed; do
  t=$(awk '{print $1}' "$work/$other.time")
  differing=$(diff --text "$work/ours.html" "$work/$other.html" | grep -c '^<' || true)
  awk -v o="$ours" -v t="$t" -v n="$other" -v d="$differing" -v l="$lines" \
    'BEGIN { printf "%-5s takes %.1f times as long; its result differs in %d of %d lines (%.1f%%)\n", n, t / o, d, l, 100 * d / l }'
done
echo "first differing line, ours then perl's:"
diff --text "$work/ours.html" "$work/perl.html" | grep -a -m2 '^[<>]' | cut -c1-160 | iconv -f CP932 -t UTF-8 -c || true

if ((big)); then
  "$gen" 1024 "$work/big.html" "$work/pairs.txt"
  echo "1 GB template: $(stat -c %s "$work/big.html") bytes"
  timed kotobane-rewrite-1GB "$tool" -p "$work/pairs.txt" -o "$work/big.out" "$work/big.html"
  rm -f "$work/big.out"
  timed stdin-stdout-1GB sh -c "'$tool' -p '$work/pairs.txt' < '$work/big.html' > /dev/null"
fi
