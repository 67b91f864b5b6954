#!/usr/bin/env bash
# Starts the real binary in a real window under Xvfb, waits for it to reach
# the title menu, checks the log banner, quits it with Escape sent through
# xdotool and expects exit code 0.
set -euo pipefail
binary=$(readlink -f "$1")
files=$(dirname "$binary")/Files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private copy, so the run writes its Debug.txt and Setup.ini there.
cp "$binary" "$work/thornwick"
cp -r "$files" "$work/Files"
rm -f "$work/Files/Debug.txt" "$work/Files/Setup.ini"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -u
work=$1
"$work/thornwick" &
pid=$!
fail() { echo "smoke: $*" >&2; kill -9 "$pid" 2>/dev/null; exit 1; }
win=""
for _ in $(seq 1 300); do
  win=$(xdotool search --name '#269 : Dudiz Thornwick' 2>/dev/null | head -n 1 || true)
  [ -n "$win" ] && break
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its window appeared"
  sleep 0.1
done
[ -n "$win" ] || fail "no window appeared"
for _ in $(seq 1 600); do
  grep -q "Finished Loading" "$work/Files/Debug.txt" 2>/dev/null && break
  sleep 0.1
done
grep -q "Finished Loading" "$work/Files/Debug.txt" || fail "start-up did not finish"
sleep 3  # the loading hold, then the title menu runs
xdotool windowfocus --sync "$win" 2>/dev/null || true
for _ in $(seq 1 50); do
  xdotool key --window "$win" Escape 2>/dev/null || xdotool key Escape
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
  kill -0 "$pid" 2>/dev/null || break
done
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the game did not quit on Escape"
wait "$pid"
status=$?
[ "$status" = 0 ] || fail "exit code $status"
exit 0
DRIVE
chmod +x "$work/drive.sh"

xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$work"

log="$work/Files/Debug.txt"
expected=$'Brenwick\'s Orvane Engine\n----------------------------\nWeek #269\n----------------------------\n#269 : Dudiz Thornwick\n----------------------------\n\nLoading'
actual=$(head -n 8 "$log" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
  echo "smoke: the log banner differs:" >&2
  head -n 8 "$log" >&2
  exit 1
fi
echo "smoke: window up, banner logged, Escape quit with exit code 0"
