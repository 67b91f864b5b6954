#!/usr/bin/env bash
# Builds the Debian package with CPack, checks its control data and file
# list, installs it with apt-get (root only: this changes the machine), plays
# the installed game as an ordinary user with a scratch home, checks the
# server's unit is installed but not enabled, and removes the package again.
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d)
installed=""
cleanup() {
  [ -n "$installed" ] && apt-get remove -y -o DPkg::Lock::Timeout=300 thornwick >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/thornwick_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libc6 libsqlite3-0 libmicrohttpd12; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' > "$work/list"
if grep -vE '^\./usr/(bin/thornwick|bin/thornwick_server|share/thornwick/Files/|share/doc/thornwick/|share/applications/thornwick\.desktop$|share/metainfo/org\.thornwick\.Thornwick\.metainfo\.xml$|share/icons/hicolor/[0-9]+x[0-9]+/apps/thornwick\.png$|lib/systemd/system/thornwick-server\.service$)' "$work/list"; then
  fail "unexpected files in the package (above)"
fi
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
grep -E 'postinst|prerm|postrm' <<<"$control" && fail "maintainer scripts would enable the unit"
# Read whole before matching: grep -q stopping early would break the pipe.
unit=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/thornwick-server.service)
grep -q "^ExecStart=/usr/bin/thornwick_server " <<<"$unit" ||
  fail "the unit does not name /usr/bin/thornwick_server"
if dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/bin/*' | grep -ac "$build" > /dev/null; then
  echo "package: note: the binaries hold the build path (debug file names)" >&2
fi

if [ "$(id -u)" != 0 ]; then
  echo "package: not root, so the package was built and checked but not installed"
  exit 77
fi
if dpkg -s thornwick >/dev/null 2>&1; then fail "thornwick is already installed on this machine"; fi
apt-get install -y -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
[ -f /usr/lib/systemd/system/thornwick-server.service ] || [ -f /lib/systemd/system/thornwick-server.service ] ||
  fail "the unit is not installed"
ls /etc/systemd/system/*.wants/thornwick-server.service 2>/dev/null && fail "the unit was enabled"
bash "$(dirname "$0")/play_installed.sh" /usr/bin/thornwick /usr/share/thornwick
echo "package: built, installed with apt-get, played from /usr/bin, unit not enabled"
