# Read by ctest after the shell tests' cases are listed (in
# zeruz_shell_tests_TESTS).  The cases that look at one shared player run
# (SharedPlayerRun.h) take turns: started together, one would run the
# player while the others only wait for it, each holding a slot that
# another test could use.  The first to start makes the run; the rest read
# it in a moment.  A name that names no case (one renamed or merged) is
# reported, so that its group is kept whole.  A case that looks at two
# runs takes turns in both groups.
function(zeruz_take_turns lock)
  foreach(case IN LISTS ARGN)
    list(FIND zeruz_shell_tests_TESTS "${case}" listed)
    if(listed GREATER -1)
      # ctest reads this file as a script, without get_test_property: the
      # locks a case holds so far are kept beside it.
      set(held ${zeruz_locks_${case}} ${lock})
      set(zeruz_locks_${case} ${held} PARENT_SCOPE)
      set_tests_properties(${case} PROPERTIES RESOURCE_LOCK "${held}")
    else()
      message(WARNING "SharedRunLocks.cmake: no case ${case} takes turns on ${lock}")
    endif()
  endforeach()
endfunction()
zeruz_take_turns(shared-run-game
  PlayerBinary.TheGameBootsThroughItsClipIntoTheTitleAndItsMenu
  PlayerBinary.TheGamesHudEdgeBarsFrameTheTitleAndBreatheWithTheLevelsBeat
  MetalPlayer.TheGamesRoadOnMetalDrawsWhatGLESDraws
  PlayerBinary.TheGamesTitleWipeLeadsToTheCarouselsFirstPage
  PlayerBinary.TheGamesLevelShowsTheRiderWhereTheCameraPutsItAndItsScore
  PlayerBinary.TheGamesJudgementWordNearTheTopStaysWholeOnTheScreen
  PlayerBinary.TheGamesRoadSavesTheLevelsScoreAsTheFirstSongsBest
  PlayerBinary.TheGamesRoadMeetsTheFirstSongsRequiredAction
  PlayerBinary.TheGamesFirstSongShowsItsSceneryWhereItsLevelObjectsPutIt
  PlayerBinary.TheGamesWingmanKeepsBesideTheRiderFromEarlyInTheSong
  PlayerBinary.TheGamesTitleRunsNoneOfTheEngineDemosScripts
  PlayerBinary.TheGamesTitlePlaysItsMusicAtTheTitlesTempoOnceTheOpeningEnds
  GameSoundPlayer.TheRoadsSetOnlyParametersTheGameMixerExposes
  GameSoundPlayer.TheRoadsMixStaysBelowFullScale
  GameSoundPlayer.TheRoadsLogNoMissingGunGlowAndNoPageMusicStartedWithoutItsClip
  GameSoundPlayer.TheRevealedSongIsHeardOnceAfterTheUnlockEnds)
zeruz_take_turns(shared-run-game-fail
  PlayerBinary.TheGamesFirstSongFailsAtItsRequiredActionAndRestarts
  GameSoundPlayer.TheFailedFirstSongIsHeardInBothItsRunsBelowFullScale)
# The song level played without input, its second run and its run on the
# default screen, which the button prompts' cases read too and the riders',
# the body offset's and the screen effects' cases compare their own
# bundles' frames with.
zeruz_take_turns(shared-run-song-level
  PlayerBinary.TheScreenshotAtATickShowsTheFrameOfThatTickAtItsLevelTime
  PlayerBinary.TheSongLevelSetsUpCompilesItsTimelineAndKeepsTimeWithItsMusic
  PlayerBinary.TheSongLevelPlayedTwiceHeadlessSoundsAndShakesTheSame
  PlayerBinary.TheRiderCollectsTheCoinsInItsLaneAndTheyStopBeingDrawn
  PlayerBinary.TheSongLevelPlaysTheScoreSoundsOfItsActionsAndItsResult
  PlayerBinary.TheRiderBreaksTheCrateCollectsItsCoinsAndTheRow
  PlayerBinary.EveryCollectedCoinAndPickupReachesTheScoreSystemOnce
  PlayerBinary.TheLevelsSpawnedEffectRidesOnTheRiderStaysBehindAfterHalfASecondAndGoesAfterASecond
  PlayerBinary.TheRidersHandsHoldTheGripsWhereTheirPosePutsThem
  PlayerBinary.TheBikesEffectEndingHidesTheBikeAndLeavesTheRidersAfterImageWhereItStood
  PlayerBinary.TheLevelsCameraShakeTurnsTheViewEachFrameOnlyInsideItsWindow
  PlayerBinary.TheRiderThroughTheSpeedPadShakesTheCameraForTheShakesTwoSeconds
  PlayerBinary.TheSpeedPadsEffectLiftsAndPullsBackTheCameraByItsCurves
  PlayerBinary.TheSongLevelsTriggerShowsLiftsAndTurnsTheGate
  PlayerBinary.TheLevelsCaptionDrawsItsGlyphsWhereTheLayoutPutsThemOnlyInsideItsWindow
  PlayerBinary.TheLevelsMeshSequenceShowsItsShapesInTurnAndKeepsTheLast
  PlayerBinary.TheLevelsNamedSpinnerTurnsAtItsSpeedBesideAStillOne
  SmallActorsPlayer.TheRivalRidersPropRidesOnTheRidersHead
  PlayerBinary.ATimedActionsButtonPromptCountsDownAboveTheRiderOnlyWhileItRuns
  PlayerBinary.TheLevelsFastButtonPromptShowsItsShorterLeadAndCountdown
  SmallActorsPlayer.TheBodyOffsetSlidesTheRidersBodyForwardOnceLevelEvent200Runs
  PlayerBinary.TheLevelsScreenCueRingPushesTheViewOutwardOnItsBandOnly
  PlayerBinary.TheCurrentPromptsScreenEffectRingClosesOnThePromptAsItCountsDown)
# The song level played through the flow (bin/DemoLevelRoad), the cases of
# LevelPlayerTests.cpp moved onto it from the level played by itself.
zeruz_take_turns(shared-run-song-road
  PlayerBinary.TheLevelsCoinsDrawInTheirMaterialsColour
  PlayerBinary.TheRidersTrailsLieBehindItAlongThePathItRode)
# The title's tap into the song level (DemoRoadRuns.h).
zeruz_take_turns(shared-run-title-tap
  PlayerBinary.TheRoadPlaysTheLevelFromTheTitleSavesItsScoreAndComesBack
  PlayerBinary.AHalfPressedRoadJudgesEveryOtherActionScoresLowerAndKeepsTheBestScore
  PlayerBinary.TheTitleTapsRoadPlayedTwiceJudgesTheSamePressesAndScoresTheSame
  PlayerBinary.TheTitlesRoadShowsTheSongLevelsGateFromItsTriggersTimeLiftedByItsCurve)
# The front end's road on a pad (DemoRoadRuns.h), also beside the same
# road on Metal.
zeruz_take_turns(shared-run-frontend-road
  MetalPlayer.TheRoadOnMetalShowsTheFrontEndsAndTheLevelsTextsAsGLESDoes
  PlayerBinary.TheRoadsLitTrackAheadShowsNoShadowOfItself
  PlayerBinary.TheRoadsNearTrackShowsNoDarkPolygon
  PlayerBinary.TheFrontEndRoadGoesFromTheTitleThroughTheWipeToTheFirstPageAndIntoTheLevel
  PlayerBinary.ARoadPlayedTwiceJudgesTheSamePressesOnTheSameFramesAndScoresTheSame
  PlayerBinary.TheSongUnlocksPreviewStartsExactlyOnePointTwoSecondsAfterTheClockItRead
  PlayerBinary.ALevelStartedFromPageOnePlaysItsEnterCueAndFadesThePagesPreviewOutAsItsIntro
  PlayerBinary.ALevelThatPlaysOutLeavesOnItsSongsEndWithThePagesLeaveCue
  PlayerBinary.EnteringTheLevelFromItsSongPagePulsesTheStateBackdropOverIt
  GameSoundPlayer.TheRoadsSetOnlyParametersTheGameMixerExposes
  GameSoundPlayer.TheRoadsMixStaysBelowFullScale)
# The placed objects' level: its pictures and its chimes.
zeruz_take_turns(shared-run-placed-objects
  PlayerBinary.ThePlacedObjectsShowAndMoveTheRidersBodyByTheirCurves
  PlayerBinary.ThePlacedObjectsSequencesChimeAtTheirKeys)
# The guns road: its sounds and the judged action's effect.
zeruz_take_turns(shared-run-guns-road
  PlayerBinary.TheFlowsRiderFiresEmptiesHitsAndPosesWithTheirSounds
  PlayerBinary.AJudgedTimedActionsHitShowsItsEffectAtThePromptPoint)
# The encounter level's road: its first and second encounters.
zeruz_take_turns(shared-run-encounter-level
  PlayerBinary.ALevelsTrackEncounterRestsAheadOfTheRiderOnTheTrackAndLeavesOnItsTimes
  PlayerBinary.ALevelsClosingInEncounterIsColouredByItsStagesAndShowsItsEffectsNearSoundAndIndicator)
