#!/usr/bin/env bash
# Installs the build into a scratch prefix, checks the file list, moves the
# tree elsewhere (it must be relocatable), makes it read-only and runs the
# installed game under Xvfb from another working folder with a scratch home:
# it must reach the title, quit on Escape, and write its files only to the
# XDG folders of that home. Run as root, the game runs as the user nobody.
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d)
chmod 755 "$work"
cleanup() { chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" >/dev/null
(cd "$work/first" && find . -type f | sort) > "$work/list"
for want in ./bin/thornwick ./bin/thornwick_server ./lib/systemd/system/thornwick-server.service \
            ./share/doc/thornwick/README.md ./share/doc/thornwick/thornwick_server.conf \
            ./share/thornwick/Files/Common/FONTS.txt ./share/thornwick/Files/Common/FontLicences/Lato.txt; do
  grep -qxF "$want" "$work/list" || fail "missing $want"
done
[ "$(grep -c '^./share/thornwick/Files/269/' "$work/list")" -gt 0 ] || fail "no game folder assets"
# Nothing but the program, its assets, docs, the desktop files and the unit.
if grep -vE '^\./(bin/thornwick|bin/thornwick_server|share/thornwick/Files/|share/doc/thornwick/|share/applications/|share/metainfo/|share/icons/hicolor/|lib/systemd/system/thornwick-server\.service$)' "$work/list"; then
  fail "unexpected files installed (above)"
fi
grep -E 'test_|bench|Debug\.txt|Setup\.ini|nuscores|crash\.dat|\.generated' "$work/list" && fail "build leftovers installed"
grep -q "$build" "$work/first/lib/systemd/system/thornwick-server.service" && fail "the unit names the build folder"
grep -qx "ExecStart=$work/first/bin/thornwick_server --config /etc/thornwick/thornwick_server.conf" \
  "$work/first/lib/systemd/system/thornwick-server.service" || fail "the unit does not name the installed server"

# Relocated and read-only.
mv "$work/first" "$work/moved"
chmod -R a-w "$work/moved"
bash "$(dirname "$0")/play_installed.sh" "$work/moved/bin/thornwick" "$work/moved"
if [ "$(id -u)" = 0 ] && ! command -v setpriv >/dev/null; then
  echo "install: no setpriv, so the read-only home is not tried (root writes anywhere)"
else
  bash "$(dirname "$0")/play_installed.sh" "$work/moved/bin/thornwick" "$work/moved" unwritable-home
fi
# A portable unpack ("Files/" beside the program) the player cannot write:
# the real writability check, not the installed layout, sends the files to
# the XDG folders. Only meaningful when the game runs as an ordinary user.
if [ "$(id -u)" != 0 ] || command -v setpriv >/dev/null; then
  mkdir "$work/portable"
  cp "$build/thornwick" "$work/portable/"
  cp -r "$work/moved/share/thornwick/Files" "$work/portable/Files"
  chmod -R a-w "$work/portable"
  bash "$(dirname "$0")/play_installed.sh" "$work/portable/thornwick" "$work/portable"
fi
echo "install: installed tree relocated and read-only; files in the XDG folders only"
