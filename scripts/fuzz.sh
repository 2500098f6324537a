#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds
# (default 60) on a copy of its seed corpus. A crash fails the run; keep its input in the
# target's corpus folder as a regression case once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"

bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTIDEWELL_FUZZ=ON -DTIDEWELL_CORE_ONLY=ON -DTIDEWELL_BENCH=OFF >/dev/null
# The fuzzers alone: the tree also holds the core's tests, which this run does not use.
targets=()
for dir in fuzz/*/; do
  [ -f "$dir/CMakeLists.txt" ] && targets+=("fuzz_$(basename "$dir")")
done
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"

status=0
for dir in fuzz/*/; do
  name="fuzz_$(basename "$dir")"
  binary="build-fuzz/fuzz/$(basename "$dir")/$name"
  [ -x "$binary" ] || continue
  work="build-fuzz/corpus-$(basename "$dir")"
  rm -rf "$work" && mkdir -p "$work"
  [ -d "$dir/corpus" ] && cp -r "$dir/corpus/." "$work/"
  echo "-- $name for ${seconds}s"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="build-fuzz/$name-" -print_final_stats=1 "$work" 2>"build-fuzz/$name.log"; then
    echo "$name FAILED:"; tail -50 "build-fuzz/$name.log"; status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "build-fuzz/$name.log" | tail -2 || true
  fi
done
exit $status
