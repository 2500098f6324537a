#!/usr/bin/env bash
# Runs Tidewell against the built-in simulated FTDX-10.
#
# The simulated radio (tidewell-rigsim) serves a pseudo-terminal; a copy of Tidewell in its
# own demo folder (build/demo) is pointed at it, so the demo never touches the settings,
# memories or log of a real installation. Closing the window stops the simulated radio.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tidewell tidewell-rigsim

demo="$PWD/build/demo"
mkdir -p "$demo"
# Tidewell keeps its files beside its executable, so the demo runs its own copy.
cp -f build/src/app/tidewell "$demo/tidewell"
port="$demo/ftdx10-sim"

build/src/sim/tidewell-rigsim --link "$port" >"$demo/rigsim.out" 2>"$demo/rigsim.err" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$port" ] && break; sleep 0.1; done

# Point the demo's settings at the simulated radio (other saved values are kept).
python3 - "$demo/Tidewell_Settings.json" "$port" <<'PY'
import json, os, sys
path, port = sys.argv[1], sys.argv[2]
settings = {}
if os.path.exists(path):
    try:
        with open(path, encoding="utf-8") as f:
            loaded = json.load(f)
        if isinstance(loaded, dict):
            settings = loaded
    except (OSError, ValueError):
        pass
settings["port"] = port
with open(path, "w", encoding="utf-8") as f:
    json.dump(settings, f, indent=2)
PY

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running under a virtual X server (xvfb-run). Close with Ctrl+C."
  xvfb-run -a -s "-screen 0 1920x1080x24" "$demo/tidewell"
else
  "$demo/tidewell"
fi
