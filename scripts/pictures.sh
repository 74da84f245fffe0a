#!/usr/bin/env bash
# Runs the picture suite through the release player (every picture bundle,
# on the render thread and on the main thread, checked at its probe points)
# and writes build/release/pictures/contact-sheet.png: every picture scaled
# down under its bundle's name.  The sheet is written even when a picture
# fails its checks; the exit status is the suite's.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" zeruz-player zeruz_demo_bundle zeruz_picture_tests
build="$root/build/release"
out="$build/pictures"
rm -rf "$out"
mkdir -p "$out"
set +e
(cd "$build" && ZERUZ_PICTURES_DIR="$out" ZERUZ_SOURCE_DIR="$root" ZERUZ_BINARY_DIR="$build" bin/zeruz_picture_tests) >"$out/suite.log" 2>&1
status=$?
set -e
grep -E '^\[ +(OK|FAILED) +\]' "$out/suite.log" | sort -u || true
shopt -s nullglob
pictures=("$out"/*.png)
if [ ${#pictures[@]} -eq 0 ]; then
    echo "pictures: no picture was written; see $out/suite.log" >&2
    exit 1
fi
# The labels in the font the built-in resources embed.
font=/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
montage -label '%t' "${pictures[@]}" -font "$font" -geometry 334x188+8+8 -tile 4x -background '#202020' -fill white \
    -pointsize 16 "$out/contact-sheet.png"
echo "pictures: ${#pictures[@]} pictures in $out/contact-sheet.png; suite log in $out/suite.log (status $status)"
exit "$status"
