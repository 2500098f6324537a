#!/usr/bin/env bash
# Installs the package that scripts/package.sh built and checks it (scripts/installed-smoke.sh):
#   scripts/package-check.sh               on this machine with apt, then removes it again
#   scripts/package-check.sh --fresh-root  in a fresh minimal Debian 12 root (debootstrap;
#                                          downloads about 150 MB), proving its dependencies
# lintian, where installed, reviews the package first.
set -euo pipefail
cd "$(dirname "$0")/.."

deb="$(ls build/tidewell_*.deb 2>/dev/null | head -1 || true)"
[ -n "$deb" ] || { echo "no build/tidewell_*.deb: run scripts/package.sh first" >&2; exit 1; }
deb="$PWD/$deb"
# Installing a package takes root.
if [ "$(id -u)" -ne 0 ]; then exec sudo bash "$0" "$@"; fi

if command -v lintian >/dev/null; then
  echo "== lintian =="
  lintian --info --fail-on error,warning "$deb"
fi

if [ "${1:-}" = "--fresh-root" ]; then
  root="$(mktemp -d /tmp/tidewell-root.XXXXXX)"
  chmod 755 "$root"  # it becomes "/", which every user must be able to enter
  umount_all() {
    umount "$root/dev" 2>/dev/null || true
    umount "$root/proc" 2>/dev/null || true
    rm -rf --one-file-system "$root" "$root.log" "$root.apt.log"
  }
  trap umount_all EXIT
  command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null
  echo "== debootstrap bookworm (minbase) into $root =="
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
    { tail -20 "$root.log"; exit 1; }
  mount -t proc proc "$root/proc"
  mount --bind /dev "$root/dev"
  cp "$deb" "$root/tmp/"
  cp scripts/installed-smoke.sh "$root/tmp/"
  echo "== apt-get install ./$(basename "$deb") in the fresh root =="
  chroot "$root" apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")" \
    >"$root.apt.log" 2>&1 || { tail -20 "$root.apt.log"; exit 1; }
  echo "installed with $(grep -c '^Setting up' "$root.apt.log") packages in all"
  chroot "$root" dpkg-query -W -f='${Package} ${Version}: Depends: ${Depends}\n' tidewell
  chroot "$root" bash /tmp/installed-smoke.sh
else
  was_installed=""
  dpkg -s tidewell >/dev/null 2>&1 && was_installed=yes
  remove() { [ -n "$was_installed" ] || dpkg --purge tidewell >/dev/null 2>&1 || true; }
  trap remove EXIT
  echo "== apt-get install ./$(basename "$deb") =="
  apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
  bash scripts/installed-smoke.sh
fi
