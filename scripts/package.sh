#!/usr/bin/env bash
# Builds the Debian package build/tidewell_<version>_<arch>.deb. It reuses the build/ tree
# that scripts/test.sh made (only the two programs and the icon and man page files are
# built, so after a test run nothing is compiled again); the package's dependencies are
# computed from the shared libraries the programs link.
# Usage: scripts/package.sh        then scripts/package-check.sh to install and start it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tidewell tidewell-rigsim tidewell_install_files

rm -f build/tidewell_*.deb
if ! (cd build && cpack -G DEB) >build/cpack.log 2>&1; then
  cat build/cpack.log
  echo "cpack failed" >&2
  exit 1
fi
deb="$(ls build/tidewell_*.deb)"
echo "$deb"
dpkg-deb --field "$deb" Package Version Architecture Installed-Size Depends Recommends
