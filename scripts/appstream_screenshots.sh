#!/usr/bin/env bash
# Takes the screenshots of the AppStream metainfo from the game itself:
# renders every screen headless (scripts/contact_sheet.sh) and copies the
# ones the metainfo lists into packaging/screenshots/. Publish that folder at
# the address given by THORNWICK_SCREENSHOT_URL (a CMake setting).
set -euo pipefail
cd "$(dirname "$0")/.."
sheet=$(mktemp -d)
trap 'rm -rf "$sheet"' EXIT
bash scripts/contact_sheet.sh "$sheet" > /dev/null
mkdir -p packaging/screenshots
for shot in title_hiscores play_stage1 play_stage2; do
  cp "$sheet/1280x720_$shot.png" "packaging/screenshots/$shot.png"
done
echo "screenshots: packaging/screenshots/"
