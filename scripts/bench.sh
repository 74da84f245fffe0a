#!/usr/bin/env bash
# Builds every benchmark in Release and runs each one pinned to the given
# cores, a few repetitions each, then prints one table: benchmark, figure
# (median), peer, ratio, target, met or not.  Targets are in bench/targets.txt;
# every benchmark a binary lists gets a row, with or without a target.
#
#   scripts/bench.sh [-c CORES] [-r REPETITIONS] [-t MIN_SECONDS] [-n] [BINARY_REGEX]
#     -c  cores for taskset, the build's included (default: $ZERUZ_BENCH_CORES, else 0-6)
#     -r  repetitions of each benchmark (default: 3); the table shows medians
#     -t  minimum seconds per repetition for benchmarks that do not set their own (default: 0.2)
#     -n  do not build; run what build/release/bench holds
#     -s  do not run either: print the table from the results of earlier runs
#         (several runs on disjoint cores and binaries fill one table this way)
#   BINARY_REGEX limits the run to matching binaries (default: all); the
#   player's row (the game's road headless at the default device: frame mean,
#   p95, the level launch's shader warm-up and the longest frame after the
#   boot, each naming whether the driver's program cache was filled, the
#   frames over 100 ms with what each printed, and the CPU time a frame of
#   the main, render, worker and rasteriser threads; then the same road in
#   a window under Xvfb, its frames a second)
#   runs when it matches zeruz-player.
# Results (one JSON file and one log per binary) stay in build/release/bench-results.
# After the full table comes the targets' own table in Markdown, one row per
# target (measured, target, met or missed), also kept as targets.md there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZERUZ_BUILD_DIR:-$root/build/release}"
# Benchmarks that pack shaders from the sources find them here, as under ctest.
export ZERUZ_SOURCE_DIR="${ZERUZ_SOURCE_DIR:-$root}"
jobs="${ZERUZ_JOBS:-3}"
cores="${ZERUZ_BENCH_CORES:-0-6}"
reps=3
min_time=0.2
do_build=1
do_run=1
while getopts "c:r:t:ns" opt; do
    case "$opt" in
        c) cores="$OPTARG" ;;
        r) reps="$OPTARG" ;;
        t) min_time="$OPTARG" ;;
        n) do_build=0 ;;
        s) do_build=0; do_run=0 ;;
        *) sed -n '2,24p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
filter="${1:-.}"

started=$SECONDS
if [ "$do_build" = 1 ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
# The player's row: the game's road (bin/Game with its level's pad script)
# headless at the default device, its frames stamped as they come out.  It
# runs when the filter matches "zeruz-player"; -s prints it from the last run.
player_road=0
if echo "zeruz-player" | grep -qE "$filter"; then
    player_road=1
fi
# The benchmark executables are the targets whose output lands in bench/.
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's|^bench/\(zeruz_[A-Za-z0-9_]*\): .*|\1|p' | sort -u | grep -E "$filter" || true)
if [ "${#targets[@]}" = 0 ] && [ "$player_road" = 0 ]; then
    echo "bench.sh: no benchmark matches '$filter'" >&2
    exit 1
fi
if [ "$do_build" = 1 ] && [ "${#targets[@]}" != 0 ]; then
    taskset -c "$cores" cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
fi

results="$build/bench-results"
mkdir -p "$results"
failed=()

if [ "$player_road" = 1 ] && [ "$do_build" = 1 ]; then
    taskset -c "$cores" cmake --build "$build" --parallel "$jobs" --target zeruz-player zeruz_demo_bundle
fi
# One run of the road: $1 names its files (player-road, player-window), $2
# is the player's own flag for the device (--headless, or empty for a
# window), the rest wraps the run (the X server for the window).
road_run() {
    local name="$1" headless="$2"
    shift 2
    echo "bench.sh: zeruz-player $name (cores $cores)" >&2
    # Each output line gets the monotonic time it was read at: the player
    # flushes every frame's trace line, so the gaps are the frames' wall times.
    # A fresh sandbox each run: a save left by an earlier run would change
    # what the road unlocks and shows.
    sandbox="$(mktemp -d)"
    # The GLES driver keeps its own cache of compiled programs on disk; the
    # level launch's warm-up costs some 35 times more when it is empty, so
    # the road uses a cache of its own beside the results and the row says
    # whether this run found it filled (by an earlier run) or empty.
    program_cache="$results/driver-program-cache"
    if [ -n "$(ls -A "$program_cache" 2>/dev/null)" ]; then
        echo warm >"$results/$name.cache"
    else
        echo cold >"$results/$name.cache"
    fi
    # The stamper also reads every thread's CPU time from /proc (at most
    # twice a second, and the last reading before the player ends), so the
    # row can split the frame's CPU between the engine's threads and the
    # software rasteriser's, a figure the machine's load shifts far less
    # than wall time.
    rm -f "$results/$name.threads"
    if ! (cd "$build" && MESA_SHADER_CACHE_DIR="$program_cache" \
            ZERUZ_SANDBOX_ROOT="$sandbox/sandbox" ZERUZ_CLOUD_ROOT="$sandbox/cloud" XDG_STATE_HOME="$sandbox/state" \
            "$@" sh -c 'echo $$ >"$0"; exec taskset -c "$1" bin/zeruz-player $3 --bundle bin/Game --events "$2" --frames 2500 --trace-time' \
            "$results/$name.pid" "$cores" "$root/data/events/demo-level.events" "$headless" 2>&1 |
            python3 -u -c 'import os, sys, time
threads, last = {}, 0.0
def sample():
    # The shell writes its pid before it becomes the player, which is
    # before the player prints its first line.
    try:
        pid = open(sys.argv[1]).read().strip()
        tasks = os.listdir("/proc/%s/task" % pid)
    except OSError:
        return
    for task in tasks:
        try:
            stat = open("/proc/%s/task/%s/stat" % (pid, task)).read()
        except OSError:
            continue
        name, fields = stat[stat.index("(") + 1:stat.rindex(")")], stat[stat.rindex(")") + 2:].split()
        threads[task] = (name, int(fields[11]) + int(fields[12]))
for line in sys.stdin:
    now = time.monotonic()
    if now - last > 0.5 or line.startswith("-> applicationWillTerminate"):
        sample()
        last = now
    sys.stdout.write("%.6f %s" % (now, line))
ticks = os.sysconf("SC_CLK_TCK")
with open(sys.argv[2], "w") as out:
    for name, cpu in threads.values():
        out.write("%s\t%.3f\n" % (name, cpu / ticks))' "$results/$name.pid" "$results/$name.threads" \
            >"$results/$name.log"); then
        failed+=("zeruz-player $name")
    fi
    rm -rf "$sandbox"
}
if [ "$player_road" = 1 ] && [ "$do_run" = 1 ]; then
    road_run player-road --headless
    # The same road in a window on a virtual X server larger than the
    # default device's screen.
    road_run player-window "" taskset -c "$cores" xvfb-run -a -s "-screen 0 1600x900x24 -nolisten tcp"
fi
for t in "${targets[@]}"; do
    [ "$do_run" = 1 ] || break
    echo "bench.sh: $t (cores $cores, $reps repetitions)" >&2
    rm -f "$results/$t.json"
    # Each binary runs from the build folder, where the ones that read shaders
    # or data find them.
    if ! (cd "$build" && taskset -c "$cores" "bench/$t" --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
            --benchmark_out="$results/$t.json" --benchmark_out_format=json >"$results/$t.log" 2>&1); then
        failed+=("$t")
    fi
done

python3 - "$results" "$root/bench/targets.txt" "$cores" "$player_road" "${targets[@]}" <<'PY'
import json, os, re, statistics, sys

results, targets_file, cores, player_road, binaries = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1", sys.argv[5:]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

def load(binary):
    """Per benchmark name: median time in ms and median of each counter."""
    path = os.path.join(results, binary + ".json")
    if not os.path.exists(path):
        return None
    try:
        data = json.load(open(path))
    except ValueError:
        return None
    runs = {}
    # Benchmarks that set their own repetitions may report only aggregates:
    # their median stands for the repetitions.
    iterated = {b.get("run_name", b["name"]) for b in data.get("benchmarks", []) if b.get("run_type") == "iteration"}
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        if b.get("run_type") != "iteration" and (b.get("run_name") in iterated or b.get("aggregate_name") != "median"):
            continue
        name = b.get("run_name", b["name"])
        entry = runs.setdefault(name, {"ms": [], "counters": {}})
        entry["ms"].append(b["real_time"] * scale.get(b.get("time_unit", "ns"), 1e-6))
        for key, value in b.items():
            if key not in ("real_time", "cpu_time", "iterations", "repetitions", "repetition_index", "threads", "family_index",
                           "per_family_instance_index", "aggregate_unit") and isinstance(value, (int, float)):
                entry["counters"].setdefault(key, []).append(value)
    return {name: {"ms": statistics.median(e["ms"]), "counters": {k: statistics.median(v) for k, v in e["counters"].items()}}
            for name, e in runs.items()}

measured = {b: load(b) for b in binaries}

targets = []
for line in open(targets_file):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    fields = [f.strip() for f in line.split("|")]
    if len(fields) == 4:
        targets.append(fields)

def fmt_ms(ms):
    if ms is None:
        return "-"
    if ms >= 100:
        return "%.0f ms" % ms
    if ms >= 1:
        return "%.2f ms" % ms
    if ms >= 0.001:
        return "%.2f us" % (ms * 1e3)
    return "%.1f ns" % (ms * 1e6)

rows = []
checked = set()
for binary, figure, peer, target in targets:
    if binary not in measured:
        continue
    runs = measured[binary] or {}
    f = runs.get(figure)
    p = runs.get(peer) if peer != "-" else None
    checked.add((binary, figure))
    if peer != "-":
        checked.add((binary, peer))
    ratio, met, figure_text = None, "missing", fmt_ms(f["ms"]) if f else "missing"
    m = re.match(r"(ratio<=|faster>=|ms<=|(counter|counter-ratio):([A-Za-z0-9_%.]+)(>=|<=))([0-9.]+)$", target)
    if not m:
        met = "bad target"
    if f and m:
        limit = float(m.group(5))
        kind = m.group(1)
        at_least = m.group(4) == ">="
        if kind == "ratio<=" and p:
            ratio = f["ms"] / p["ms"]
            met = "yes" if ratio <= limit else "no"
        elif kind == "faster>=" and p:
            ratio = p["ms"] / f["ms"]
            met = "yes" if ratio >= limit else "no"
        elif kind == "ms<=":
            met = "yes" if f["ms"] <= limit else "no"
        elif m.group(2) == "counter":
            value = f["counters"].get(m.group(3))
            figure_text = "%s=%.4g" % (m.group(3), value) if value is not None else "no counter " + m.group(3)
            met = "yes" if value is not None and (value >= limit if at_least else value <= limit) else "no"
        elif m.group(2) == "counter-ratio" and p:
            value, peer_value = f["counters"].get(m.group(3)), p["counters"].get(m.group(3))
            figure_text = "%s=%.4g" % (m.group(3), value) if value is not None else "no counter " + m.group(3)
            if value is not None and peer_value:
                ratio = value / peer_value
                met = "yes" if (ratio >= limit if at_least else ratio <= limit) else "no"
            else:
                met = "no counter " + m.group(3)
    rows.append((binary + " " + figure, figure_text, fmt_ms(p["ms"]) + " " + peer if p else ("-" if peer == "-" else "missing " + peer),
                 "%.2f" % ratio if ratio is not None else "-", target, met))

for binary in binaries:
    runs = measured[binary]
    if runs is None:
        rows.append((binary, "no results (see %s.log)" % binary, "-", "-", "-", "-"))
        continue
    for name in sorted(runs):
        if (binary, name) not in checked:
            rows.append((binary + " " + name, fmt_ms(runs[name]["ms"]), "-", "-", "-", "-"))

def player_row():
    """The road's frames: the player loop's mean and p95 from the run's own
    summary, and the longest gap between two frames' trace lines: the boot
    (the engine's start and the first scene's load) comes before the first."""
    path = os.path.join(results, "player-road.log")
    if not os.path.exists(path):
        return [("zeruz-player road", "no results (see player-road.log)", "-", "-", "-", "-")]
    stamps, summary, warmups = [], None, []
    # What each frame printed before its trace line (the player prints a
    # frame's line at its end), which names the load step or script a slow
    # frame ran: the lines with text, less the log's file-and-line notes.
    printed, pending = {}, []
    for line in open(path, errors="replace"):
        stamp, _, text = line.partition(" ")
        m = re.match(r"frame=(\d+) ", text)
        if m:
            stamps.append((float(stamp), int(m.group(1))))
            if pending:
                printed[int(m.group(1))] = pending
            pending = []
        elif text.strip() and not text.startswith("(Filename:"):
            pending.append(text.strip())
        m = re.match(r"Shader warmup: (\d+) shaders (\d+) combinations ([0-9.]+)s", text)
        if m:
            warmups.append((int(m.group(2)), float(m.group(3)) * 1000.0, stamps[-1][1] + 1 if stamps else 0))
        m = re.match(r"frame-time-summary main frames=(\d+) mean=([0-9.]+) p95=([0-9.]+) max=([0-9.]+)", text)
        if m:
            summary = (int(m.group(1)), float(m.group(2)), float(m.group(3)))
    if summary is None or len(stamps) < 2:
        return [("zeruz-player road", "no frame-time summary (see player-road.log)", "-", "-", "-", "-")]
    gaps = [((b[0] - a[0]) * 1000.0, b[1]) for a, b in zip(stamps, stamps[1:])]
    longest, at = max(gaps)
    # Every frame after the boot over the 100 ms a frame may take, the
    # longest ten of them listed in order with what they printed.
    slow = [(ms, frame) for ms, frame in gaps if ms > 100.0]
    slow_rows = [("zeruz-player road frames over 100 ms after the boot", "%d" % len(slow), "-", "-", "-", "-")]
    for ms, frame in sorted(sorted(slow, reverse=True)[:10], key=lambda g: g[1]):
        lines = printed.get(frame, [])
        # The first line, and the script methods that logged in the frame.
        scripts = [l for l in lines if re.match(r"[\w.]+:\w+ \(", l)]
        what = "; ".join(dict.fromkeys(([lines[0][:48]] if lines else []) + scripts[:3])) or "nothing printed"
        slow_rows.append(("zeruz-player road frame %d: %s" % (frame, what[:110]), fmt_ms(ms), "-", "-", "-", "-"))
    cache_path = os.path.join(results, "player-road.cache")
    cache = open(cache_path).read().strip() if os.path.exists(cache_path) else "unknown"
    # The warm-up's own time, as it prints it, within its frame's.
    warmup_rows = [("zeruz-player road shader warm-up (frame %d, %d combinations, driver program cache %s)" % (frame, count, cache),
                    fmt_ms(ms), "-", "-", "-", "-") for count, ms, frame in warmups]
    # CPU time a frame by thread kind, from the threads' own counters.
    split_rows = []
    threads_path = os.path.join(results, "player-road.threads")
    if os.path.exists(threads_path):
        kinds = {}
        for line in open(threads_path):
            name, _, seconds = line.rstrip("\n").rpartition("\t")
            kind = ("rasteriser" if name.startswith("llvmpipe") else "render thread" if name.startswith("ZeruzGfxDevice")
                    else "main thread" if name == "zeruz-player" else "job workers" if name.startswith("Job.Worker") else "other")
            kinds[kind] = kinds.get(kind, 0.0) + float(seconds)
        total = sum(kinds.values())
        for kind in ("main thread", "render thread", "job workers", "other", "rasteriser"):
            if kind in kinds and total > 0:
                split_rows.append(("zeruz-player road CPU a frame, %s (%.0f %% of the process)" % (kind, 100.0 * kinds[kind] / total),
                                   fmt_ms(kinds[kind] * 1000.0 / summary[0]), "-", "-", "-", "-"))
    return warmup_rows + split_rows + slow_rows + [("zeruz-player road frame mean (%d frames)" % summary[0], fmt_ms(summary[1]), "-", "-", "ms<=16.6",
             "yes" if summary[1] <= 16.6 else "no"),
            ("zeruz-player road frame p95", fmt_ms(summary[2]), "-", "-", "ms<=20", "yes" if summary[2] <= 20.0 else "no"),
            ("zeruz-player road longest frame after the boot (frame %d, driver program cache %s)" % (at, cache), fmt_ms(longest), "-", "-", "ms<=100",
             "yes" if longest <= 100.0 else "no")]

def window_rows():
    """The road in a window: frames a second after the boot (from frame
    300, past the title's first frame) and over the level alone (from ten
    frames after the level's shader warm-up to the end)."""
    path = os.path.join(results, "player-window.log")
    if not os.path.exists(path):
        return [("zeruz-player window", "no results (see player-window.log)", "-", "-", "-", "-")]
    stamps, warmup = [], None
    for line in open(path, errors="replace"):
        stamp, _, text = line.partition(" ")
        m = re.match(r"frame=(\d+) ", text)
        if m:
            stamps.append((float(stamp), int(m.group(1))))
        elif text.startswith("Shader warmup:") and stamps:
            warmup = stamps[-1][1] + 1
    rows = []
    for label, first in (("after the boot", 300), ("in the level", warmup + 10 if warmup is not None else None)):
        part = [s for s in stamps if first is not None and s[1] >= first]
        if len(part) < 2:
            rows.append(("zeruz-player window frames a second " + label, "no frames", "-", "-", "fps>=30", "no"))
            continue
        fps = (len(part) - 1) / (part[-1][0] - part[0][0])
        rows.append(("zeruz-player window frames a second %s (frames %d-%d)" % (label, part[0][1], part[-1][1]), "%.1f fps" % fps,
                     "-", "-", "fps>=30", "yes" if fps >= 30.0 else "no"))
    return rows

if player_road:
    rows.extend(player_row())
    rows.extend(window_rows())
header = ("benchmark", "figure", "peer", "ratio", "target", "met")
widths = [max(len(r[i]) for r in rows + [header]) for i in range(6)]
print("Benchmarks pinned to cores %s; figures are medians of the repetitions (load average %s)" % (cores, open("/proc/loadavg").read().split()[0]))
print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
print("-|-".join("-" * w for w in widths))
for r in rows:
    print(" | ".join(c.ljust(w) for c, w in zip(r, widths)))
targeted = [r for r in rows if r[4] != "-"]
print("targets met: %d of %d" % (sum(1 for r in targeted if r[5] == "yes"), len(targeted)))
# The targets alone, as a Markdown table a note can take whole: what was
# measured against the target (the ratio where the target is one, else the
# figure), and whether it was met.
verdict = {"yes": "met", "no": "missed"}
lines = ["| benchmark | measured | target | met |", "|---|---|---|---|"]
for r in targeted:
    measured = r[3] if r[3] != "-" else r[1]
    lines.append("| %s | %s | %s | %s |" % (r[0].replace("|", "\\|"), measured, r[4], verdict.get(r[5], r[5])))
lines.append("")
lines.append("%d of %d targets met, cores %s, load average %s" % (sum(1 for r in targeted if r[5] == "yes"), len(targeted), cores,
                                                                open("/proc/loadavg").read().split()[0]))
print()
print("\n".join(lines))
with open(os.path.join(results, "targets.md"), "w") as out:
    out.write("\n".join(lines) + "\n")
PY
echo "bench.sh: $((SECONDS - started)) s" >&2
if [ "${#failed[@]}" != 0 ]; then
    echo "bench.sh: failed to run: ${failed[*]}" >&2
fi
