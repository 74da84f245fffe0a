#!/usr/bin/env bash
# Builds the release configuration: build/release/bin/zeruz-player and the
# demo bundle in build/release/bin/Demo/.  Extra arguments name the targets
# to build (default: everything).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERUZ_BUILD_DIR:-$root/build/release}"
jobs="${ZERUZ_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -gt 0 ]; then
    cmake --build "$build" --parallel "$jobs" --target "$@"
else
    cmake --build "$build" --parallel "$jobs"
fi
