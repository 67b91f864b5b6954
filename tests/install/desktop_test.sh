#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators, and the
# generated icon exists at every hicolor size with those dimensions.
set -euo pipefail
source_dir=$1
build=$2
desktop-file-validate "$source_dir/packaging/thornwick.desktop"
appstreamcli validate --no-net "$build/packaging/org.thornwick.Thornwick.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
  icon="$build/icons/hicolor/${size}x${size}/apps/thornwick.png"
  [ -f "$icon" ] || { echo "desktop: no $icon" >&2; exit 1; }
  # PNG width and height: big-endian words at bytes 16 and 20.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || { echo "desktop: $icon is $dims" >&2; exit 1; }
done
for shot in $(grep -o '[a-z_0-9]*\.png' "$build/packaging/org.thornwick.Thornwick.metainfo.xml"); do
  [ -f "$source_dir/packaging/screenshots/$shot" ] || { echo "desktop: screenshot $shot not in packaging/screenshots" >&2; exit 1; }
done
echo "desktop: entry and metainfo valid, icon at every size"
