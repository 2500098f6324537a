#!/usr/bin/env bash
# Checks an installed tidewell package where it is installed (this machine or a fresh
# root): the menu entry and its icon, the man pages, tidewell-rigsim and tidewell-catcheck
# on the PATH, and the program started from the menu's command by an ordinary user with an
# empty home, offscreen, keeping its files in that user's data folder and closing cleanly
# on SIGTERM.
# Run as root (it starts the program as the unprivileged user "nobody").
set -euo pipefail

fail() { echo "FAILED: $*" >&2; exit 1; }

desktop=/usr/share/applications/tidewell.desktop
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
grep -qx 'Categories=Network;HamRadio;' "$desktop" || fail "desktop entry lacks Network;HamRadio;"
exec_line="$(sed -n 's/^Exec=//p' "$desktop")"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in 16 22 24 32 48 64 128 256; do
  png="/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -s "$png" ] || fail "missing icon $png"
  # Width and height from the PNG header, as four big-endian bytes each.
  dims="$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ')"
  side="0 0 $((size >> 8)) $((size & 255))"
  [ "$dims" = " $side $side" ] || fail "$png is not ${size}x${size} ($dims)"
done
[ -s /usr/share/man/man1/tidewell.1.gz ] || fail "missing man page tidewell(1)"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop"; fi

command -v tidewell-rigsim >/dev/null || fail "tidewell-rigsim is not on the PATH"
tidewell-rigsim --help >/dev/null || fail "tidewell-rigsim --help failed"
command -v tidewell-catcheck >/dev/null || fail "tidewell-catcheck is not on the PATH"
tidewell-catcheck --help >/dev/null || fail "tidewell-catcheck --help failed"
[ -s /usr/share/man/man1/tidewell-catcheck.1.gz ] || fail "missing man page tidewell-catcheck(1)"

home="$(mktemp -d)"
runtime="$(mktemp -d)"
chown nobody "$home" "$runtime"
chmod 700 "$runtime"
cleanup() { rm -rf "$home" "$runtime"; }
trap cleanup EXIT

# The environment of a desktop session, reduced to what matters here.
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="$runtime" sh -c "exec $exec_line" >"$runtime/out.txt" 2>&1 &
pid=$!

data="$home/.local/share/Tidewell"
log="$data/rig_log.csv"
for _ in $(seq 300); do
  if [ -f "$log" ] && grep -q 'COM port' "$log"; then break; fi
  kill -0 "$pid" 2>/dev/null || { cat "$runtime/out.txt"; fail "tidewell ended at start-up"; }
  sleep 0.1
done
grep -q 'COM port' "$log" 2>/dev/null || { cat "$runtime/out.txt"; fail "no start-up lines in $log"; }
sleep 1  # let the automatic connect and the start-up readout come and go

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 0 ] || { cat "$runtime/out.txt"; fail "tidewell exited with status $status on SIGTERM"; }

for name in Tidewell_Settings.json rig_memories.json rig_log.csv; do
  [ -s "$data/$name" ] || fail "missing $data/$name"
done
grep -q "Data folder: $data (Tidewell is installed in /usr/bin" "$log" ||
  fail "the start-up lines do not name the data folder"
grep -q "Log file: $data/rig_log.csv" "$log" || fail "the log file is not in the data folder"
echo "installed tidewell: menu entry, icons, man page, tidewell-rigsim and a clean start and close"
echo "its first log rows:"
head -n 14 "$log"
echo "files kept in $data:"
ls -l "$data"
