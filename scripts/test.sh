#!/usr/bin/env bash
# Runs every test headless and prints how long each stage took:
#   build/      (the plain build of setup.sh) every test: unit and end-to-end,
#               the layering check, the real binary and the render drivers
#               under Xvfb, the install tree and the Debian package;
#   build-san/  (clang with AddressSanitizer, UBSan and the fuzzers' coverage:
#               one build serves both) the unit tests again under the
#               sanitizers (the end-to-end runs are build/'s), and every fuzz
#               target for 30 s;
#   build-tsan/ the software rasterizer's tests under ThreadSanitizer;
#   the contact sheet (scripts/contact_sheet.sh) must finish and show every
#   screen at both sizes.
# Stages that wait on different things overlap: the sanitizer build compiles
# while build/'s tests run, and the fuzz targets run their fixed 30 s beside
# the sanitizer tests and the ThreadSanitizer build. Each overlapping stage
# writes a log under build-logs/, printed when the stage ends. Builds go
# through ccache when it is installed, so a second run rebuilds only what
# changed. Expects scripts/setup.sh to have run.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs="$PWD/build-logs"
rm -rf "$logs"
mkdir -p "$logs"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The same cache serves a clone in another folder.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
fi

declare -A title pids took result
order=()
failed=()
start=$SECONDS
# stage ID TITLE COMMAND...: runs COMMAND in the background, its output in
# build-logs/ID.log.
stage() {
  local id=$1
  title[$id]=$2
  shift 2
  order+=("$id")
  (
    local begun=$SECONDS rc=0
    "$@" || rc=$?
    echo $((SECONDS - begun)) > "$logs/$id.time"
    exit $rc
  ) > "$logs/$id.log" 2>&1 &
  pids[$id]=$!
}
# finish ID: waits for the stage, prints its log and its time.
finish() {
  local id=$1 rc=0
  wait "${pids[$id]}" || rc=$?
  took[$id]=$(cat "$logs/$id.time" 2> /dev/null || echo 0)
  result[$id]=$rc
  echo "== ${title[$id]} (${took[$id]} s, exit $rc)"
  cat "$logs/$id.log"
  [ "$rc" = 0 ] || failed+=("${title[$id]}")
}

tests_plain() {
  cd build && ctest --output-on-failure -j"$jobs" --timeout 600
}

# -O1 with line tables only, as the sanitizers advise: the instrumented
# tests stay quick, and stack traces keep their lines. The compiler runs at a
# low priority: build/'s tests beside it include real-time ones (the Xvfb
# runs, a server that must stop within two seconds), and they come first.
build_san() {
  CC=clang CXX=clang++ nice -n 15 cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
    -DTHORNWICK_FUZZ=ON -DTHORNWICK_BENCH=OFF -DTHORNWICK_WERROR=ON "${launcher[@]}" > /dev/null &&
    nice -n 15 cmake --build build-san -j"$jobs"
}

# The unit tests under the sanitizers: not the end-to-end runs of the whole
# program (EndToEnd*, and text_fits_every_screen, which renders every screen
# at three sizes), the X display tests, the installed-program tests, the
# score server's runs on a PostgreSQL cluster or the fuzz targets' smoke
# runs, which run elsewhere.
tests_san() {
  cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure -j"$jobs" --timeout 900 \
    -E '^(smoke_xvfb|smoke_ending|gpu_drivers|install_tree|debian_package|desktop_files|text_fits_every_screen|layering.*|fuzz_.*_smoke|server_postgresql|server_deployment)$|^EndToEnd'
}

# Fuzzing runs for a fixed time, so at a low priority it only makes fewer
# runs while the sanitizer tests beside it go first.
fuzz() { FUZZ_BUILD_DIR=build-san FUZZ_SKIP_BUILD=1 nice -n 15 bash scripts/fuzz.sh 30; }

tests_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHORNWICK_TSAN=ON \
    -DTHORNWICK_BENCH=OFF -DTHORNWICK_WERROR=ON "${launcher[@]}" > /dev/null &&
    nice -n 10 cmake --build build-tsan -j"$jobs" --target test_raster &&
    TSAN_OPTIONS=halt_on_error=1 build-tsan/test_raster
}

# The contact sheet: every screen at 800x600 and 1280x720; a screen that
# hangs (a key wait the script never answers) stops it at the time-out.
contact_sheet() {
  local out=build/contact-sheet expected=24
  rm -rf "$out"
  timeout 300 bash scripts/contact_sheet.sh "$out" || return 1
  local n
  n=$(ls "$out"/*x*_*.png | wc -l)
  echo "$n screens"
  [ "$n" -ge "$expected" ]
}

stage plain "Tests (build/)" tests_plain
stage contact "Contact sheet (build/contact-sheet/)" contact_sheet
stage san-build "Sanitizer and fuzzing build (build-san/)" build_san
finish plain
finish contact
finish san-build
if [ "${result[san-build]}" != 0 ]; then
  stage tsan "Rasterizer tests under ThreadSanitizer (build-tsan/)" tests_tsan
  finish tsan
else
  stage fuzz "Fuzz targets, 30 s each (build-san/)" fuzz
  stage san-tests "Unit tests under AddressSanitizer and UBSan (build-san/)" tests_san
  stage tsan "Rasterizer tests under ThreadSanitizer (build-tsan/)" tests_tsan
  finish san-tests
  finish tsan
  finish fuzz
fi

echo "== Time per stage (wall clock; stages overlap)"
for id in "${order[@]}"; do
  printf '  %5d s  %-58s exit %s\n' "${took[$id]}" "${title[$id]}" "${result[$id]}"
done
echo "  whole test command: $((SECONDS - start)) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "Every stage passed."
