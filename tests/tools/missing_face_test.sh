#!/usr/bin/env bash
# A font face missing at build time: the asset generator fails, naming the
# face and the package that installs it, and ships no stand-in font.
# Usage: missing_face_test.sh ASSETGEN SCRATCH_FOLDER
set -uo pipefail
assetgen=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/fonts"
# Every face but the main one is there: the main one is the one reported.
for f in opentype/dosis/Dosis-Bold.otf opentype/bebas-neue/BebasNeue-Regular.otf \
  opentype/league-spartan/LeagueSpartan-ExtraBold.otf; do
  mkdir -p "$scratch/fonts/$(dirname "$f")"
  cp "/usr/share/fonts/$f" "$scratch/fonts/$f"
done
out=$(ASSETGEN_FONT_ROOT="$scratch/fonts" "$assetgen" "$scratch/Files" fonts 2>&1)
rc=$?
echo "$out"
fail() { echo "FAIL: $*"; exit 1; }
[ "$rc" -ne 0 ] || fail "the generator succeeded without the face"
grep -q "Lato Bold" <<< "$out" || fail "the message does not name the face"
grep -q "fonts-lato" <<< "$out" || fail "the message does not name the package"
[ ! -e "$scratch/Files/Common/November.ttf" ] || fail "a font was shipped in the missing face's place"
# With the face back, the same run succeeds.
mkdir -p "$scratch/fonts/truetype/lato"
cp /usr/share/fonts/truetype/lato/Lato-Bold.ttf "$scratch/fonts/truetype/lato/"
ASSETGEN_FONT_ROOT="$scratch/fonts" "$assetgen" "$scratch/Files" fonts || fail "the generator failed with every face there"
[ -s "$scratch/Files/Common/November.ttf" ] || fail "no November.ttf with the face there"
rm -rf "$scratch"
echo "PASS"
