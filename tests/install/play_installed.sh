#!/usr/bin/env bash
# Plays an installed game as a player would: under its own Xvfb, from a
# working folder of its own, with a scratch home (as the user nobody when run
# as root). It must reach the title and quit on Escape, write Setup.ini,
# Debug.txt and nuscores.dat to the XDG folders of that home, say so in the
# log, and write nothing under the installed tree given as the second
# argument. With a third argument "unwritable-home" the home is read-only:
# the game must still reach the title and quit, naming the folders it could
# not make on standard error.
set -euo pipefail
program=$1
tree=$2
mode=${3:-}
work=$(mktemp -d)
chmod 755 "$work"
xpid=""
pid=""
# The game goes first: a test cut short (a time-out) must not leave it running.
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "play: $*" >&2; exit 1; }
mkdir -m 777 "$work/home" "$work/elsewhere"
[ "$mode" = unwritable-home ] && chmod 555 "$work/home"
touch "$work/stamp"
display=$(for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { echo $n; break; }; done)
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

as_player=()
if [ "$(id -u)" = 0 ]; then as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
state="$work/home/.local/state/thornwick"
# exec: $! is the game itself, so a kill reaches it (and with it the pipe
# ctest waits on).
(cd "$work/elsewhere" && exec env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" HOME="$work/home" \
   "${as_player[@]}" "$program" 2>"$work/stderr") &
pid=$!
# Started: the log says "Finished Loading"; without a log (a read-only
# home) the window must appear, then the loading hold pass.
started() {
  if [ "$mode" = unwritable-home ]; then
    xdotool search --name '#269 : Dudiz Thornwick' >/dev/null 2>&1
  else
    grep -q "Finished Loading" "$state/Debug.txt" 2>/dev/null
  fi
}
for _ in $(seq 1 600); do
  started && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/stderr" >&2; fail "the game ended during start-up"; }
  sleep 0.1
done
started || { kill -9 "$pid"; fail "start-up did not finish (no $state/Debug.txt or window)"; }
[ "$mode" = unwritable-home ] && sleep 3  # the window opens before the assets load
sleep 3
win=$(xdotool search --name '#269 : Dudiz Thornwick' 2>/dev/null | head -n 1 || true)
for _ in $(seq 1 50); do
  if [ -n "$win" ]; then xdotool key --window "$win" Escape 2>/dev/null || xdotool key Escape; else xdotool key Escape; fi
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done
kill -0 "$pid" 2>/dev/null && { kill -9 "$pid"; fail "the game did not quit on Escape"; }
wait "$pid" || fail "exit code $?"

newer=$(find "$tree" -newer "$work/stamp" -print)
[ -z "$newer" ] || fail "written under the installed tree: $newer"
if [ "$mode" = unwritable-home ]; then
  for folder in .config/thornwick/ .local/state/thornwick/ .local/share/thornwick/; do
    grep -q "^thornwick: cannot write to $work/home/$folder" "$work/stderr" || { cat "$work/stderr" >&2; fail "stderr does not name $folder"; }
  done
  echo "play: read-only home: title reached, quit with Escape, the folders named on stderr"
  exit 0
fi
for f in .config/thornwick/Setup.ini .local/state/thornwick/Debug.txt .local/share/thornwick/nuscores.dat; do
  [ -f "$work/home/$f" ] || fail "no $f in the player's home"
done
grep -q "Player files: settings in $work/home/.config/thornwick/" "$state/Debug.txt" || fail "the log does not say where it writes"
echo "play: title reached, quit with Escape; files in the XDG folders only"
