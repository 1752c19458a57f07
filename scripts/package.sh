#!/usr/bin/env bash
# Builds the Debian package nocturo_<version>-<release>_<arch>.deb with CPack into
# build-package/ (NOCTURO_PACKAGE_BUILD names another folder), then checks it: lintian,
# desktop-file-validate, appstreamcli and man on the files it holds. Any error fails.
# Installs what is missing first (scripts/install-deps.sh: dpkg-dev, lintian,
# desktop-file-utils, appstream, man-db, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${NOCTURO_PACKAGE_BUILD:-build-package}

# Debian's hardening flags, as a package built by dpkg-buildpackage gets them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DNOCTURO_BUILD_TESTS=OFF -DNOCTURO_BUILD_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
  "-DCMAKE_MODULE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/nocturo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/nocturo_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "package: CPack made no nocturo_*.deb" >&2; exit 1; }

# The files as installed: the desktop entry, AppStream metadata and man pages.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/nocturo.desktop"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { printf 'package: %s: %s\n' "${page##*/}" "$warnings" >&2; exit 1; }
done

# Kept warnings are listed in README.md ("The Debian package").
lintian --fail-on error "$deb"

echo "package: $deb ($(dpkg-deb -f "$deb" Installed-Size) KiB installed)"
