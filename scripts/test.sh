#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test and every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh "$@"
# Here a test whose peer tool (Xvfb, dbus-daemon, dbusmock, ip, …) is missing fails
# instead of skipping, so a machine without one cannot pass.
export NOCTURO_REQUIRE_PEERS=1
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)"
# Every reader of outside input over its fuzz corpus and a fixed number of further runs.
scripts/fuzz.sh --check
