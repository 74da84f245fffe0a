#!/usr/bin/env bash
# Builds the player and the demo bundle, then runs it: in a window when a
# display is present, otherwise headless for a fixed number of frames, with
# its log, a screenshot and the mixed audio written beside the build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" zeruz-player zeruz_demo_bundle
bin="$root/build/release/bin"
# The bundle: --bundle DIR when given; the road through the front end
# (title, wipe, first page, level) when the events are the demo level's
# script, the short road (a tapped title, the level and back) when they are
# the title tap's, the boot before it when they are that script moved by
# the boot's length (written into the build's data/events); else the demo.
bundle="$bin/Demo"
frames="${ZERUZ_FRAMES:-120}"
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --bundle) bundle="$2"; shift 2 ;;
    --events)
        if [ "$(basename "$2")" = "demo-level.events" ]; then
            bundle="$bin/DemoFrontEnd"
            frames="${ZERUZ_FRAMES:-3600}"
            # On a fresh save every run: a played level's progress would
            # open the carousel on another page and lead another road.
            fresh="$root/build/release/run/save"
            rm -rf "$fresh"
            mkdir -p "$fresh"
            export XDG_STATE_HOME="$fresh" ZERUZ_SANDBOX_ROOT="$fresh/sandbox"
        elif [ "$(basename "$2")" = "title-tap.events" ]; then
            bundle="$bin/DemoRoad"
            # The tap, the 20 s level at 60 frames a second and the way back.
            frames="${ZERUZ_FRAMES:-1400}"
        elif [ "$(basename "$2")" = "demo-boot-level.events" ]; then
            # The same road behind the boot's clip, overlay and load.
            bundle="$bin/DemoBootRoad"
            frames="${ZERUZ_FRAMES:-1800}"
        fi
        args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
set -- "${args[@]+"${args[@]}"}"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZERUZ_HEADLESS:-}" ]; then
    exec "$bin/zeruz-player" --bundle "$bundle" "$@"
fi
out="$root/build/release/run"
mkdir -p "$out"
set +e
"$bin/zeruz-player" --headless --bundle "$bundle" --frames "$frames" \
    --screenshot "$out/last-frame.png" --audio-wav "$out/audio.wav" "$@" 2>&1 | tee "$out/player.log"
status=${PIPESTATUS[0]}
set -e
echo "run: player exited with status $status; log in $out/player.log"
exit "$status"
