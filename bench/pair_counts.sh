#!/usr/bin/env bash
# Times two builds of kotobane-rewrite side by side, alternating run by run, on the generated Shift-JIS
# template with 0, 1, 100, 1,000 and 10,000 pairs (the first 100 are the template's own, the rest tags
# that do not occur and words that do), beside perl and GNU sed doing the same pair list where they
# finish within the limit, and `cat` of the file. Prints the median wall time and the largest peak
# memory of each. Before timing, the two builds' results are compared once (each build's cascade is
# checked against the plain model by the tests and by RewriteBench).
#
#   bench/pair_counts.sh BEFORE_TOOL AFTER_TOOL [--size MB] [--runs N] [--limit SECS] [--peer-limit SECS]
#                        [--counts "0 1 100"] [--gen PATH] [--big]
#
# --limit bounds every run (600 s unless given); --peer-limit bounds the runs of perl and sed alone.
#
# With --big, the AFTER tool also rewrites a 1 GB template with the largest pair list, from standard
# input to /dev/null, for its peak memory.
set -euo pipefail
cd "$(dirname "$0")/.."
size=64
runs=3
limit=600
peer_limit=""
counts="0 1 100 1000 10000"
gen=build/bin/rewrite-template
big=0
tools=()
while (($#)); do
  case "$1" in
    --size) size="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --limit) limit="$2"; shift 2 ;;
    --peer-limit) peer_limit="$2"; shift 2 ;;
    --counts) counts="$2"; shift 2 ;;
    --gen) gen="$2"; shift 2 ;;
    --big) big=1; shift ;;
    *) tools+=("$1"); shift ;;
  esac
done
((${#tools[@]} == 2)) || { echo "usage: $0 BEFORE_TOOL AFTER_TOOL [options]" >&2; exit 2; }
[ -n "$peer_limit" ] || peer_limit="$limit"
before="${tools[0]}"
after="${tools[1]}"
for exe in "$before" "$after" "$gen"; do
  [ -x "$exe" ] || { echo "missing $exe" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (package time)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for n in $counts; do "$gen" "$size" "$work/template.html" "$work/pairs$n.txt" "$n"; done
echo "template: $(stat -c %s "$work/template.html") bytes; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# One substitution per pair for perl and for sed, as bench/compare_tools.sh makes them.
progs() {
  python3 - "$1" "$2" "$3" <<'PY'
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
}

# once NAME COMMAND...: one timed run; appends "secs kb" to $work/NAME.runs, or "-" past the limit.
once() {
  local name="$1"; shift
  local secs="$limit"
  case "$name" in perl | sed) secs="$peer_limit" ;; esac
  if timeout "$secs" /usr/bin/time -f "%e %M" -o "$work/t" "$@"; then
    cat "$work/t" >> "$work/$name.runs"
  else
    echo "- -" >> "$work/$name.runs"
  fi
}
median() {  # median of the first column, "-" when any run did not finish
  awk '$1 == "-" { bad = 1 } { print $1 }
       END { if (bad) print "BAD" }' "$1" | sort -g | awk '
       /BAD/ { bad = 1; next } { v[n++] = $1 }
       END { if (bad || !n) print "-"; else print v[int((n - 1) / 2)] }'
}
peak() { awk '$2 != "-" && $2 > m { m = $2 } END { print m + 0 }' "$1"; }

for n in $counts; do
  p="$work/pairs$n.txt"
  "$before" -p "$p" -o "$work/before.html" "$work/template.html"
  "$after" -p "$p" -o "$work/after.html" "$work/template.html"
  cmp -s "$work/before.html" "$work/after.html" || { echo "$n pairs: the two builds differ" >&2; exit 1; }
done

printf '%-8s %10s %10s %10s %10s %10s %8s %12s\n' pairs before after after/0 perl sed cat "after peak"
base=""
for n in $counts; do
  p="$work/pairs$n.txt"
  progs "$p" "$work/prog.pl" "$work/prog.sed"
  rm -f "$work"/*.runs
  for ((r = 0; r < runs; ++r)); do
    once cat sh -c "cat '$work/template.html' > /dev/null"
    once before "$before" -p "$p" -o "$work/before.html" "$work/template.html"
    once after "$after" -p "$p" -o "$work/after.html" "$work/template.html"
  done
  # perl and sed once each: at 1,000 pairs and more they take minutes.
  once perl sh -c "LC_ALL=C perl -0777 -pe \"\$(cat '$work/prog.pl')\" '$work/template.html' > '$work/perl.html'"
  once sed sh -c "LC_ALL=C sed -f '$work/prog.sed' '$work/template.html' > '$work/sed.html'"
  a=$(median "$work/after.runs")
  [ -n "$base" ] || base="$a"
  printf '%-8s %10s %10s %10s %10s %10s %8s %9s KB\n' "$n" "$(median "$work/before.runs")" "$a" \
    "$(awk -v a="$a" -v b="$base" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')" \
    "$(median "$work/perl.runs")" "$(median "$work/sed.runs")" "$(median "$work/cat.runs")" \
    "$(peak "$work/after.runs")"
done

if ((big)); then
  last="${counts##* }"
  "$gen" 1024 "$work/big.html" "$work/big-pairs.txt" "$last"
  rm -f "$work/big.runs"
  once big sh -c "'$after' -p '$work/big-pairs.txt' < '$work/big.html' > /dev/null"
  echo "1 GB template, $last pairs, standard input to /dev/null: $(median "$work/big.runs") s, $(peak "$work/big.runs") KB peak"
fi
