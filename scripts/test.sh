#!/usr/bin/env bash
# Builds Tidewell and runs the whole test suite; exits non-zero on any failure.
# Usage: scripts/test.sh            (build folder: build/)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
mkdir -p build/xdg-runtime && chmod 700 build/xdg-runtime
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/build/xdg-runtime" \
  ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
