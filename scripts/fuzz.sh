#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for
# SECONDS, as many at once as there are cores (FUZZ_JOBS overrides that).
#   bash scripts/fuzz.sh SECONDS [TARGET...]     (targets: tests/fuzz/CMakeLists.txt)
# Each target starts from its seeds in tests/fuzz/corpus/ and from what earlier
# runs found; new inputs go to build-fuzz/fuzz/corpus/TARGET, never into the
# repository. A crash, leak, sanitizer report, timeout or memory blow-up fails
# the run; the input that caused it is kept under build-fuzz/fuzz/findings/TARGET/
# and its path printed (replay it with build-fuzz/fuzz/fuzz_TARGET PATH).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
shift
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

# FUZZ_SKIP_BUILD=1: the targets are already built there (the test command
# builds them with the sanitizer tests).
if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTHORNWICK_FUZZ=ON -DTHORNWICK_BENCH=OFF > /dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzz_all
fi

# Absolute paths: the targets work in a scratch folder of their own.
out="$(cd "$build" && pwd)/fuzz"
declare -A seeds
names=()
while read -r name seed_dir; do
  seeds[$name]=$seed_dir
  names+=("$name")
done < "$out/targets.txt"
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${seeds[$name]:-}" ] || { echo "no fuzz target '$name' (have: ${names[*]})" >&2; exit 2; }
  done
  names=("$@")
fi

# UBSan reports end the run like any crash; leaks are findings too.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

run_one() {
  local name=$1 log="$out/logs/$1.log" findings="$out/findings/$1"
  mkdir -p "$out/corpus/$name" "$findings" "$out/logs"
  # The first folder receives new inputs; the seeds are only read.
  rm -f "$out/logs/$name.rc"
  local rc=0
  "$out/fuzz_$name" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" \
    "$out/corpus/$name" "${seeds[$name]}" > "$log" 2>&1 || rc=$?
  echo "$rc" > "$out/logs/$name.rc"
}

# Findings of earlier runs stay, so only files newer than this marker count.
mkdir -p "$out"
marker="$out/.fuzz-started"
touch "$marker"
echo "Fuzzing ${names[*]} for ${seconds} s each, $jobs at a time"
failed=0
report() {
  local name=$1 log="$out/logs/$1.log"
  local rc runs cov
  rc=$(cat "$out/logs/$name.rc")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -oE '(DONE|INITED) +cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1 | sed -E 's/^[A-Z]+ +//' || true)
  if [ "$rc" = 0 ]; then
    echo "  $name: ${runs:-?} runs, ${cov:-?}"
    return
  fi
  failed=1
  echo "  $name: FAILED (exit $rc); the end of $log:"
  tail -n 40 "$log" | sed 's/^/    /'
  local found
  found=$(find "$out/findings/$name" -type f -newer "$marker" 2>/dev/null || true)
  if [ -n "$found" ]; then
    while read -r f; do echo "  crashing input: $f"; done <<< "$found"
  else
    echo "  (no input was saved: see the log)"
  fi
}
running=()
# Reports the targets that have finished and keeps the others in `running`.
collect() {
  local still=() n
  for n in "${running[@]}"; do
    if [ -f "$out/logs/$n.rc" ]; then report "$n"; else still+=("$n"); fi
  done
  running=("${still[@]}")
}
for name in "${names[@]}"; do
  rm -f "$out/logs/$name.rc"
done
for name in "${names[@]}"; do
  while [ "${#running[@]}" -ge "$jobs" ]; do
    wait -n || true
    collect
  done
  run_one "$name" &
  running+=("$name")
done
wait || true
collect
if [ "$failed" != 0 ]; then
  echo "Fuzzing found faults (inputs above)." >&2
  exit 1
fi
echo "Fuzzing found nothing."
