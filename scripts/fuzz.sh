#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a while, all at once. Usage:
#   scripts/fuzz.sh [seconds per target, default 300]
# The corpora grow in $PARLIN_BUILD_ROOT/fuzz/corpus/<target>; findings land in
# $PARLIN_BUILD_ROOT/fuzz/findings/<target>. Exit status 1 when any target
# found a crash, a leak, a timeout or ran out of memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${PARLIN_BUILD_ROOT:-$top/build}
seconds=${1:-300}
dir=$root/fuzz

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPARLIN_FUZZ=ON >/dev/null
fi
cmake --build "$dir" --target fuzzers >/dev/null

targets=(decompress_fuzz compress_fuzz pack_fuzz pref_fuzz server_core_fuzz)
declare -A maxlen=([decompress_fuzz]=65536 [compress_fuzz]=200000 [pack_fuzz]=65536 [pref_fuzz]=16384
                   [server_core_fuzz]=65536)
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/findings/$t"
  cp -n "$top/tests/fuzz/seeds/$t/"* "$dir/corpus/$t/" 2>/dev/null || true
  (cd "$dir/findings/$t" && exec "$dir/bin/$t" "$dir/corpus/$t" -max_total_time="$seconds" \
     -max_len="${maxlen[$t]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
     >"$dir/$t.log" 2>&1) &
  pids+=($!)
done

status=0
printf '%-18s %8s %12s %10s %8s %8s  %s\n' target seconds runs exec/s cov corpus result
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then result=clean; else result="FINDING (see $dir/$t.log)"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/$t.log" | tail -n1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/$t.log" | tail -n1)
  cov=$(grep -o 'cov: [0-9]*' "$dir/$t.log" | tail -n1 | cut -d' ' -f2)
  files=$(ls "$dir/corpus/$t" | wc -l)
  printf '%-18s %8s %12s %10s %8s %8s  %s\n' "$t" "$seconds" "${runs:-?}" "${speed:-?}" "${cov:-?}" "$files" "$result"
done
exit $status
