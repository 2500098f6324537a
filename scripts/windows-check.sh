#!/usr/bin/env bash
# The Windows side, proven on this Linux machine: cross-builds the Qt-free core and its
# tests with MinGW-w64 (posix threads, any compiler warning fails the build), runs every
# test under Wine, then runs the CAT link over a real COM device: Wine's dosdevices map
# COM5 and COM12 onto the pseudo-terminal that the Linux tidewell-rigsim serves.
#
# Everything goes to build-windows/: deps/ (GoogleTest built for Windows from Debian's
# sources, nlohmann-json's headers), core/ (the cross build), wine/ (the Wine prefix),
# com/ (the simulated radio's files). The Linux tidewell-rigsim comes from build/ when
# scripts/test.sh made it, else from a small core build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="$root/build-windows"
jobs="$(nproc)"
mkdir -p "$out"

step_start=$SECONDS
step() { echo "-- $* (at $((SECONDS - step_start)) s)"; }

# --- Tools -----------------------------------------------------------------------------
step "tools"
packages=(g++-mingw-w64-x86-64-posix wine64 googletest nlohmann-json3-dev cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi
wine=/usr/lib/wine/wine64
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# --- Dependencies built for Windows ------------------------------------------------------
step "dependencies"
deps="$out/deps"
if [ ! -f "$deps/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$out/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$deps" >/dev/null
  cmake --build "$out/googletest" -j"$jobs" >/dev/null
  cmake --install "$out/googletest" >/dev/null
fi
# nlohmann-json is headers only; a copy with its package files keeps the host's
# /usr/include out of the cross build.
rm -rf "$deps/include/nlohmann" "$deps/share/cmake/nlohmann_json"
mkdir -p "$deps/include" "$deps/share/cmake"
cp -r /usr/include/nlohmann "$deps/include/"
cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"

# --- Wine ----------------------------------------------------------------------------------
step "wine prefix"
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver
# Started first and on its own, so what it prints (an object dump when a pulled cable
# sends it SIGHUP) goes to a log instead of into this output.
"$wineserver" -k 2>/dev/null || true
# The server runs inside the prefix folder, so that folder must exist before it starts;
# wineboot fills an empty one.
mkdir -p "$WINEPREFIX"
"$wineserver" -p >"$out/wineserver.log" 2>&1
cleanup_wine() { "$wineserver" -k 2>/dev/null || true; }
trap cleanup_wine EXIT
# wineboot creates the prefix the first time and starts Wine's own background processes;
# started here, they do not hold on to the output pipe of the first test program.
"$wine" wineboot --init >/dev/null 2>&1 || true

# --- The core and its tests, built for Windows and run under Wine --------------------------
step "cross build"
cmake -S . -B "$out/core" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DTIDEWELL_CORE_ONLY=ON -DTIDEWELL_BENCH=OFF \
  -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_CXX_FLAGS="-Werror" >/dev/null
cmake --build "$out/core" -j"$jobs"

step "core tests under Wine"
ctest --test-dir "$out/core" --output-on-failure -j"$jobs" --timeout 300

# --- One real COM round trip -------------------------------------------------------------
step "COM round trip"
rigsim="$root/build/src/sim/tidewell-rigsim"
if [ ! -x "$rigsim" ]; then
  cmake -S . -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTIDEWELL_CORE_ONLY=ON \
    -DTIDEWELL_BENCH=OFF >/dev/null
  cmake --build "$out/linux" -j"$jobs" --target tidewell-rigsim >/dev/null
  rigsim="$out/linux/src/sim/tidewell-rigsim"
fi
com="$out/com"
rm -rf "$com" && mkdir -p "$com"
mkfifo "$com/control"
"$rigsim" --link "$com/radio" --quiet <"$com/control" >"$com/rigsim.out" 2>"$com/rigsim.err" &
sim_pid=$!
exec 7>"$com/control"  # the control channel stays open until the end
finish() {
  exec 7>&- || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  cleanup_wine
}
trap finish EXIT
for _ in $(seq 100); do [ -e "$com/radio" ] && break; sleep 0.1; done
[ -e "$com/radio" ] || { echo "tidewell-rigsim did not start:"; cat "$com/rigsim.err"; exit 1; }

# Wine opens \\.\COMn through the symlink dosdevices/comn; COM12 needs the \\.\ form.
ln -sfn "$com/radio" "$WINEPREFIX/dosdevices/com5"
ln -sfn "$com/radio" "$WINEPREFIX/dosdevices/com12"
check="$out/core/tests/windows/tidewell-com-check.exe"

echo "COM5:"
"$wine" "$check" COM5

echo "COM12, then the cable is pulled:"
"$wine" "$check" COM12 --unplug >"$com/unplug.out" 2>&1 &
check_pid=$!
for _ in $(seq 300); do
  grep -q '^ready' "$com/unplug.out" 2>/dev/null && break
  kill -0 "$check_pid" 2>/dev/null || break
  sleep 0.1
done
echo hangup >&7
status=0
wait "$check_pid" || status=$?
cat "$com/unplug.out"
rm -f "$WINEPREFIX/dosdevices/com5" "$WINEPREFIX/dosdevices/com12"
[ "$status" -eq 0 ] || { echo "the COM round trip failed"; exit 1; }
step "done"
