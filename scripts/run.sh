#!/usr/bin/env bash
# Installs what is missing, builds Nocturo and starts it (arguments go to nocturo).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/bin/nocturo "$@"
