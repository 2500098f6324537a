#!/usr/bin/env bash
# Builds tidewell-soak and tidewell-rigsim and runs the soak: the real window against the
# simulated radio with random faults, for the given number of seconds (default 60).
# Further arguments go to tidewell-soak (see tidewell-soak --help), e.g.
#   scripts/soak.sh 2100 --seed 7 --fault-interval 8
# Under xvfb-run the window paints on a virtual X server; without it, offscreen.
# Build folder: build/ (or $TIDEWELL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true

bash scripts/install-deps.sh
dir="${TIDEWELL_BUILD_DIR:-build}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target tidewell-soak tidewell-rigsim

mkdir -p "$dir/xdg-runtime" && chmod 700 "$dir/xdg-runtime"
export XDG_RUNTIME_DIR="$PWD/$dir/xdg-runtime"
soak=("$dir/soak/tidewell-soak" --seconds "$seconds" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" "${soak[@]}"
else
  "${soak[@]}"
fi
