#!/usr/bin/env bash
# What CI costs on a machine with two cores.  Clones the current commit into
# a temporary folder and runs .ci/run there pinned to two cores with two
# build jobs, first with an empty compiler cache (cold), then in a second
# fresh clone in another folder with the cache the first run filled (warm).
# Prints each run's time and the stage lines its test script ends with.
# Only committed work is measured.
#   --cold                measure the cold run alone, without the warm run
#   ZERUZ_CI_COST_CORES   cores to pin to (default 0,1)
#   ZERUZ_CI_COST_KEEP=1  keep the temporary folder (clones, logs, cache)
set -euo pipefail
cold_only=0
for arg in "$@"; do
    case "$arg" in
        --cold) cold_only=1 ;;
        *) echo "usage: ci-cost.sh [--cold]" >&2; exit 2 ;;
    esac
done
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="${ZERUZ_CI_COST_CORES:-0,1}"
commit="$(git -C "$root" rev-parse HEAD)"
work="$(mktemp -d "${TMPDIR:-/tmp}/zeruz-ci-cost.XXXXXX")"
if [ "${ZERUZ_CI_COST_KEEP:-0}" = 1 ]; then
    echo "ci-cost: keeping $work"
else
    trap 'rm -rf "$work"' EXIT
fi
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "ci-cost: uncommitted changes are not measured"
fi

# A fresh cache of its own, so that the cold run starts from nothing and
# the user's cache is neither used nor disturbed.
export CCACHE_DIR="$work/ccache"

minutes() { printf '%dm%02ds' $(( $1 / 60 )) $(( $1 % 60 )); }
results=()
failed=0
run() {
    local label="$1" src="$work/$1" start wall status=passed
    git clone --quiet --no-checkout "$root" "$src"
    git -C "$src" checkout --quiet --detach "$commit"
    echo "== $label run of $(git -C "$src" log -1 --format='%h %s') in $src"
    echo "   load before: $(cut -d' ' -f1-3 /proc/loadavg)"
    start="$(date +%s)"
    if ! (cd "$src" && ZERUZ_JOBS=2 taskset -c "$cores" bash .ci/run >"$work/$label.log" 2>&1); then
        status="FAILED (log: $work/$label.log)"
    fi
    wall=$(( $(date +%s) - start ))
    echo "   load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
    sed -n '/^== cost of each stage/,$p' "$work/$label.log"
    if [ "$status" != passed ]; then
        tail -n 40 "$work/$label.log"
        failed=1
    fi
    results+=("$label cache: $(minutes "$wall") on cores $cores, $status")
}
run cold
[ "$cold_only" = 1 ] || run warm
echo "== ci-cost of $commit"
printf '%s\n' "${results[@]}"
if [ "$failed" = 1 ] && [ "${ZERUZ_CI_COST_KEEP:-0}" != 1 ]; then
    # Keep the logs of a failed run.
    trap - EXIT
    echo "ci-cost: logs kept in $work"
fi
exit "$failed"
