#!/usr/bin/env bash
# Renders every screen of the game headless at 800x600 and 1280x720 into one
# folder (default: build/contact-sheet) for a quick review of the look, and
# a single overview picture when ImageMagick's montage is installed.
# Expects scripts/setup.sh to have built everything.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/contact-sheet}"
cmake --build build --target contact_sheet assets > /dev/null
./build/contact_sheet "$out"
if command -v montage > /dev/null; then
  montage "$out"/*.png -tile 6x -geometry 400x+4+4 -title "Thornwick" "$out/overview.png" 2> /dev/null &&
    echo "overview: $out/overview.png"
fi
