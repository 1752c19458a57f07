#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Nocturo need.
# Run as root; packages already present are left alone.
# --bench: also the peers and tools of the side-by-side benchmark (bench/compare_peers.sh);
#          the normal build and test run never need them.
set -euo pipefail

bench=0
case "${1:-}" in
  "") ;;
  --bench) bench=1 ;;
  *) echo "usage: install-deps.sh [--bench]" >&2; exit 2 ;;
esac

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libqt6svg6
  libgl-dev libegl-dev libxkbcommon-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxtst-dev libxss-dev libasound2-dev libpam0g-dev libsodium-dev
  # the fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizers
  clang libclang-rt-14-dev
  # running headless and the tests' peers
  dbus dbus-x11 python3 python3-dbusmock xvfb xauth socat iproute2
  # the infrared server of the remote-control tests: lircd with --listen, and irsend
  lirc
  # pointer presses and moves on the test X server (the menu click test)
  xdotool
  # a window manager on the test X server: windows activated and the focus given back
  # as on a desktop (the keyboard task test)
  openbox
  # the defragmenter that the "Defragmenter" task starts; the desktop's opener for
  # documents; the decoders Qt Multimedia plays sounds with
  e2fsprogs xdg-utils gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  # the installed files and the Debian package (scripts/package.sh): the icon's PNGs
  # rendered at build time, the checks of the desktop entry, the AppStream metadata and
  # the man pages, CPack's dpkg-shlibdeps, lintian
  librsvg2-bin desktop-file-utils appstream man-db groff-base dpkg-dev lintian
  # the benchmarks (bench/startup_idle.sh, bench/compare_peers.sh): /usr/bin/time, xwininfo
  time x11-utils
)
if [ "$bench" -eq 1 ]; then
  packages+=(
    # the schedulers Nocturo is compared with, a system tray for the "in the tray" rows,
    # and the X watcher's XDamage headers (bench/xwatch.c)
    kshutdown qshutdown trayer libxdamage-dev
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing; run this script as root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
