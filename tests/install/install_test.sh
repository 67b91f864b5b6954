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
cleanup() { [ -n "${xpid:-}" ] && kill "$xpid" 2>/dev/null; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"; }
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
mkdir -m 777 "$work/home" "$work/elsewhere"
touch "$work/stamp"

display=$(for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { echo $n; break; }; done)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

as_player=()
if [ "$(id -u)" = 0 ]; then as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
state="$work/home/.local/state/thornwick"
(cd "$work/elsewhere" && env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work/home" \
   "${as_player[@]}" "$work/moved/bin/thornwick" 2>"$work/stderr") &
pid=$!
for _ in $(seq 1 600); do
  grep -q "Finished Loading" "$state/Debug.txt" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "the game ended during start-up"; }
  sleep 0.1
done
grep -q "Finished Loading" "$state/Debug.txt" 2>/dev/null || { kill -9 "$pid"; fail "start-up did not finish (no $state/Debug.txt)"; }
sleep 3
win=$(xdotool search --name '#269 : Dudiz Thornwick' 2>/dev/null | head -n 1 || true)
for _ in $(seq 1 50); do
  if [ -n "$win" ]; then xdotool key --window "$win" Escape 2>/dev/null || xdotool key Escape; else xdotool key Escape; fi
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done
kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; fail "the game did not quit on Escape"; }
wait "$pid" || fail "exit code $?"

for f in .config/thornwick/Setup.ini .local/state/thornwick/Debug.txt .local/share/thornwick/nuscores.dat; do
  [ -f "$work/home/$f" ] || fail "no $f in the player's home"
done
grep -q "Player files: settings in $work/home/.config/thornwick/" "$state/Debug.txt" || fail "the log does not say where it writes"
newer=$(find "$work/moved" -newer "$work/stamp" -print)
[ -z "$newer" ] || fail "written under the prefix: $newer"
echo "install: installed tree relocated, read-only, run from elsewhere; files in the XDG folders only"
