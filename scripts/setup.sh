#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need.
# Safe to run again: packages already present are not touched.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

mapfile -t wanted < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The compiler cache must hold the objects of every configuration CI builds
# (ASan/UBSan, ThreadSanitizer, libFuzzer) and a release build at once, or
# each run evicts what the next needs.  Today CI's three configurations take
# well under 1 GiB of it; the limit leaves room for the tree to grow several
# times over.  A larger limit already set is kept.
cache_gib=10
if command -v ccache >/dev/null; then
    size="$(ccache --get-config max_size 2>/dev/null || echo 0)"
    kib="$(awk -v s="$size" 'BEGIN {
        n = s + 0; u = s; sub(/^[0-9.]+/, "", u)
        f["k"] = 1; f["K"] = 1; f["Ki"] = 1; f["M"] = 1000; f["Mi"] = 1024
        f["G"] = 1000000; f["Gi"] = 1048576; f["T"] = 1e9; f["Ti"] = 1073741824
        printf "%d", (u in f) ? n * f[u] : n / 1024 }')"
    # 0 means no limit; a limit already larger is the user's and stays.
    if [ "$kib" -gt 0 ] && [ "$kib" -lt $(( cache_gib * 1048576 )) ]; then
        echo "setup: raising the compiler cache's size limit from $size to ${cache_gib}Gi"
        ccache --max-size="${cache_gib}Gi" >/dev/null
    fi
fi
