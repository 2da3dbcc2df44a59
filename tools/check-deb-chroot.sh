#!/usr/bin/env bash
# Installs the .deb made by cpack in a fresh Debian 12 chroot (debootstrap,
# minbase, no recommended packages) and starts the window the way a menu does,
# from the Exec line of its desktop entry, on a private X server of the host.
# Checks that the per-user workspace is made. Needs root, debootstrap, Xvfb.
#   tools/check-deb-chroot.sh build/korvane-randomizer_0.1.0_amd64.deb [CHROOT]
set -euo pipefail
deb=$(realpath "$1")
root=${2:-/tmp/kv-deb-chroot}
[ -d "$root/usr" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
cp "$deb" "$root/tmp/package.deb"
mount -t proc proc "$root/proc"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  umount "$root/tmp/.X11-unix" "$root/proc" 2>/dev/null || true
}
trap cleanup EXIT

chroot "$root" bash -c 'apt-get update -qq &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/package.deb >/dev/null'
chroot "$root" env HOME=/root DISPLAY="$display" bash -c '
  rm -rf /root/.local/share/korvane-randomizer
  cmd=$(sed -n "s/^Exec=//p" /usr/share/applications/org.korvane.Randomizer.desktop)
  cd / && timeout -s TERM 8 $cmd >/tmp/window.log 2>&1 || true
  test -f /root/.local/share/korvane-randomizer/maps/randomizer/temperate.nfo ||
    { echo "FAIL: no workspace"; cat /tmp/window.log; exit 1; }
  kvrand -C /root/.local/share/korvane-randomizer generate --save compact >/dev/null
  kvrand -C /root/.local/share/korvane-randomizer inspect maps/Random.kvmap | head -4'
echo "ok: installed in $root and started from the menu entry"
