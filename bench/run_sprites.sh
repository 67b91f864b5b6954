#!/usr/bin/env bash
# Runs the sprite benchmark in a virtual X display (Mesa's software OpenGL).
# Usage: bench/run_sprites.sh [build-dir] [frames=N] [rounds=N] [only=<name parts, comma-separated>]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
shift || true
exe="$build/bench/bench_sprites"
if [[ ! -x "$exe" ]]; then
  echo "no $exe: build the bench_sprites target first" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$exe" "$@"
