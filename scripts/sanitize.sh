#!/usr/bin/env bash
# Builds and runs the suite under a sanitizer.
#   scripts/sanitize.sh address   ASan + UBSan, whole suite (build-asan/)
#   scripts/sanitize.sh thread    TSan, the Qt-free core only (build-tsan/): uninstrumented
#                                 Qt would give false reports
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:?address or thread}"

bash scripts/install-deps.sh
extra=()
[ "$kind" = thread ] && extra+=(-DTIDEWELL_CORE_ONLY=ON)
dir="build-${kind/address/asan}"
dir="${dir/thread/tsan}"
# Line tables are all a sanitizer report needs, and full debug information costs a fifth
# of the compile time.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DTIDEWELL_SANITIZE="$kind" \
  -DTIDEWELL_BENCH=OFF "${extra[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
mkdir -p "$dir/xdg-runtime" && chmod 700 "$dir/xdg-runtime"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/$dir/xdg-runtime" \
  ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600
