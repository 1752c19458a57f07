#!/usr/bin/env bash
# Configures and builds Nocturo into build/ (pass extra CMake options as arguments,
# e.g. -DNOCTURO_SANITIZE=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build --parallel "$(nproc)"
