#!/usr/bin/env bash
# The real binary ended from outside: SIGTERM on the title menu ends it
# within a second through the closing save (exit code 0, "Closing Up" in
# the log, Setup.ini written, no key needed); a display that goes away (its
# X server stopped) ends it promptly with Setup.ini saved, instead of
# leaving a process spinning on the dead connection.
set -uo pipefail
binary=$(readlink -f "$1")
files=$(dirname "$binary")/Files
work=$(mktemp -d)
xpid=""
gpid=""
cleanup() {
  [ -n "$gpid" ] && kill -9 "$gpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "ending smoke: $*" >&2; exit 1; }

# A private X server; -displayfd tells which display number it took.
start_x() {
  rm -f "$work/dpy"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/dpy" 2>/dev/null &
  xpid=$!
  for _ in $(seq 1 100); do [ -s "$work/dpy" ] && break; sleep 0.05; done
  [ -s "$work/dpy" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/dpy")"
}

# A fresh copy of the game, started on that display and waited into the
# title menu.
start_game() {
  rm -rf "$work/game"
  mkdir -p "$work/game"
  cp "$binary" "$work/game/thornwick"
  cp -r "$files" "$work/game/Files"
  rm -f "$work/game/Files/Debug.txt" "$work/game/Files/Setup.ini"
  "$work/game/thornwick" &
  gpid=$!
  for _ in $(seq 1 600); do
    grep -q "Finished Loading" "$work/game/Files/Debug.txt" 2>/dev/null && break
    kill -0 "$gpid" 2>/dev/null || fail "the game ended during start-up"
    sleep 0.1
  done
  grep -q "Finished Loading" "$work/game/Files/Debug.txt" || fail "start-up did not finish"
  sleep 3  # the loading hold, then the title menu
}

# Waits up to $2 tenths of a second for the game to end; its exit code.
wait_end() {
  for _ in $(seq 1 "$1"); do
    kill -0 "$gpid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$gpid" 2>/dev/null && return 255
  wait "$gpid"
  local status=$?
  gpid=""
  return $status
}

# 1. SIGTERM on the title menu.
start_x
start_game
kill -TERM "$gpid"
wait_end 12
status=$?
[ "$status" = 255 ] && fail "SIGTERM: still running a second later"
[ "$status" = 0 ] || fail "SIGTERM: exit code $status"
grep -q "Closing Up" "$work/game/Files/Debug.txt" || fail "SIGTERM: no \"Closing Up\" in the log"
[ -f "$work/game/Files/Setup.ini" ] || fail "SIGTERM: Setup.ini was not written"

# 2. The X server goes away under the title menu.
start_game
kill "$xpid"
wait "$xpid" 2>/dev/null
xpid=""
wait_end 50
status=$?
[ "$status" = 255 ] && fail "lost display: still running five seconds later"
[ "$status" = 0 ] && fail "lost display: ended as if all were well"
grep -q "The display was lost" "$work/game/Files/Debug.txt" || fail "lost display: not logged"
[ -f "$work/game/Files/Setup.ini" ] || fail "lost display: Setup.ini was not written"
echo "ending smoke: SIGTERM closed with the save in time; a lost display ended the game with the save"
