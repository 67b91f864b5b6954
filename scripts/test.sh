#!/usr/bin/env bash
# Runs every test headless: the unit and end-to-end tests of build/, and the
# real binary under Xvfb. Expects scripts/setup.sh to have run.
set -euo pipefail
cd "$(dirname "$0")/.."
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
