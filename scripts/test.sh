#!/usr/bin/env bash
# Runs every test headless: the unit and end-to-end tests of build/, the real
# binary and the render drivers under Xvfb, then the unit tests again built
# with AddressSanitizer and UBSan, the software rasterizer's tests under
# ThreadSanitizer, then every fuzz target for a short time.
# Expects scripts/setup.sh to have run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

echo "== Tests (build/)"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

echo "== Unit tests under AddressSanitizer and UBSan (build-asan/)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTHORNWICK_SANITIZE=ON \
  -DTHORNWICK_BENCH=OFF > /dev/null
cmake --build build-asan -j"$jobs"
# The X display tests and the installed-program tests (the install tree and
# the Debian package) need no second run; the sanitizers watch the rest.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900 -E 'smoke_xvfb|smoke_ending|gpu_drivers|install_tree|debian_package')

echo "== Software rasterizer tests under ThreadSanitizer (build-tsan/)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHORNWICK_TSAN=ON \
  -DTHORNWICK_BENCH=OFF > /dev/null
cmake --build build-tsan -j"$jobs" --target test_raster
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_raster

echo "== Fuzz targets, 30 s each (build-fuzz/)"
bash scripts/fuzz.sh 30
