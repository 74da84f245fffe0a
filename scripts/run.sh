#!/usr/bin/env bash
# Builds the player and the demo bundle, then runs it: in a window when a
# display is present, otherwise headless for a fixed number of frames, with
# its log, a screenshot and the mixed audio written beside the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" zeruz-player zeruz_demo_bundle
bin="$root/build/release/bin"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZERUZ_HEADLESS:-}" ]; then
    exec "$bin/zeruz-player" --bundle "$bin/Demo" "$@"
fi
out="$root/build/release/run"
mkdir -p "$out"
set +e
"$bin/zeruz-player" --headless --bundle "$bin/Demo" --frames "${ZERUZ_FRAMES:-120}" \
    --screenshot "$out/last-frame.png" --audio-wav "$out/audio.wav" "$@" 2>&1 | tee "$out/player.log"
status=${PIPESTATUS[0]}
set -e
echo "run: player exited with status $status; log in $out/player.log"
exit "$status"
