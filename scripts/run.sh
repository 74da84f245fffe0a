#!/usr/bin/env bash
# Builds the player and its bundles, then runs the game: in a window when a
# display is present, otherwise headless, where it plays the game's road
# (data/events/demo-level.events: boot, title, carousel, a song level and
# its result) on a fresh save, with its log, a screenshot and the mixed
# audio written beside the build.  --bundle DIR runs another bundle,
# --events FILE plays another script; other options go to the player.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" zeruz-player zeruz_demo_bundle
bin="$root/build/release/bin"
bundle=""
events=""
frames=""
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --bundle | --events | --frames)
        if [ $# -lt 2 ]; then
            echo "run: $1 needs a value" >&2
            exit 2
        fi
        case "$1" in
        --bundle) bundle="$2" ;;
        --events) events="$2" ;;
        --frames) frames="$2" ;;
        esac
        shift 2 ;;
    *) args+=("$1"); shift ;;
    esac
done
headless=1
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${ZERUZ_HEADLESS:-}" ]; then
    headless=""
fi
# Headless, the game alone plays its road: nobody is there to press.
if [ -n "$headless" ] && [ -z "$bundle" ] && [ -z "$events" ]; then
    events="$root/data/events/demo-level.events"
fi
# The bundle and the run's length a script is written for, unless given:
# the game's road (the boot, the title, the first page's 20 s level, its
# result and the carousel back on the page it unlocked); the road through the front end without the boot; the short
# road (a tapped title, the level and back); that road behind the boot's
# clip, overlay and load (written into the build's data/events).
fresh=""
case "$(basename "${events:-none}")" in
demo-level.events) default_bundle="$bin/Game" default_frames=2500 fresh=1 ;;
frontend-road.events) default_bundle="$bin/DemoFrontEnd" default_frames=2100 fresh=1 ;;
title-tap.events) default_bundle="$bin/DemoRoad" default_frames=1400 ;;
demo-boot-level.events) default_bundle="$bin/DemoBootRoad" default_frames=1800 ;;
*) default_bundle="$bin/Game" default_frames=120 ;;
esac
bundle="${bundle:-$default_bundle}"
frames="${frames:-${ZERUZ_FRAMES:-$default_frames}}"
if [ -n "$fresh" ]; then
    # On a fresh save every run: a played level's progress would open the
    # carousel on another page and lead the script another way.
    save="$root/build/release/run/save"
    rm -rf "$save"
    mkdir -p "$save"
    export XDG_STATE_HOME="$save" ZERUZ_SANDBOX_ROOT="$save/sandbox"
fi
if [ -n "$events" ]; then
    args=(--events "$events" "${args[@]+"${args[@]}"}")
fi
set -- "${args[@]+"${args[@]}"}"
if [ -z "$headless" ]; then
    exec "$bin/zeruz-player" --bundle "$bundle" "$@"
fi
out="$root/build/release/run"
mkdir -p "$out"
set +e
"$bin/zeruz-player" --headless --bundle "$bundle" --frames "$frames" \
    --screenshot "$out/last-frame.png" --audio-wav "$out/audio.wav" "$@" 2>&1 | tee "$out/player.log"
status=${PIPESTATUS[0]}
set -e
echo "run: player exited with status $status; log in $out/player.log, last frame in $out/last-frame.png, sound in $out/audio.wav"
exit "$status"
