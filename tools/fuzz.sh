#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for the given number of
# seconds (default 20), starting from its seed corpus in tests/fuzz/corpus/<target>/. Any crash,
# sanitizer report or model mismatch fails the run and leaves the input in build-fuzz/artifacts/.
#   bash tools/fuzz.sh [seconds] [target...]      e.g. bash tools/fuzz.sh 3600 fuzz_rewrite
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
jobs="$(nproc)"
((jobs > 2)) && jobs=2

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOTOBANE_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DKOTOBANE_FUZZ=ON -DKOTOBANE_GUI=OFF -DKOTOBANE_TESTS=OFF -DKOTOBANE_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_all -j"$jobs" >build-fuzz/build.log 2>&1 || {
  cat build-fuzz/build.log
  exit 1
}

targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in build-fuzz/fuzz/fuzz_*; do targets+=("$(basename "$bin")"); done
fi

mkdir -p build-fuzz/artifacts build-fuzz/logs
# The targets' scratch folders go in one folder of this run, memory-backed where there is one, which
# goes at the end whatever happens: a target that stops on a finding, a timeout or a memory limit
# ends without removing its own.
shm=/tmp
[ -w /dev/shm ] && shm=/dev/shm
scratch="$(mktemp -d "$shm/kotobane-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
export KOTOBANE_FUZZ_SCRATCH="$scratch"
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# One target: its summary line goes to build-fuzz/logs/<target>.result, its status to .status.
run_one() {
  local t="$1" seeds="tests/fuzz/corpus/$1" work="build-fuzz/corpus/$1" log="build-fuzz/logs/$1.log"
  mkdir -p "$work" "$seeds"  # the work corpus grows from run to run; the committed seeds stay as they are
  # Inputs as long as a real template with its pair list where the target takes one.
  local max_len=1024
  case "$t" in fuzz_rewrite | fuzz_editorbuffer | fuzz_htmllexer) max_len=4096 ;; esac
  if build-fuzz/fuzz/"$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "$seeds" >"$log" 2>&1; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    echo "fuzz: $t: ${runs:-?} runs in ${seconds} s, no findings" >"build-fuzz/logs/$t.result"
    echo 0 >"build-fuzz/logs/$t.status"
  else
    {
      echo "fuzz: $t FAILED (log $log, inputs in build-fuzz/artifacts/):"
      grep -v '^#[0-9]' "$log" | tail -n 60
    } >"build-fuzz/logs/$t.result"
    echo 1 >"build-fuzz/logs/$t.status"
  fi
}

# As many targets at once as there are cores to spare (two at most).
running=0
for t in "${targets[@]}"; do
  rm -f "build-fuzz/logs/$t.status"
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
failed=0
for t in "${targets[@]}"; do
  cat "build-fuzz/logs/$t.result"
  [ "$(cat "build-fuzz/logs/$t.status" 2>/dev/null)" = 0 ] || failed=1
done
exit "$failed"
