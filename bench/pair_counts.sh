#!/usr/bin/env bash
# Times two builds of kotobane-rewrite side by side, alternating run by run, on the generated Shift-JIS
# template with 0, 1, 100, 1,000 and 10,000 pairs (the first 100 are the template's own, the rest tags
# that do not occur and words that do), beside perl and GNU sed doing the same pair list where they
# finish within the limit, and `cat` of the file. Prints the median wall time and the largest peak
# memory of each, and the load average after each list. Before timing, the two builds' results are
# compared once (each build's cascade is checked against the plain model by the tests and by
# RewriteBench; the line-by-line rewrite against the cascade by LineCascadeBench and the tests).
#
#   bench/pair_counts.sh BEFORE_TOOL AFTER_TOOL [--size MB] [--runs N] [--limit SECS] [--peer-limit SECS]
#                        [--counts "0 1 100"] [--gen PATH] [--big] [--one-thread] [--no-peers] [--profile]
#
# BEFORE_TOOL "-" leaves the before column out. --limit bounds every run (600 s unless given);
# --peer-limit bounds the runs of perl and sed alone, and one that does not finish within it is not
# run again for the longer lists (shown as "> SECS").
#
# With --one-thread, the AFTER tool is also timed with -j 1, which keeps one input on one thread, and
# the speed-up of its default (two threads for a large input) over it is shown; its output is compared
# with the default's first. Where `perf` is installed, each list is also run once more both ways under
# `perf record`, and the processor time of the one-thread run is divided by that of the busiest thread
# of the two-thread run: the speed-up the two threads would give on processors that nothing else
# uses ("cpu est."), whatever the machine's load while the wall times were taken.
#
# With --big, the AFTER tool also rewrites a 1 GB template with the largest pair list, from standard
# input to /dev/null, for its peak memory (and with --one-thread once more with -j 1).
#
# --no-peers leaves perl and sed out. With --profile (and perf installed), the AFTER tool's -j 1 run
# with the largest list is recorded and its busiest functions are listed: where the time goes.
set -euo pipefail
cd "$(dirname "$0")/.."
size=64
runs=3
limit=600
peer_limit=""
counts="0 1 100 1000 10000"
gen=build/bin/rewrite-template
big=0
one=0
peers=1
profile=0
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
    --one-thread) one=1; shift ;;
    --no-peers) peers=0; shift ;;
    --profile) profile=1; shift ;;
    *) tools+=("$1"); shift ;;
  esac
done
((${#tools[@]} == 2)) || { echo "usage: $0 BEFORE_TOOL AFTER_TOOL [options]" >&2; exit 2; }
[ -n "$peer_limit" ] || peer_limit="$limit"
before="${tools[0]}"
after="${tools[1]}"
[ "$before" != - ] || before=""
for exe in ${before:+"$before"} "$after" "$gen"; do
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
  if [ -e "$work/$name.over" ]; then  # it did not finish on a shorter list
    echo "- -" >> "$work/$name.runs"
  elif timeout "$secs" /usr/bin/time -f "%e %M" -o "$work/t" "$@"; then
    cat "$work/t" >> "$work/$name.runs"
  else
    echo "- -" >> "$work/$name.runs"
    case "$name" in perl | sed) touch "$work/$name.over" ;; esac
  fi
}
median() {  # median of the first column, "-" when any run did not finish
  awk '$1 == "-" { bad = 1 } { print $1 }
       END { if (bad) print "BAD" }' "$1" | sort -g | awk '
       /BAD/ { bad = 1; next } { v[n++] = $1 }
       END { if (bad || !n) print "-"; else print v[int((n - 1) / 2)] }'
}
peak() { awk '$2 != "-" && $2 > m { m = $2 } END { print m + 0 }' "$1"; }
# A peer's median, or "> LIMIT" when it did not finish.
peer() {
  local m
  [ ! -e "$1.skip" ] || { echo "not run"; return; }
  m=$(median "$1"); [ "$m" != - ] && echo "$m" || echo "> $peer_limit"
}
# Samples of processor time of the busiest thread of a run (perf record at 999 a second).
busiest() {
  perf record -q -e task-clock -F 999 -o "$work/perf.data" -- "$@" > /dev/null 2>&1 || { echo -; return; }
  perf report -i "$work/perf.data" --sort=pid -n --stdio 2>/dev/null | awk '/^ *[0-9.]+%/ && $2 > m { m = $2 } END { print m + 0 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "-" && b != "-" && b > 0) printf "%.2f", a / b; else print "-" }'; }

for n in $counts; do
  p="$work/pairs$n.txt"
  "$after" -p "$p" -o "$work/after.html" "$work/template.html"
  if [ -n "$before" ]; then
    "$before" -p "$p" -o "$work/before.html" "$work/template.html"
    cmp -s "$work/before.html" "$work/after.html" || { echo "$n pairs: the two builds differ" >&2; exit 1; }
  fi
  if ((one)); then
    "$after" -j 1 -p "$p" -o "$work/one.html" "$work/template.html"
    cmp -s "$work/one.html" "$work/after.html" || { echo "$n pairs: one thread and two differ" >&2; exit 1; }
  fi
done

printf '%-8s %10s %10s %10s %10s %8s %9s %10s %10s %8s %12s %12s %12s %12s %12s\n' pairs before after after/0 \
  "1 thread" speed-up "cpu est." perl sed cat "before peak" "after peak" "1 thr. peak" "perl peak" "sed peak"
base=""
for n in $counts; do
  p="$work/pairs$n.txt"
  progs "$p" "$work/prog.pl" "$work/prog.sed"
  rm -f "$work"/*.runs
  for ((r = 0; r < runs; ++r)); do
    once cat sh -c "cat '$work/template.html' > /dev/null"
    [ -z "$before" ] || once before "$before" -p "$p" -o "$work/before.html" "$work/template.html"
    once after "$after" -p "$p" -o "$work/after.html" "$work/template.html"
    ((!one)) || once one "$after" -j 1 -p "$p" -o "$work/one.html" "$work/template.html"
  done
  # perl and sed once each: at 1,000 pairs and more they take minutes.
  if ((peers)); then
    once perl sh -c "LC_ALL=C perl -0777 -p '$work/prog.pl' '$work/template.html' > '$work/perl.html'"
    once sed sh -c "LC_ALL=C sed -f '$work/prog.sed' '$work/template.html' > '$work/sed.html'"
  else
    echo "- -" > "$work/perl.runs"
    echo "- -" > "$work/sed.runs"
    touch "$work/perl.runs.skip" "$work/sed.runs.skip"
  fi
  a=$(median "$work/after.runs")
  [ -n "$base" ] || base="$a"
  b=-; [ -z "$before" ] || b=$(median "$work/before.runs")
  o=-; ((!one)) || o=$(median "$work/one.runs")
  est=-
  if ((one)) && command -v perf > /dev/null; then
    est=$(ratio "$(busiest "$after" -j 1 -p "$p" -o "$work/one.html" "$work/template.html")" \
      "$(busiest "$after" -p "$p" -o "$work/after.html" "$work/template.html")")
  fi
  kb() { [ -e "$1" ] && [ "$(peak "$1")" != 0 ] && echo "$(peak "$1") KB" || echo -; }
  printf '%-8s %10s %10s %10s %10s %8s %9s %10s %10s %8s %12s %12s %12s %12s %12s\n' "$n" "$b" "$a" \
    "$(awk -v a="$a" -v b="$base" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')" \
    "$o" "$(ratio "$o" "$a")" "$est" "$(peer "$work/perl.runs")" "$(peer "$work/sed.runs")" \
    "$(median "$work/cat.runs")" "$(kb "$work/before.runs")" "$(kb "$work/after.runs")" "$(kb "$work/one.runs")" \
    "$(kb "$work/perl.runs")" "$(kb "$work/sed.runs")"
  echo "  load $(cut -d' ' -f1-3 /proc/loadavg)"
done

if ((big)); then
  last="${counts##* }"
  "$gen" 1024 "$work/big.html" "$work/big-pairs.txt" "$last"
  rm -f "$work/big.runs"
  once big sh -c "cat '$work/big.html' | '$after' -p '$work/big-pairs.txt' > /dev/null"
  echo "1 GB template, $last pairs, through a pipe to /dev/null: $(median "$work/big.runs") s, $(peak "$work/big.runs") KB peak; load $(cut -d' ' -f1-3 /proc/loadavg)"
  if ((one)); then
    rm -f "$work/bigone.runs"
    once bigone sh -c "cat '$work/big.html' | '$after' -j 1 -p '$work/big-pairs.txt' > /dev/null"
    echo "  the same with -j 1: $(median "$work/bigone.runs") s, $(peak "$work/bigone.runs") KB peak; load $(cut -d' ' -f1-3 /proc/loadavg)"
  fi
fi

if ((profile)) && command -v perf > /dev/null; then
  last="${counts##* }"
  perf record -q -o "$work/profile.data" -- "$after" -j 1 -p "$work/pairs$last.txt" -o "$work/one.html" \
    "$work/template.html" > /dev/null 2>&1
  echo "where the time goes, -j 1, $last pairs (share of the samples):"
  perf report -i "$work/profile.data" --no-children --sort=sym --stdio 2>/dev/null |
    awk '/^ *[0-9.]+%/ { $2 = ""; gsub(/\(anonymous namespace\)/, "{anon}"); sub(/\(.*/, ""); print }' | head -15 || true
fi
