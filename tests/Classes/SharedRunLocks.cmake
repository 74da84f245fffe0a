# Read by ctest after the shell tests' and the picture suite's cases are
# listed (in zeruz_shell_tests_TESTS and zeruz_picture_tests_TESTS).  The
# cases that look at one shared player run (SharedPlayerRun.h) take turns:
# started together, one would run the player while the others only wait
# for it, each holding a slot that another test could use.  The first to
# start makes the run; the rest read it in a moment.  A name that names no
# case of its binary (one renamed or merged) is reported, so that its group
# is kept whole.  A binary with no list was not built here (ctest then
# lists it as not built) or is not tested in this tree (the
# ThreadSanitizer tree runs neither): its names are not looked for.  A case
# that looks at two runs takes turns in both groups.
function(zeruz_take_turns binary lock)
  if(NOT DEFINED ${binary}_TESTS)
    return()
  endif()
  foreach(case IN LISTS ARGN)
    list(FIND ${binary}_TESTS "${case}" listed)
    if(listed GREATER -1)
      # ctest reads this file as a script, without get_test_property: the
      # locks a case holds so far are kept beside it, under a name made of
      # the case's (a picture case's holds spaces and brackets).
      string(MAKE_C_IDENTIFIER "${case}" key)
      set(held ${zeruz_locks_${key}} ${lock})
      set(zeruz_locks_${key} ${held} PARENT_SCOPE)
      set_tests_properties(${case} PROPERTIES RESOURCE_LOCK "${held}")
    else()
      message(WARNING "SharedRunLocks.cmake: no case ${case} of ${binary} takes turns on ${lock}")
    endif()
  endforeach()
endfunction()
zeruz_take_turns(zeruz_shell_tests shared-run-game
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
  GameSoundPlayer.TheRevealedSongIsHeardOnceAfterTheUnlockEnds
  GameSoundPlayer.BackOnPageOneOnlyItsSongPlaysAtItsAuthoredLevel
  PlayerBinary.TheGamesLevelIsDrawnAtTheViewsSizeThroughTheFlowsGameView
  PlayerBinary.TheGamesJudgedHitShowsTheJudgesSquareAtThePromptForHalfASecond
  PlayerBinary.TheGamesLevelEndShowsItsResultThroughTheFlowsLeaveAndHidesItBeforeTheCarousel
  PlayerBinary.TheGamesJudgedHitRingsTheGameViewAtThePromptPoint
  PlayerBinary.TheGamesLevelStartFadesInFromItsPagesColourAlongTheFade
  GameSoundPlayer.TheGamesSecondPagePlaysItsOwnLevelAndSongToASavedResult)
# The components the game makes at run time, alive in the same run's level.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  PlayerBinary.TheGamesLevelHoldsTheComponentsTheGameMakesAtRunTime)
# The second page's failed run starts from a copy of the same run's save.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  GameSoundPlayer.TheGamesSecondPageFailsAtItsRequiredActionAndRestartsToASavedResult)
# The game's 2D level: one run of its play, one of its failing file.
zeruz_take_turns(zeruz_shell_tests shared-run-game-2d
  PlayerBinary.TheGamesSixthPagePlaysItsTwoDLevelToASavedResult
  PlayerBinary.TheGamesTwoDLevelsShotsOnTheBeatDestroyItsTargetAndItsBackgroundsSwitchAtTheirFrame)
zeruz_take_turns(zeruz_picture_tests shared-run-game-2d
  GamePicture.TheTwoDLevelShowsItsFigureTheTargetsEffectAndItsBackdropFollowingTheFigureUnderItsMask)
zeruz_take_turns(zeruz_shell_tests shared-run-game-2d-fail
  PlayerBinary.TheGamesSixthPageFailsAtItsRequiredActionAndRestartsWithItsTargetBackToASavedResult)
# The game's sword level (SongSetSwordRuns.h): one run of its play, read by
# its player case and the picture suite's, one of its failing file.
zeruz_take_turns(zeruz_shell_tests shared-run-game-sword
  GameSoundPlayer.TheGamesEleventhPagePlaysItsSwordLevelToASavedResult)
zeruz_take_turns(zeruz_picture_tests shared-run-game-sword
  PictureSuiteGame.TheSwordLevelShowsItsTrackAndBackdropBehindTheRiderOnItsSword)
# The game's aim strike and speed pad read the same run.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  PlayerBinary.TheGamesAimWindowStrikesItsTargetWithTheChainFromTheRiderUnderTheJudgesSquare
  PlayerBinary.TheGamesSpeedPadGrowsInAtItsTimeStandsWholeAndShrinksAwayOnTheHit)
# The second page's late shot of the same run.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  PlayerBinary.TheGamesSecondPageWearsItsColourOnTheMenusBeat)
zeruz_take_turns(zeruz_shell_tests shared-run-game-fail
  PlayerBinary.TheGamesFirstSongFailsAtItsRequiredActionAndRestarts
  PlayerBinary.TheGamesCrashRingsTheGameViewRoundTheRider
  GameSoundPlayer.TheFailedFirstSongIsHeardInBothItsRunsBelowFullScale)
# The crash's freeze after its shake reads the same runs.
zeruz_take_turns(zeruz_shell_tests shared-run-game-fail
  PlayerBinary.TheGamesCrashShakeLeavesTheFrozenLevelWhereItsCameraStands)
# The car level's two runs (SongSetCarPlayerTests.cpp), each read by one case.
zeruz_take_turns(zeruz_shell_tests shared-run-car-song
  PlayerBinary.TheCarSongPlaysFromItsPageToASavedResultWithTheCarSeenAndHeard)
zeruz_take_turns(zeruz_shell_tests shared-run-car-song-fail
  PlayerBinary.TheCarSongFailsAtItsRequiredActionAndRestartsToASavedResult)
# The car level's data-only components, read from its played run.
zeruz_take_turns(zeruz_shell_tests shared-run-car-song
  PlayerBinary.TheCarSongsLevelHoldsItsDataOnlyComponentsAlive)
# The song level played through the flow (bin/DemoLevelRoad), the cases of
# LevelPlayerTests.cpp moved onto it from the level played by itself, on
# the smallest and on the default screen, which the riders', the body
# offset's and the screen effects' cases compare their own bundles' frames
# with.
zeruz_take_turns(zeruz_shell_tests shared-run-song-road
  PlayerBinary.TheScreenshotAtATickShowsTheFrameOfThatTickAtItsLevelTime
  PlayerBinary.TheLevelsCoinsDrawInTheirMaterialsColour
  PlayerBinary.TheRidersTrailsLieBehindItAlongThePathItRode
  PlayerBinary.TheLevelsCameraShakeTurnsTheViewEachFrameOnlyInsideItsWindow
  PlayerBinary.TheLevelsCaptionDrawsItsGlyphsWhereTheLayoutPutsThemOnlyInsideItsWindow
  PlayerBinary.TheLevelsMeshSequenceShowsItsShapesInTurnAndKeepsTheLast
  PlayerBinary.TheLevelsNamedSpinnerTurnsAtItsSpeedBesideAStillOne
  PlayerBinary.TheLevelsScreenCueRingPushesTheViewOutwardOnItsBandOnly
  PlayerBinary.TheCurrentPromptsScreenEffectRingClosesOnThePromptAsItCountsDown)
# The button prompts' cases on the song road's default screen and the
# gate's on its smallest (the gate's log from the stick run below).
zeruz_take_turns(zeruz_shell_tests shared-run-song-road
  PlayerBinary.ATimedActionsButtonPromptCountsDownAboveTheRiderOnlyWhileItRuns
  PlayerBinary.TheLevelsFastButtonPromptShowsItsShorterLeadAndCountdown
  PlayerBinary.TheSongLevelsTriggerShowsLiftsAndTurnsTheGate)
# The song level played through the flow with its weave (bin/DemoWeaveRoad)
# and its second run.
zeruz_take_turns(zeruz_shell_tests shared-run-song-weave
  PlayerBinary.TheSongLevelSetsUpCompilesItsTimelineAndKeepsTimeWithItsMusic
  PlayerBinary.TheSongLevelPlayedTwiceHeadlessSoundsAndShakesTheSame
  PlayerBinary.TheSongLevelPlaysTheScoreSoundsOfItsActionsAndItsResult
  PlayerBinary.TheRiderCollectsTheCoinsInItsLaneAndTheyStopBeingDrawn
  PlayerBinary.TheRiderBreaksTheCrateCollectsItsCoinsAndTheRow
  PlayerBinary.EveryCollectedCoinAndPickupReachesTheScoreSystemOnce
  PlayerBinary.TheLevelsSpawnedEffectRidesOnTheRiderStaysBehindAfterHalfASecondAndGoesAfterASecond)
# The row's collect sound, heard in the same run.
zeruz_take_turns(zeruz_shell_tests shared-run-song-weave
  PlayerBinary.TheSongLevelsRowSoundsItsCollectOnce)
# The restart road's failing player (bin/DemoWeaveRestartRoad): the
# flow's restart at the checkpoint, the pad hit again and the seek compared
# with the other player's straight run.
zeruz_take_turns(zeruz_shell_tests shared-run-weave-restart
  PlayerBinary.AnUnpressedRequiredActionFailsTheSongLevelAsItsLateSpanEndsAndTheFlowRestartsItAtTheCheckpointPassed
  PlayerBinary.ARestartBeforeThePadMakesTheRiderHitItAgain
  PlayerBinary.TheSongLevelSoughtToACheckpointPlaysOnAsItPlayedThroughThere)
# The level effects road (LevelEffectsRoadRun.h): its speed pad's hit,
# shake, camera effect and hit spark.
zeruz_take_turns(zeruz_shell_tests shared-run-level-effects
  PlayerBinary.TheRiderThroughTheSpeedPadShakesTheCameraForTheShakesTwoSeconds
  PlayerBinary.TheSpeedPadsEffectLiftsAndPullsBackTheCameraByItsCurves
  PlayerBinary.TheSpeedPadsHitTakesAPooledHitSparkShowsItAboveThePadAndGivesItBack)
# The title's tap into the song level (DemoRoadRuns.h).
zeruz_take_turns(zeruz_shell_tests shared-run-title-tap
  PlayerBinary.TheRoadPlaysTheLevelFromTheTitleSavesItsScoreAndComesBack
  PlayerBinary.AHalfPressedRoadJudgesEveryOtherActionScoresLowerAndKeepsTheBestScore
  PlayerBinary.TheTitleTapsRoadPlayedTwiceJudgesTheSamePressesAndScoresTheSame
  PlayerBinary.TheTitlesRoadShowsTheSongLevelsGateFromItsTriggersTimeLiftedByItsCurve)
# The front end's road on a pad (DemoRoadRuns.h), also beside the same
# road on Metal.
zeruz_take_turns(zeruz_shell_tests shared-run-frontend-road
  MetalPlayer.TheRoadOnMetalShowsTheFrontEndsAndTheLevelsTextsAsGLESDoes
  PlayerBinary.TheRoadsLitTrackAheadShowsNoShadowOfItself
  PlayerBinary.TheRoadsNearTrackShowsNoDarkPolygon
  PlayerBinary.TheFrontEndRoadGoesFromTheTitleThroughTheWipeToTheFirstPageAndIntoTheLevel
  PlayerBinary.TheCarouselPagesPositionDotsShowAsSquaresTheirSpacingApart
  PlayerBinary.ARoadPlayedTwiceJudgesTheSamePressesOnTheSameFramesAndScoresTheSame
  PlayerBinary.TheSongUnlocksPreviewStartsExactlyOnePointTwoSecondsAfterTheClockItRead
  PlayerBinary.ALevelStartedFromPageOnePlaysItsEnterCueAndFadesThePagesPreviewOutAsItsIntro
  PlayerBinary.ALevelThatPlaysOutLeavesOnItsSongsEndWithThePagesLeaveCue
  PlayerBinary.EnteringTheLevelFromItsSongPagePulsesTheStateBackdropOverIt
  GameSoundPlayer.TheRoadsSetOnlyParametersTheGameMixerExposes
  GameSoundPlayer.TheRoadsMixStaysBelowFullScale
  GameSoundPlayer.BackOnPageOneOnlyItsSongPlaysAtItsAuthoredLevel
  PlayerBinary.TheRoadsEndShowsTheResultRecordsItAndComesBackThroughTheNextPagesUnlock)
# The placed objects' level: its pictures and its chimes.
zeruz_take_turns(zeruz_shell_tests shared-run-placed-objects
  PlayerBinary.ThePlacedObjectsShowAndMoveTheRidersBodyByTheirCurves
  PlayerBinary.ThePlacedObjectsSequencesChimeAtTheirKeys)
# The guns road: its sounds and the judged action's effect.
zeruz_take_turns(zeruz_shell_tests shared-run-guns-road
  PlayerBinary.TheFlowsRiderFiresEmptiesHitsAndPosesWithTheirSounds
  PlayerBinary.AJudgedTimedActionsHitShowsItsEffectAtThePromptPoint)
# The encounter level's road: its first and second encounters.
zeruz_take_turns(zeruz_shell_tests shared-run-encounter-level
  PlayerBinary.ALevelsTrackEncounterRestsAheadOfTheRiderOnTheTrackAndLeavesOnItsTimes
  PlayerBinary.ALevelsClosingInEncounterIsColouredByItsStagesAndShowsItsEffectsNearSoundAndIndicator)
# The touched encounter road: the touch and the strike of its second window.
zeruz_take_turns(zeruz_shell_tests shared-run-encounter-touch
  PlayerBinary.ATouchedEncounterLosesItsMarkerAndEffectWaitsEngagedAndFinishesWhenTheHoldEnds
  PlayerBinary.AStruckTargetDrawsTheChainStrikeFromThePlayerAlongItsPathAndItsImpactOnTheTarget)
# The song level through the flow with the pad's two stick pushes: the
# rider's path, the drift loop's sound and the rider's hands.
zeruz_take_turns(zeruz_shell_tests shared-run-stick-pushes
  PlayerBinary.APadStickInAnEventScriptSteersTheLevelRiderToTheBoundsEitherSide
  PlayerBinary.TheDriftLoopIsHeardWhileTheRiderSlidesAtThePitchOfItsDrift
  PlayerBinary.TheRidersHandsHoldTheGripsWhereTheirPosePutsThem
  PlayerBinary.TheSongLevelsTriggerShowsLiftsAndTurnsTheGate)
# The stick run's pad, sent the judge's reactions.
zeruz_take_turns(zeruz_shell_tests shared-run-stick-pushes
  PlayerBinary.TheCurrentPromptsReactionReachesThePadInTheLevelPlayedThroughTheFlow)
# The restart road's reticle through the restart's presentation sequence.
zeruz_take_turns(zeruz_shell_tests shared-run-weave-restart
  PlayerBinary.TheReticleFadesOutWhileTheRestartsPresentationRunsAndComesBackAfterIt)
# The duet ride road: its partner's place and its rig loops' sound.
zeruz_take_turns(zeruz_shell_tests shared-run-duet-road
  SmallActorsPlayer.TheDuetsRigLoopsSoundInsideItsWindowOnlyThePartnersRidingLevelCarryingThem
  SmallActorsPlayer.TheDuetsPartnerRidesItsSlotsLateralOffsetBesideThePlayer)
# The switch pair's level: its counted sides and the dual trigger's gate.
zeruz_take_turns(zeruz_shell_tests shared-run-switch-pair
  PlayerBinary.TheRiderThroughASwitchPairCountsEachOnceByTheSideItsGateFired
  PlayerBinary.TheRiderThroughADualTriggersGateGoesAtOnceToThatSidesPoint)
# The pause column over the level: its labels and its ends.
zeruz_take_turns(zeruz_shell_tests shared-run-pause-column
  PlayerBinary.ThePauseColumnOverTheLevelShowsItsLabelsWithOptionNineHighlighted
  PlayerBinary.ThePauseColumnsEndsStopTheSelectionWithoutASound)
# The fourth song's ride level played through (its result, save, pictures
# and sound) and failed at its required action, each from its own save.
zeruz_take_turns(zeruz_shell_tests shared-run-song-rides
  SongSetRidesPlayer.TheFourthPagePlaysItsRideLevelToASavedResult
  SongSetRidesPlayer.TheFourthSongsRidesCarryTheirBoxesWhereTheirSectionsPutThem
  SongSetRidesPlayer.TheFourthSongsCorridorWrapsTheSteeredRiderWithItsEdgeSounds
  SongSetRidesPlayer.TheFourthSongsCompanionEndsTheBikersEffectsAtTwelveSeconds)
zeruz_take_turns(zeruz_shell_tests shared-run-song-rides-fail
  SongSetRidesPlayer.TheFourthPageFailsAtItsRequiredActionAndRestartsToASavedResult)
# The twelfth song's partners level played through and failed at its
# required action, each from its own save.
zeruz_take_turns(zeruz_shell_tests shared-run-song-partners
  SongSetPartnersPlayer.TheTwelfthPagePlaysItsPartnersLevelToASavedResult
  SongSetPartnersPlayer.TheTwelfthSongsMainActorTurnsPlayerOneAroundAtEachStart
  SongSetPartnersPlayer.TheTwelfthSongsPartnerSequenceFadesTheLoopsFollowsTheSteerAndRaisesTheRider
  SongSetPartnersPlayer.TheTwelfthSongsEffectCueSilencesPlayerOnesRigLoopsFromEachStart
  SongSetPartnersPlayer.TheTwelfthSongsLevelShowsItsTrackAndBackdropWhereItsStretchedCameraPutsThem)
# Page 12's picture show reads both partners runs.
zeruz_take_turns(zeruz_shell_tests shared-run-song-partners
  SongSetPartnersPlayer.TheTwelfthSongsPictureShowSwitchesFromItsRedPictureToItsBlueOneAtTwelveSeconds)
zeruz_take_turns(zeruz_shell_tests shared-run-song-partners-fail
  SongSetPartnersPlayer.TheTwelfthSongsPictureShowSwitchesFromItsRedPictureToItsBlueOneAtTwelveSeconds)
zeruz_take_turns(zeruz_shell_tests shared-run-song-partners-fail
  SongSetPartnersPlayer.TheTwelfthPageFailsAtItsRequiredActionAndRestartsToASavedResult
  SongSetPartnersPlayer.TheTwelfthSongsMainActorTurnsPlayerOneAroundAtEachStart
  SongSetPartnersPlayer.TheTwelfthSongsPartnerSequenceFadesTheLoopsFollowsTheSteerAndRaisesTheRider
  SongSetPartnersPlayer.TheTwelfthSongsEffectCueSilencesPlayerOnesRigLoopsFromEachStart)
# The level failed again and again: the skip dialog's first and second
# showings.
zeruz_take_turns(zeruz_shell_tests shared-run-pause-struggle
  PlayerBinary.ThreeFailuresAtTheSameLevelTimeOfferTheSkipDialogWhichHoldsTheRestart
  PlayerBinary.KeptTryingTheSkipDialogIsOfferedAgainAndItsSecondShowingStandsOnItsPlatesAtOnce)
# The sign wheel turned by the pad: its signs and its sounds.
zeruz_take_turns(zeruz_shell_tests shared-run-sign-wheel
  PlayerBinary.TheSignWheelTurnsOneSignAtATimeToThePadsStepsAndLeavesOnBack
  PlayerBinary.TheSignWheelPlaysItsSidesMusicAndSoundsEachStep)
# The picture suite: a bundle's run in each device mode is shared by every
# case that pictures it, at any of its ticks, or compares its own frame
# with it (PictureShot).  Its cases are named by their pictures.
function(zeruz_pictures_take_turns lock)
  set(cases)
  foreach(picture IN LISTS ARGN)
    list(APPEND cases "Bundles/PictureSuite.FrameMatchesTheSceneInBothDeviceModes/${picture}  # GetParam() = ${picture}")
  endforeach()
  zeruz_take_turns(zeruz_picture_tests ${lock} ${cases})
  foreach(case IN LISTS cases)
    string(MAKE_C_IDENTIFIER "${case}" key)
    set(zeruz_locks_${key} ${zeruz_locks_${key}} PARENT_SCOPE)
  endforeach()
endfunction()
zeruz_pictures_take_turns(shared-picture-DemoLevelRoad DemoLevelRoadEarly DemoLevelRoadLate DemoLevelRoadFixedKey)
# The song level's rows read the shell tests' run of it on the default
# screen for their frame on the render thread.
zeruz_pictures_take_turns(shared-run-song-road DemoLevelRoadEarly DemoLevelRoadLate DemoLevelRoadFixedKey)
zeruz_pictures_take_turns(shared-picture-PictureStreamingOff PictureStreamingOff PictureStreamingNear)
zeruz_pictures_take_turns(shared-picture-PictureParticleTrails PictureParticleTrails PictureParticleTrailsLit)
zeruz_pictures_take_turns(shared-picture-PictureLayerMask PictureLayerMask PictureLayerMaskCamera)
zeruz_pictures_take_turns(shared-picture-DemoFxaaPlain DemoFxaaPlain DemoGameView)
# The song level with the guns' window and target played through the flow
# (bin/DemoSongGuns): its rider's guns and sounds, its sounds, the judged
# hit's square and ring, and its game view on a taller screen.
zeruz_take_turns(zeruz_shell_tests shared-run-song-guns
  PlayerBinary.TheFlowsRiderBuildsItsGunsAndFindsItsSoundsInTheLevelsContent
  PlayerBinary.TheSongLevelsRiderFiresEmptiesHitsAndPosesThroughTheFlowWithTheirSounds
  PlayerBinary.TheSongLevelsJudgedHitShowsItsSquareAndRingsTheGameViewAtThePromptPoint
  PlayerBinary.TheFlowShowsTheGameViewInTheViewsRectanglePixelForPixelOnATallerScreen)
# The game's second song's set pieces read its two runs, both made from the
# game road's save; the pictures of its first two levels read the road and
# the second song's play-through.  A picture case may be the first to ask
# for them: it waits as long as the shell's cases that make them.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  SongSetSecondPlayer.TheSecondSongsSetPiecesActUnderTheFlowAndAgainAfterItsRestart
  SongSetSecondPlayer.TheBodyOffsetSlidesTheRidersBodyForwardOnceLevelEvent200Runs)
zeruz_take_turns(zeruz_picture_tests shared-run-game
  PictureSuiteGame.TheFirstSongsLevelShowsItsTrackAndBackdropWhereItsCameraPutsThem
  PictureSuiteGame.TheSecondSongsLevelShowsItsTrackUnderItsSunsTint)
# The staged scene's played run (tests/Classes/StagedSceneRuns.h): its
# play-through's case and its picture; the picture may be the first to
# make it, and waits as long as the shell's cases.
zeruz_take_turns(zeruz_shell_tests shared-run-staged-scene
  GameSoundPlayer.TheGamesFifteenthPagePlaysItsStagedSceneToASavedResult)
zeruz_take_turns(zeruz_picture_tests shared-run-staged-scene
  PictureSuiteGame.TheStagedScenesSetShowsLetterboxedWhereItsZoneAndItsShotPutTheCamera)
# Page 16's played run (tests/Classes/SongSetRuns.h, three launches of
# its level): its play-through's case and its fade's picture, which may be
# the first to make it and waits as long as the shell's cases.
zeruz_take_turns(zeruz_shell_tests shared-run-sixteenth-song
  GameSoundPlayer.TheGamesSixteenthPageCutsItsSequenceFirstThenFadesItOnAPressAndPlaysItOutToASavedResult)
zeruz_take_turns(zeruz_picture_tests shared-run-sixteenth-song
  PictureSuiteGame.TheSixteenthSongsSequenceDarkensTheViewByItsCoversFade)
# The pictures that may make their long runs themselves.
if(DEFINED zeruz_picture_tests_TESTS)
  foreach(case PictureSuiteGame.TheStagedScenesSetShowsLetterboxedWhereItsZoneAndItsShotPutTheCamera
      PictureSuiteGame.TheSixteenthSongsSequenceDarkensTheViewByItsCoversFade)
    list(FIND zeruz_picture_tests_TESTS "${case}" listed)
    if(listed GREATER -1)
      set_tests_properties("${case}" PROPERTIES TIMEOUT 600)
    endif()
  endforeach()
endif()
if(DEFINED zeruz_picture_tests_TESTS)
  foreach(case PictureSuiteGame.TheFirstSongsLevelShowsItsTrackAndBackdropWhereItsCameraPutsThem
      PictureSuiteGame.TheSecondSongsLevelShowsItsTrackUnderItsSunsTint)
    list(FIND zeruz_picture_tests_TESTS "${case}" listed)
    if(listed GREATER -1)
      set_tests_properties(${case} PROPERTIES TIMEOUT 600)
    endif()
  endforeach()
endif()
# Page 9's trigger markers, restart zone, pooled objects, camera pulse
# target and prop hand-over read both of its level's runs, beside the two
# cases that each read one.
zeruz_take_turns(zeruz_shell_tests shared-run-song-ninth
  GameSoundPlayer.TheGamesNinthPagePlaysItsRidersLevelToASavedResult
  GameSoundPlayer.TheGamesNinthPagesTriggerMarkersFireAsTheRiderReachesThemInBothRuns
  GameSoundPlayer.TheGamesNinthPagesRestartZoneRestartsTheRunFromItsLastCheckpointInBothRuns
  GameSoundPlayer.TheGamesNinthPagesPooledObjectsLiveTheirPooledLivesInBothRuns
  GameSoundPlayer.TheGamesNinthPagesCameraPulseTargetTakesTheFlowsWindowCurveInBothRuns
  GameSoundPlayer.TheGamesNinthPagesPropHandoverPutsItsPropOnTheRidersHandAsItLeavesTheZoneInBothRuns)
zeruz_take_turns(zeruz_shell_tests shared-run-ninth-song-fail
  GameSoundPlayer.TheGamesNinthPageFailsAtItsRequiredActionAndRestartsToASavedResult
  GameSoundPlayer.TheGamesNinthPagesTriggerMarkersFireAsTheRiderReachesThemInBothRuns
  GameSoundPlayer.TheGamesNinthPagesRestartZoneRestartsTheRunFromItsLastCheckpointInBothRuns
  GameSoundPlayer.TheGamesNinthPagesPooledObjectsLiveTheirPooledLivesInBothRuns
  GameSoundPlayer.TheGamesNinthPagesCameraPulseTargetTakesTheFlowsWindowCurveInBothRuns
  GameSoundPlayer.TheGamesNinthPagesPropHandoverPutsItsPropOnTheRidersHandAsItLeavesTheZoneInBothRuns)
# The tenth song's two runs: its level's cases and its player drivers'.
zeruz_take_turns(zeruz_shell_tests shared-run-song-tenth
  GameSoundPlayer.TheGamesTenthPagePlaysItsDragonLevelToASavedResult
  GameSoundPlayer.TheGamesTenthPagesDriversCopyThePartnerPopTheMarkersGrowThePiecesAndLoopTheScenery
  GameSoundPlayer.TheGamesTenthPagesHeldCueRunsForTheHoldTunablesTime)
zeruz_take_turns(zeruz_shell_tests shared-run-game-tenth-song-fail
  GameSoundPlayer.TheGamesTenthPageFailsAtItsRequiredActionAndRestartsToASavedResult
  GameSoundPlayer.TheGamesTenthPagesDriversStartAgainAfterItsRestart
  GameSoundPlayer.TheGamesTenthPagesHeldCueRunsForTheHoldTunablesTime)
# The song set's later levels pictured on their played runs
# (SongSetRuns.h): each picture takes turns with the player cases that
# read the same run, and may be the first to ask for it.
zeruz_take_turns(zeruz_shell_tests shared-run-song-third
  GameSoundPlayer.TheGamesThirdPagePlaysItsBossLevelToASavedResult)
zeruz_take_turns(zeruz_shell_tests shared-run-song-seventh
  GameSoundPlayer.TheGamesSeventhPagePlaysItsWolfPackLevelToASavedResult)
zeruz_take_turns(zeruz_shell_tests shared-run-song-eighth
  GameSoundPlayer.TheGamesEighthPagePlaysItsMountedEncounterLevelToASavedResult)
# The rival riders' prop on the head, seen against the boss level's rider.
zeruz_take_turns(zeruz_shell_tests shared-run-song-ninth SmallActorsPlayer.TheRivalRidersPropRidesOnTheRidersHead)
zeruz_take_turns(zeruz_shell_tests shared-run-song-third SmallActorsPlayer.TheRivalRidersPropRidesOnTheRidersHead)
zeruz_take_turns(zeruz_picture_tests shared-run-song-third PictureSuiteGame.TheThirdSongsLevelShowsItsObstacleAndWolfAheadOfTheRider)
zeruz_take_turns(zeruz_picture_tests shared-run-song-rides PictureSuiteGame.TheFourthSongsLevelShowsItsTrack)
zeruz_take_turns(zeruz_picture_tests shared-run-car-song PictureSuiteGame.TheFifthSongsLevelShowsItsCarOnTheTrack)
zeruz_take_turns(zeruz_picture_tests shared-run-song-seventh PictureSuiteGame.TheSeventhSongsLevelShowsItsWolvesUntilTheirKills)
zeruz_take_turns(zeruz_picture_tests shared-run-song-eighth PictureSuiteGame.TheEighthSongsLevelShowsItsBossAndRestingMountUntilTheSwitch)
zeruz_take_turns(zeruz_picture_tests shared-run-song-ninth PictureSuiteGame.TheNinthSongsLevelShowsItsTrack)
zeruz_take_turns(zeruz_picture_tests shared-run-song-tenth PictureSuiteGame.TheTenthSongsRotorsTurnOppositeWaysAndKeepTheirTipsUpright)
# The game road's reticle case.
zeruz_take_turns(zeruz_shell_tests shared-run-game
  PlayerBinary.TheGamesInputTunablesDrawTheAimsReticleAtTheViewsCentreInItsWindowOnly)
# Page 13's played run: its player case and its picture.
zeruz_take_turns(zeruz_shell_tests shared-run-song-thirteenth
  GameSoundPlayer.TheGamesThirteenthPagePlaysItsBeatRidersLevelWithItsFlashToASavedResult)
zeruz_take_turns(zeruz_picture_tests shared-run-song-thirteenth PictureSuiteGame.TheThirteenthSongsFlashShowsWhereTheRidersAnchorProjects
  PictureSuiteGame.TheThirteenthSongsFifthRiderRidesItsBikeWithItsFrameLow)
# Page 14's played run: its player case and its picture.
zeruz_take_turns(zeruz_shell_tests shared-run-song-fourteenth
  GameSoundPlayer.TheGamesFourteenthPagePlaysItsTrackEncountersLevelToASavedResult)
zeruz_take_turns(zeruz_picture_tests shared-run-song-fourteenth
  PictureSuiteGame.TheFourteenthSongsLevelShowsItsOwnTrackAndItsRestingCreatureUnderItsDrawnCamera)
