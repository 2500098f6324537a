#!/usr/bin/env bash
# Installs the Debian 12 packages Tidewell needs to build, test and run.
# Idempotent and non-interactive; works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-serialport-dev libgl-dev
  portaudio19-dev libasound2-dev libjack-jackd2-dev libfftw3-dev nlohmann-json3-dev
  libgtest-dev googletest libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core fonts-open-sans fonts-inconsolata
  # Symbols the text fonts lack (the scanner's pause and stop signs) come from here.
  fonts-symbola
  python3 python3-numpy
  libhamlib-utils
  # fldigi, for the test that runs it against the XML-RPC server on its own Xvfb display.
  fldigi
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# A language that writes numbers with a decimal comma, for the tests that prove the
# sharing servers read and write Hamlib's numbers with a point whatever the desktop's
# language is.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
