#!/usr/bin/env bash
# Fresh starts of the real game in a virtual X display (Mesa's software
# OpenGL), per driver: the engine test's main sprites and fall-backs (30
# frames per second and slow-system mode) over N starts without a Setup.ini
# of the player's, or with one that names the driver; then, on one more
# start, the processor share of the idle title menu and of the idle pause
# menu (over S seconds each). The driver "picked" is a start with no
# Setup.ini at all, where the game chooses.
# Usage: bench/fresh_starts.sh [build-dir] [starts=N] [idle=S] [only=picked,OpenGL,DX9,DX7]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build"
starts=10
idle=10
only=""
for arg in "$@"; do
  case "$arg" in
    starts=*) starts="${arg#starts=}" ;;
    idle=*) idle="${arg#idle=}" ;;
    only=*) only="${arg#only=}" ;;
    *) build="$arg" ;;
  esac
done
binary="$build/thornwick"
if [[ ! -x "$binary" || ! -d "$build/Files/Common" ]]; then
  echo "no $binary with its Files: build the thornwick target first" >&2
  exit 1
fi
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "fresh_starts: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
xpid=""
gpid=""
cleanup() {
  [[ -n "$gpid" ]] && kill -9 "$gpid" 2>/dev/null
  [[ -n "$xpid" ]] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private X server; -displayfd tells which display number it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/dpy" 2>/dev/null &
xpid=$!
for _ in $(seq 1 100); do [[ -s "$work/dpy" ]] && break; sleep 0.05; done
[[ -s "$work/dpy" ]] || { echo "fresh_starts: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/dpy")"

mkdir -p "$work/game"
cp "$binary" "$work/game/thornwick"
cp -r "$build/Files" "$work/game/Files"
files="$work/game/Files"
log="$files/Debug.txt"
ticks=$(getconf CLK_TCK)

# Starts the game afresh: no log, no scores, no crash marker, and Setup.ini
# holding only the given driver line (none at all for "").
start_game() {
  rm -f "$log" "$files/Setup.ini" "$files/269/crash.dat" "$files/269/nuscores.dat"
  [[ -n "$1" ]] && printf '[Graphics]\r\nGFX Engine = %s\r\n' "$1" >"$files/Setup.ini"
  (cd "$work/game" && exec ./thornwick >/dev/null 2>&1) &
  gpid=$!
  for _ in $(seq 1 900); do
    grep -q "Finished Loading" "$log" 2>/dev/null && return 0
    kill -0 "$gpid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

stop_game() {
  kill -TERM "$gpid" 2>/dev/null
  for _ in $(seq 1 30); do kill -0 "$gpid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$gpid" 2>/dev/null
  wait "$gpid" 2>/dev/null
  gpid=""
}

# The game's processor ticks (all threads) over S seconds, as a share of one
# core in percent.
cpu_share() {
  local t0 t1 s0 s1
  t0=$(awk '{print $14 + $15}' "/proc/$gpid/stat")
  s0=$(date +%s.%N)
  sleep "$idle"
  t1=$(awk '{print $14 + $15}' "/proc/$gpid/stat")
  s1=$(date +%s.%N)
  awk -v t="$((t1 - t0))" -v hz="$ticks" -v s0="$s0" -v s1="$s1" 'BEGIN { printf "%.1f", 100 * t / hz / (s1 - s0) }'
}

window() { xdotool search --name '#269 : Dudiz Thornwick' 2>/dev/null | head -n 1; }

echo "Fresh starts at 800x600 in a window under Xvfb ($starts per driver; idle shares over ${idle} s)"
why=""
printf '%-10s %-14s %-44s %7s %9s %8s %8s\n' "driver" "opened with" "main sprites per start" "median" "fallback" "title %" "pause %"
for driver in picked OpenGL DX9 DX7; do
  if [[ -n "$only" && ",$only," != *",$driver,"* ]]; then continue; fi
  line=""
  [[ "$driver" != picked ]] && line="$driver"
  mains=()
  fallbacks=0
  opened=""
  for _ in $(seq 1 "$starts"); do
    if ! start_game "$line"; then
      mains+=("-")
      stop_game
      continue
    fi
    mains+=("$(grep -m1 "Main sprites :" "$log" | tr -d "\r" | sed 's/.*: //')")
    grep -q "Settings Overwritten" "$log" && fallbacks=$((fallbacks + 1))
    # The log's driver names, as the drivers are called here.
    opened=$(grep "Using .* Driver" "$log" | tail -n 1 | tr -d "\r" | sed 's/^\s*Using //; s/ Driver$//;
      s/DirectX 9/SDL renderer/; s/DirectX 7/software/')
    [[ "$driver" == picked ]] && why=$(grep -m1 "OpenGL draws in software here" "$log" | tr -d "\r" | sed 's/^\s*//')
    stop_game
  done
  median=$(printf '%s\n' "${mains[@]}" | grep -v -- - | sort -n | awk '{v[NR] = $1} END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }')

  # One more start for the idle shares: the title menu, then a game paused.
  title="-"
  pause="-"
  if start_game "$line"; then
    sleep 4  # the loading hold and the menu sliding in
    title=$(cpu_share)
    win=$(window)
    if [[ -n "$win" ]]; then
      xdotool windowfocus --sync "$win" 2>/dev/null
      xdotool key --window "$win" z 2>/dev/null
      sleep 2
      xdotool keydown --window "$win" Escape 2>/dev/null
      sleep 0.3
      xdotool keyup --window "$win" Escape 2>/dev/null
      sleep 1
      pause=$(cpu_share)
    fi
  fi
  stop_game
  printf '%-10s %-14s %-44s %7s %6s/%-2s %8s %8s\n' "$driver" "${opened:--}" "${mains[*]}" "$median" \
    "$fallbacks" "$starts" "$title" "$pause"
done
echo "(fallback: starts that fell to 30 frames per second and slow-system mode; title %, pause %: one"
echo " core's share the idle menu takes)"
[[ -n "$why" ]] && echo "picked: $why"
exit 0
