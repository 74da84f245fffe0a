#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer under clang and runs every test, then builds the
# threaded tests with ThreadSanitizer and runs them again, runs the tests
# once more with the engine's own allocators (of the player cases, those
# that reach allocator paths no other test reaches and the cheap ones),
# then fuzzes every fuzz target (built in the same clang tree) for a
# bounded time.  At the end it prints what each stage cost and the disk
# each tree takes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${ZERUZ_JOBS:-$(nproc)}"
# Line tables are enough for sanitizer reports and build much faster than
# full debug information.
debug_flags=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
# Sources compile in batches, which CI's cores finish much sooner than one
# file at a time; warnings in the project's own code fail the build.
build_flags=("${debug_flags[@]}" -DZERUZ_BATCHED_BUILD=ON -DZERUZ_WERROR=ON)
# The ASan/UBSan tree compiles the engine's, the game's and the tools' code
# at -O1 (the tests' own sources stay at -O0): a player case then takes
# about 40 % of its processor time and a unit binary about a third, with
# every sanitizer check kept.
asan_code_flags=(-DZERUZ_CODE_OPTIMIZE=-O1)
# The ThreadSanitizer tree too: gcc compiles the engine at -O1 in less
# processor time than at -O0, the tools that make its bundles run faster and
# its threaded tests take about a fifth less.
tsan_code_flags=(-DZERUZ_CODE_OPTIMIZE=-O1)
bash "$root/scripts/setup.sh"

# Stage costs.  "stage NAME" ends the stage before it and starts NAME; at
# exit, passed or not, one line per stage gives its wall-clock time, the CPU
# time (user + system) of everything it ran, and its compiler cache hits
# (each stage writes its own ccache statistics log), then the run's hit rate.
stats="$root/build/stage-stats"
rm -rf "$stats" && mkdir -p "$stats"
stage_names=()
stage_walls=()
stage_cpus=()
stage_current=""
clock_us() { echo "${EPOCHREALTIME/./}"; }
# CPU clock ticks of this shell and of every program it has waited for.
cpu_ticks() {
    local fields
    read -r fields </proc/$$/stat
    set -- ${fields##*) }
    echo $(( ${12} + ${13} + ${14} + ${15} ))
}
stage_close() {
    [ -n "$stage_current" ] || return 0
    stage_names+=("$stage_current")
    stage_walls+=($(( ($(clock_us) - stage_start_us) / 1000000 )))
    stage_cpus+=($(( ($(cpu_ticks) - stage_start_ticks) / $(getconf CLK_TCK) )))
    stage_current=""
    unset CCACHE_STATSLOG
}
stage() {
    stage_close
    stage_current="$*"
    stage_start_us="$(clock_us)"
    stage_start_ticks="$(cpu_ticks)"
    export CCACHE_STATSLOG="$stats/stage-${#stage_names[@]}.log"
    echo "== $* [$(date +%T)]"
}
minutes() { printf '%dm%02ds' $(( $1 / 60 )) $(( $1 % 60 )); }
# "hits of cacheable compilations" in the given ccache statistics logs.
cache_hits() {
    local hits misses
    hits="$(cat "$@" 2>/dev/null | grep -cE '^(direct|preprocessed)_cache_hit$' || true)"
    misses="$(cat "$@" 2>/dev/null | grep -c '^cache_miss$' || true)"
    echo "$hits $(( hits + misses ))"
}
summary() {
    local status=$? i hits total wall=0 cpu=0 note
    stage_close
    echo "== cost of each stage (wall, CPU)"
    for i in "${!stage_names[@]}"; do
        read -r hits total < <(cache_hits "$stats/stage-$i.log")
        note=""
        [ "$total" = 0 ] || note=", ccache $hits/$total hits"
        printf '%-45s wall %s, CPU %s%s\n' "${stage_names[$i]}" \
            "$(minutes "${stage_walls[$i]}")" "$(minutes "${stage_cpus[$i]}")" "$note"
        wall=$(( wall + stage_walls[i] ))
        cpu=$(( cpu + stage_cpus[i] ))
    done
    printf '%-45s wall %s, CPU %s\n' "all stages" "$(minutes "$wall")" "$(minutes "$cpu")"
    read -r hits total < <(cache_hits "$stats"/stage-*.log)
    if [ "$total" = 0 ]; then
        echo "ccache hit rate: no cached compilations"
    else
        echo "ccache hit rate: $(( hits * 1000 / total / 10 )).$(( hits * 1000 / total % 10 ))% ($hits of $total compilations)"
    fi
    for tree in "$root"/build/asan "$root"/build/tsan; do
        [ -d "$tree" ] && disk_used "$tree"
    done
    [ "$status" = 0 ] || echo "== stopped with status $status"
}
trap summary EXIT

# Disk.  When a stage ends, the disk its build folder takes is printed; a
# build stage starts only when the disk under build/ has room for what that
# stage writes (its folder after a cold run, measured, plus a margin for the
# compiler cache and the logs), so that a full disk is named here rather
# than surfacing later as a compiler's or linker's I/O error.
disk_used() {
    du -sh "$1" 2>/dev/null | awk -v name="${1#"$root"/}" '{print "== disk: " name " takes " $1}'
}
need_disk() {
    local folder="$1" gib="$2" have avail
    mkdir -p "$root/build"
    # What a folder from an earlier run already holds is rewritten in place.
    have=$(( $(du -sk "$folder" 2>/dev/null | cut -f1 || echo 0) / 1048576 ))
    avail=$(( $(df -Pk "$root/build" | awk 'NR == 2 {print $4}') / 1048576 ))
    if [ $(( avail + have )) -lt "$gib" ]; then
        echo "== not enough disk for ${folder#"$root"/}: it needs about $gib GiB and $avail GiB are free under $root/build"
        echo "   (free some disk, e.g. old build folders, and run again)"
        exit 1
    fi
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"

# One clang tree for the ASan/UBSan tests, the run with the engine's own
# allocators and the libFuzzer targets: the libraries are instrumented for
# fuzzing too (without the fuzzer's main), so the engine compiles once for
# all three.
asan="$root/build/asan"
need_disk "$asan" 8
stage "ASan/UBSan build (tests and fuzz targets)"
CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${build_flags[@]}" "${asan_code_flags[@]}" \
    -DZERUZ_SANITIZE=address -DZERUZ_FUZZ=ON -DZERUZ_MALLOC_ONLY=ON >/dev/null
cmake --build "$asan" --parallel "$jobs"
cmake --build "$asan" --parallel "$jobs" --target zeruz_fuzzers
stage "tests (ASan/UBSan)"
# A fuzz target's replay (its seeds and a few seconds of mutations, for
# builds without libFuzzer) is left to the libFuzzer stage below, which
# starts from the same seeds under the same sanitizers and mutates them for
# longer; the replays of targets without a libFuzzer build run here.
fuzzed="$(cut -d= -f1 "$asan/fuzzers.txt" | grep . | paste -sd'|' || true)"
# The tests whose processes never start the engine's allocators (those
# without the label "engine") hand every memory label to the bootstrap
# layer, each block the system heap's own as with plain malloc and checked
# against its exact registry as with the engine's allocators: one run stands
# for both routings, and a process of theirs that starts the engine stops.
# The engine tests run with plain malloc here and once more below with the
# engine's own allocators.
# Both runs report their failures before the stage fails.
asan_failed=0
(cd "$asan" && ZERUZ_MEMORY_ROUTING=bootstrap ctest --output-on-failure --parallel "$jobs" --timeout 600 -LE '^engine$' \
    ${fuzzed:+-E "^($fuzzed)\.replay\$"}) || asan_failed=1
(cd "$asan" && ctest --output-on-failure --parallel "$jobs" --timeout 600 -L '^engine$' ${fuzzed:+-E "^($fuzzed)\.replay\$"}) ||
    asan_failed=1
[ "$asan_failed" = 0 ] || exit 1
disk_used "$asan"

tsan="$root/build/tsan"
need_disk "$tsan" 5
stage "ThreadSanitizer build of the threaded tests"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${build_flags[@]}" "${tsan_code_flags[@]}" -DZERUZ_SANITIZE=thread \
    -DZERUZ_MALLOC_ONLY=ON -DZERUZ_FIXTURE_BUNDLES=OFF >/dev/null
cmake --build "$tsan" --parallel "$jobs" --target zeruz_threaded_tests
if (cd "$tsan" && ctest -N -L threads | grep -q 'Total Tests: [1-9]'); then
    stage "tests (ThreadSanitizer)"
    # Tests that draw run Mesa's rasteriser without threads of its own: its
    # workers synchronise where the sanitizer cannot see.
    (cd "$tsan" && LP_NUM_THREADS=0 ctest --output-on-failure --parallel "$jobs" --timeout 600 -L threads)
else
    echo "== no threaded tests yet"
fi
disk_used "$tsan"

# ---- ThreadSanitizer over the threaded GLES device on Mesa -----------------
# The player with its render thread against the direct device, and the
# threaded GLES draws, on the software rasteriser with no threads of its own.
# Mesa's libraries are not built for ThreadSanitizer: what they alone report
# is suppressed by library (tests/support/tsan-mesa.supp), nothing else.
# The player cases of the threaded device against the direct one, and the
# fixture bundles they play (bin/NAME; the tree builds no other fixture
# bundle, see ZERUZ_FIXTURE_BUNDLES).  A case that plays a bundle missing
# here fails, and the check after the run names the bundle.
tsan_player_cases=(
    GlesDeviceRunsThreadedOrDirectAsTheBootSettingsAsk
    SplashFramesAreTheBackgroundColourThreadedOrDirect
    DemoLitFacesFollowTheirLightsAndTheFog
    InvertingCameraFilterTurnsTheMainCamerasFrameToItsNegative
    SkyDemoShowsTheFacesTheCameraLooksThrough
    StampDemoDrawsItsTexturesInGUIPixelsAndTheLampsHalo
    ShadowsFallWhereTheBoxHidesTheLightAndNotWhenTheQualityTurnsThemOff
    ProbeRoomMirrorShowsTheWallTheReflectedRayMeets
)
tsan_player_bundles=(DemoSplash DemoInverted DemoSky DemoStamp ProbeRoom ProbeRoomNoProbe ProbeRoomBaked ProbeRoomDeferred
    ProbeRoomDeferredNoReflections)
stage "ThreadSanitizer build of the player and the GLES draw tests"
cmake --build "$tsan" --parallel "$jobs" --target zeruz-player zeruz_demo_bundle zeruz_shell_tests zeruz_gfxdevice_gles_tests \
    zeruz_native_plugins_thread_tests $(printf 'zeruz_%s_bundle ' "${tsan_player_bundles[@]}")
stage "threaded GLES device on Mesa (ThreadSanitizer)"
tsan_gles() {
    local folder="$1"
    shift
    (cd "$tsan/$folder" && LP_NUM_THREADS=0 \
        TSAN_OPTIONS="$TSAN_OPTIONS:suppressions=$root/tests/support/tsan-mesa.supp" "$@")
}
# The device's listeners changed while its thread raises events.
tsan_gles tests/Runtime/Misc/NativePlugins "$tsan/bin/zeruz_native_plugins_thread_tests"
tsan_gles tests/Runtime/GfxDevice/opengles "$tsan/bin/zeruz_gfxdevice_gles_tests" --gtest_filter='GlesThreadedDraws.*'
# The player cases of the threaded device against the direct one.  When
# one fails for want of a bundle of the build folder, the bundle is named.
tsan_filter="$(printf 'PlayerBinary.%s:' "${tsan_player_cases[@]}")"
tsan_player_log="$tsan/player-cases.log"
if ! tsan_gles tests/Classes "$tsan/bin/zeruz_shell_tests" --gtest_filter="${tsan_filter%:}" 2>&1 | tee "$tsan_player_log"; then
    for missing in $(grep -o "No application bundle folder was found at [^ ]*" "$tsan_player_log" | sed 's/.* at //' | sort -u); do
        case "$missing" in
            "$tsan"/bin/*) echo "== a case plays ${missing#"$tsan"/}, which tsan_player_bundles in scripts/test.sh does not build" ;;
        esac
    done
    exit 1
fi
# ---- end of the threaded GLES device stage ----------------------------------

# ---- The engine's own allocators -------------------------------------------
# The ASan build routes each memory label to plain malloc, so that the
# sanitizer sees each block alone.  The same build runs once more with the
# labelled allocators (ZERUZ_MEMORY_ROUTING, read by the memory manager at
# start), their poisoning showing ASan what they hold: the tests labelled
# "engine" (a process of theirs starts the engine's allocators) but the
# player cases, and of the player cases the list below.  Every player case
# drives engine code that some non-player test drives too; what only the
# player reaches is its start, its loop and what a bundle makes it load and
# draw.  The list was first, for each area of the player (each source file
# of tests/Classes: its bundles and the subsystems they drive), one case
# that runs the player on its bundle, the cheapest, and the game's roads,
# pause and settings, the device modes (GLES threaded and direct, the Metal
# stand-in), the scripting domain's start, the sound capture and the lit,
# shadowed and GUI-drawn demos.  Measured with the coverage counters the
# fuzz targets' instrumentation leaves in the engine, the other engine tests
# of this stage reach all but a few dozen of the allocators' branches those
# cases reach; the list keeps the cases that reach those (the front end's
# road: the peaks the frame's maintenance reads, a scene unloaded through
# the flow; the HUD's gates and the realtime GI solver: thread-temporary
# blocks freed out of order, job blocks switched and raced for; the deferred
# demo's G-buffer scratch; the 2D level's registry growth; some of these are
# races a run may miss) and the others that take a few seconds each, which
# run engine and game code no other test runs on these allocators.  The
# levels, the title's road with its save, the pause column, the settings
# page's buttons and the long runs (the tilting prompt, the speed pads, the
# button prompt, the boot loader, the motion vectors) reach no allocator
# branch of their own and cost more than all the rest together: they run in
# the ASan/UBSan stage only.
# A test that skips here fails the stage: nothing they cover may go
# untested; a listed case that no longer exists fails it too.
stage "tests with the engine's own allocators"
labelled="$asan/labelled"
mkdir -p "$labelled"
labelled_failed=0
labelled_run() {
    local name="$1" log="$labelled/$1${GTEST_SHARD_INDEX:+.$GTEST_SHARD_INDEX}.log"
    shift
    if ! (cd "$asan" && ZERUZ_MEMORY_ROUTING=labelled timeout 1800 "./bin/$name" "$@" >"$log" 2>&1); then
        tail -n 80 "$log"
        echo "== $name failed with the engine's own allocators"
        labelled_failed=1
    elif grep -q '^\[  SKIPPED \]' "$log"; then
        grep '^\[  SKIPPED \]' "$log"
        echo "== $name skipped tests with the engine's own allocators"
        labelled_failed=1
    else
        tail -n 1 "$log"
    fi
}
labelled_run zeruz_memory_tests
labelled_run zeruz_memory_newdelete_tests
# Only a process that starts the engine (the player, and the shell's own
# start-up cases) routes its labels to the engine's allocators; every other
# test process hands each label to the bootstrap layer (the system heap
# with its exact registry), which checks that each block goes back through
# the manager that handed it out.  Those processes ran so in the ASan/UBSan
# stage already (the tests without the label "engine", and the fuzz targets
# below), so here run only the engine tests: the shell's start-up cases, the
# engine start-up and player loop cases, the tests that run the player, and
# of the player cases those of the other suites too, but these, which play
# again a road or a bundle that a case run here plays:
# the two roads on Metal (the front end's road runs below on GLES; the
# game's road, measured on GLES, reaches no allocator branch of its own),
# the Metal demo's other runs (the render thread's case draws that bundle on
# Metal threaded and direct, the skinning case the Metal compute path), the
# window's level from the demo events (the keyboard's pad plays the same
# road into the level in the window), the song level's and the stamp demo's
# pictures (listed player cases below play both bundles), the inverted
# camera's and the sky demo's pictures (measured as the player cases below:
# every allocator branch they reach a test here reaches, and each costs as
# much as six other pictures), and the small actors' riders' case (it
# replays the song set's riders and boss levels, played by their cases).
labelled_replays=(
    'MetalPlayer\.TheRoadOnMetalShowsTheFrontEndsAndTheLevelsTextsAsGLESDoes'
    'MetalPlayer\.TheGamesRoadOnMetalDrawsWhatGLESDraws'
    'MetalPlayer\.TheDemoOnMetalAgreesWithTheDemoOnGLES'
    'MetalPlayer\.WithTheStandInTheMetalDeviceIsMadeAndWithoutItOpenGLES3Runs'
    'MetalPlayer\.TheScreenshotOfAMetalRunIsThePresentedDrawable'
    'WindowPlay\.TheDemoLevelEventsPlayTheGameIntoItsLevelInTheWindow'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoLevelRoadEarly( .*)?'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoLevelRoadLate( .*)?'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoLevelRoadFixedKey( .*)?'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoStamp( .*)?'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoInverted( .*)?'
    'Bundles/PictureSuite\.FrameMatchesTheSceneInBothDeviceModes/DemoSky( .*)?'
    'SmallActorsPlayer\.TheRivalRidersPropRidesOnTheRidersHead'
    # The game's second song's set pieces and the pictures of its first two
    # levels read the game's runs, played again by the game's cases here.
    'SongSetSecondPlayer\.TheSecondSongsSetPiecesActUnderTheFlowAndAgainAfterItsRestart'
    'SongSetSecondPlayer\.TheBodyOffsetSlidesTheRidersBodyForwardOnceLevelEvent200Runs'
    'PictureSuiteGame\.TheFirstSongsLevelShowsItsTrackAndBackdropWhereItsCameraPutsThem'
    'PictureSuiteGame\.TheSecondSongsLevelShowsItsTrackUnderItsSunsTint'
    # The sword level's picture reads its play run, which its player case
    # (left out with the game's sound cases) makes.
    'PictureSuiteGame\.TheSwordLevelShowsItsTrackAndBackdropBehindTheRiderOnItsSword'
    # The staged scene's picture reads page 15's played run, played again
    # by the game's cases here.
    'PictureSuiteGame\.TheStagedScenesSetShowsLetterboxedWhereItsZoneAndItsShotPutTheCamera'
    # The game's fourth song, played through the game bundle as the game's
    # own road is (whose cases the labelled run leaves out as a whole).
    'SongSetRidesPlayer\.TheFourthPagePlaysItsRideLevelToASavedResult'
    'SongSetRidesPlayer\.TheFourthSongsRidesCarryTheirBoxesWhereTheirSectionsPutThem'
    'SongSetRidesPlayer\.TheFourthSongsCorridorWrapsTheSteeredRiderWithItsEdgeSounds'
    'SongSetRidesPlayer\.TheFourthSongsCompanionEndsTheBikersEffectsAtTwelveSeconds'
    'SongSetRidesPlayer\.TheFourthPageFailsAtItsRequiredActionAndRestartsToASavedResult'
    # The game's twelfth song, played through the game bundle likewise.
    'SongSetPartnersPlayer\.TheTwelfthPagePlaysItsPartnersLevelToASavedResult'
    'SongSetPartnersPlayer\.TheTwelfthPageFailsAtItsRequiredActionAndRestartsToASavedResult'
    'SongSetPartnersPlayer\.TheTwelfthSongsMainActorTurnsPlayerOneAroundAtEachStart'
    'SongSetPartnersPlayer\.TheTwelfthSongsPartnerSequenceFadesTheLoopsFollowsTheSteerAndRaisesTheRider'
    'SongSetPartnersPlayer\.TheTwelfthSongsEffectCueSilencesPlayerOnesRigLoopsFromEachStart'
    'SongSetPartnersPlayer\.TheTwelfthSongsLevelShowsItsTrackAndBackdropWhereItsStretchedCameraPutsThem'
    # Its picture show reads the same two runs.
    'SongSetPartnersPlayer\.TheTwelfthSongsPictureShowSwitchesFromItsRedPictureToItsBlueOneAtTwelveSeconds'
    # The pictures of the song set's later levels read their played runs,
    # played again by their player cases here.
    'PictureSuiteGame\.TheThirdSongsLevelShowsItsObstacleAndWolfAheadOfTheRider'
    'PictureSuiteGame\.TheFourthSongsLevelShowsItsTrack'
    'PictureSuiteGame\.TheFifthSongsLevelShowsItsCarOnTheTrack'
    'PictureSuiteGame\.TheSeventhSongsLevelShowsItsWolvesUntilTheirKills'
    'PictureSuiteGame\.TheEighthSongsLevelShowsItsBossAndRestingMountUntilTheSwitch'
    'PictureSuiteGame\.TheNinthSongsLevelShowsItsTrack'
    'PictureSuiteGame\.TheTenthSongsRotorsTurnOppositeWaysAndKeepTheirTipsUpright'
    'PictureSuiteGame\.TheThirteenthSongsFlashShowsWhereTheRidersAnchorProjects'
)
labelled_skipped="$(printf '%s|' "${labelled_replays[@]}")"
for case in "${labelled_replays[@]}"; do
    if ! (cd "$asan" && ctest -N -R "^$case\$" | grep -q 'Total Tests: 1$'); then
        echo "== ${case//\\/} is no case: the cases the labelled run leaves out are named wrongly"
        labelled_failed=1
    fi
done
(cd "$asan" && ZERUZ_MEMORY_ROUTING=labelled ctest --output-on-failure --parallel "$jobs" --timeout 600 -L '^engine$' \
    -E "^((PlayerBinary|GameSoundPlayer)\\..*|${labelled_skipped%|}|zeruz_memory_tests|zeruz_memory_newdelete_tests)\$") || labelled_failed=1
# ctest counts a skipped case as passed: its output says it skipped.
if grep -q '^\[  SKIPPED \] [^0-9]' "$asan/Testing/Temporary/LastTest.log"; then
    grep '^\[  SKIPPED \] [^0-9]' "$asan/Testing/Temporary/LastTest.log" | sort -u
    echo "== engine tests skipped cases with the engine's own allocators"
    labelled_failed=1
fi
labelled_player_cases=(
    # Areas of the player.
    AFingersMoveLaysTheTouchTrailBackAlongItsPath
    BakedBundleShowsTheLightmappedPlaneAndTheProbeLitSphere
    BootWhoseClipFailsToOpenStillReachesTheMainScene
    TheBossObstaclesFiveHitsPlayItsHitSoundTogetherOnItsSideOfTheScreen
    DeferredDemoLightsAndShadowsItsFacesAsTheForwardDemoDoes
    FlowDrawsItsOverlayAndBarsAtTheLayoutsPixels
    TheFrontEndBuildsFromItsGeneratedSceneAndShowsTheSceneTextureOnTheScreenQuad
    GameDataBundleLoadsTheTuningPrefabsFromItsResources
    SocialProbeShowsThePlayersPhotoAndItsReportedAchievementOutlivesTheRun
    GrabPassShowsTheQuadMirroredFromItsGrab
    APadButtonDrivesThePlayActionAndTheRumbleReachesThePad
    Level2DDrawsItsElementTheFigureAndItsShotIntoTheTextureOnTheScreen
    AHudItemHoldsTheGatesTriggerAndScreenEffectsShowAtTheirPointOrTheRiders
    TheDriftLoopIsHeardWhileTheRiderSlidesAtThePitchOfItsDrift
    MenuWidgetsShowTheirColoursAlphaFactorsScrollLabelAndDigitsThroughTheMenuShaders
    EventScriptKeysDriveTheDefaultHorizontalAxis
    PropertyBlockShowsTheWhiteTextureUntilTheWatchedValueRises
    RealtimeGIReadsTheScenesGIFolderAndStartsTheSolver
    CaptureProbeShotHoldsTheFrameOfItsRequestAndOnlyTheLastRequestIsWritten
    ServicesBundleReachesTheGameServicesInARunningScene
    ShaderWarmupPrintsItsSummaryAndLeavesThePictureAlone
    ATrackEncountersAppearStageScalesItOnTheWayIn
    TintedQuadShowsItsTexelsTimesThePropertyBlockTint
    UIDemoDrawsImagesTextsAndALayoutColumnWhereTheirRectTransformsPutThem
    UIGraphicsShowOnlyInsideTheirMasksAndATouchReachesThePressedGraphicThroughItsRectMask
    UIDemoShowsItsEmptyInputFieldWithItsPlaceholder
    ATapOnTheBoxRunsItsTriggersClickEntryOnceAndATapBesideItNone
    VideoBundleAudioWavHoldsTheClipToneForTheClipTime
    # The front end's road.
    TheFrontEndRoadGoesFromTheTitleThroughTheWipeToTheFirstPageAndIntoTheLevel
    # The devices, the scripting domain, the capture and the demos' lights,
    # shadows and GUI.
    GlesDeviceRunsThreadedOrDirectAsTheBootSettingsAsk
    MetalOptionSaysOnceWhichRenderingApiWasChosenAndWhy
    ScriptingDomainStartsFromTheStoredManagerWithoutLookupErrors
    DemoScriptRunsItsLifecycleAndCountsRunsAcrossTwoStarts
    AudioWavWritesTheDemoMusicTheSameOnEveryRun
    DemoLitFacesFollowTheirLightsAndTheFog
    StampDemoDrawsItsTexturesInGUIPixelsAndTheLampsHalo
)
labelled_filter="$(printf 'PlayerBinary.%s:' "${labelled_player_cases[@]}")"
# The player cases run one player process each, one after another within a
# shard; shards side by side, one a job.
shards=$(( jobs < 8 ? jobs : 8 ))
[ "$shards" -ge 2 ] || shards=2
for ((i = 0; i < shards; i++)); do
    (GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i labelled_run zeruz_shell_tests "--gtest_filter=${labelled_filter%:}"
     echo "$labelled_failed" >"$labelled/shard.$i.status") &
done
wait
for ((i = 0; i < shards; i++)); do
    [ "$(cat "$labelled/shard.$i.status" 2>/dev/null)" = 0 ] || labelled_failed=1
done
for case in "${labelled_player_cases[@]}"; do
    if ! grep -qhx "\[       OK \] PlayerBinary\.$case ([0-9]* ms)" "$labelled"/zeruz_shell_tests.*.log; then
        echo "== PlayerBinary.$case did not pass with the engine's own allocators"
        labelled_failed=1
    fi
done
[ "$labelled_failed" = 0 ] || exit 1

# libFuzzer runs of every fuzz target, each for a bounded time on the seeds
# its own writer makes.  Each run is a single process, so as many run side
# by side as there are jobs.  The targets were built with the ASan tree.
fuzz="$asan/fuzz"
mkdir -p "$fuzz"
# How long each target mutates its inputs after it ran its seeds.  On eight
# jobs or more every target gets 45 s, which is where longer runs find what
# short ones miss.  On fewer cores the stage shares a budget of processor
# time instead, so that it stays a few minutes of CI's run: about two
# minutes of fuzzing a job, split evenly over the targets, but never less
# than 5 s a target, so that each mutates past what its seeds reach.
fuzz_targets="$(grep -c . "$asan/fuzzers.txt" || true)"
fuzz_default=45
if [ "$jobs" -lt 8 ]; then
    fuzz_budget=$(( jobs * 120 ))
    fuzz_default=$(( fuzz_budget / (fuzz_targets > 0 ? fuzz_targets : 1) ))
    [ "$fuzz_default" -ge 5 ] || fuzz_default=5
fi
fuzz_seconds="${ZERUZ_FUZZ_SECONDS:-$fuzz_default}"
fuzz_one() {
    local name="$1" fuzzer="$2" seeds="$3"
    local corpus="$fuzz/corpus/$name"
    rm -rf "$corpus" && mkdir -p "$corpus" || return 1
    # The seed writers and the targets hand each label to the bootstrap
    # layer, as the ASan/UBSan stage's engine-free tests (none of them starts
    # the engine): the targets' replays run nowhere else, so this stands for
    # both routings.
    ZERUZ_MEMORY_ROUTING=bootstrap "$seeds" "$corpus" >"$fuzz/$name.seeds.log" 2>&1 || return 1
    # A fixed seed keeps the run repeatable for a given build.  Archive,
    # clip, animation set and mesh inputs take milliseconds: one that takes
    # seconds is a failure.
    local per_input=10
    case "$name" in
        zeruz_archive_reader_fuzz | zeruz_animation_clip_fuzz | zeruz_animation_set_fuzz | zeruz_mesh_fuzz) per_input=2 ;;
    esac
    # libFuzzer counts its time limit from its start, seeds included: the
    # time a run of the seeds alone takes is added, so that every target
    # mutates for its seconds however long its seeds take.
    local start seeded
    start="$(clock_us)"
    (cd "$fuzz" && ZERUZ_MEMORY_ROUTING=bootstrap "$fuzzer" -runs=0 -timeout="$per_input" -rss_limit_mb=4096 "$corpus" \
        >"$fuzz/$name.log" 2>&1) || return 1
    seeded=$(( ($(clock_us) - start + 999999) / 1000000 ))
    (cd "$fuzz" && ZERUZ_MEMORY_ROUTING=bootstrap "$fuzzer" -seed=1 -max_total_time=$(( seeded + fuzz_seconds )) -timeout="$per_input" \
        -rss_limit_mb=4096 -print_final_stats=1 "$corpus" >"$fuzz/$name.log" 2>&1)
}
stage "libFuzzer runs"
names=()
while IFS='=' read -r name fuzzer seeds; do
    [ -n "$name" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    echo "== fuzzing $name for ${fuzz_seconds}s after its seeds"
    rm -f "$fuzz/$name.status"
    (if fuzz_one "$name" "$fuzzer" "$seeds"; then echo 0; else echo 1; fi >"$fuzz/$name.status") &
    names+=("$name")
done < "$asan/fuzzers.txt"
wait
failed=0
for name in "${names[@]}"; do
    echo "== $name"
    if [ "$(cat "$fuzz/$name.status" 2>/dev/null)" = 0 ]; then
        tail -n 8 "$fuzz/$name.log"
    else
        cat "$fuzz/$name.seeds.log" 2>/dev/null
        tail -n 80 "$fuzz/$name.log" 2>/dev/null
        echo "fuzzing $name failed; the input is in $fuzz"
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
stage_close
echo "== all test stages passed"
