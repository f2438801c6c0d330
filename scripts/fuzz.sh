#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each, all at once. Usage:
#   scripts/fuzz.sh [seconds per target, default 300]
#       long runs; the corpora grow in $PARLIN_BUILD_ROOT/fuzz/corpus/<target>
#   scripts/fuzz.sh --smoke [runs per target, default 2000] [seed, default 1]
#       a reproducible short run: fixed seed and run count, starting from the
#       checked-in seeds only (a fresh corpus in fuzz/smoke/), as the tests use it
# Findings land in $PARLIN_BUILD_ROOT/fuzz[/smoke]/findings/<target>. Exit
# status 1 when any target found a crash, a leak, a timeout or ran out of memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
dir=$root/fuzz

if [ "${1:-}" = --smoke ]; then
  runs=${2:-2000}; seed=${3:-1}
  work=$dir/smoke
  rm -rf "$work"
  # Comparison tracing and corpus reloading make libFuzzer's choices vary
  # from run to run; without them the same seed gives the same inputs.
  limit=(-runs="$runs" -seed="$seed" -use_cmp=0 -reload=0)
  what="$runs runs, seed $seed"
else
  seconds=${1:-300}
  work=$dir
  limit=(-max_total_time="$seconds")
  what="$seconds s"
fi

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPARLIN_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target fuzzers >/dev/null

targets=(decompress_fuzz compress_fuzz pack_fuzz pref_fuzz server_messages_fuzz server_core_fuzz appended_package_fuzz)
declare -A maxlen=([decompress_fuzz]=65536 [compress_fuzz]=200000 [pack_fuzz]=65536 [pref_fuzz]=16384
                   [server_messages_fuzz]=32768 [server_core_fuzz]=65536 [appended_package_fuzz]=16384)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/corpus/$t" "$work/findings/$t"
  cp -n "$top/tests/fuzz/seeds/$t/"* "$work/corpus/$t/" 2>/dev/null || true
  (cd "$work/findings/$t" && exec "$dir/bin/$t" "$work/corpus/$t" "${limit[@]}" \
     -max_len="${maxlen[$t]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
     >"$work/$t.log" 2>&1) &
  pids+=($!)
done

status=0
echo "fuzzing: $what per target"
printf '%-18s %12s %10s %8s %8s  %s\n' target runs exec/s cov corpus result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FINDING (see $work/$t.log)"; status=1; fi
  done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log" | tail -n1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/$t.log" | tail -n1)
  cov=$(grep -o 'cov: [0-9]*' "$work/$t.log" | tail -n1 | cut -d' ' -f2)
  files=$(ls "$work/corpus/$t" | wc -l)
  printf '%-18s %12s %10s %8s %8s  %s\n' "$t" "${done_runs:-?}" "${speed:-?}" "${cov:-?}" "$files" "$result"
done
exit $status
