/*
 * Writes a log of a level as it plays, without changing the run: first one block on what the
 * set-up built, then a trace every frame and a fuller report once per level second. Update drives
 * it all in three stages, kept by two flags: set-up logged, timeline running, then the per-frame
 * work. In that last stage it first looks for a level time that went back, then traces the frame,
 * then calls the watchers, and last reports the second. The watchers remember what they last
 * logged in the probe's own fields and compare against the runner, the rider and the session.
 * Missing objects are mostly logged as -1, 0 or a dash, so a line keeps its shape.
 */
#include "game/scoring/PoolPreloadList.h"
#include "game/services/PrefabPool.h"
#include "game/demo/DemoLevelProbe.h"

#include <cmath>
#include <string>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/input/ActionJudge.h"
#include "game/input/GameInput.h"
#include "platform/inputkit/InputKit.h"
#include "game/input/InputSession.h"
#include "game/services/ReactionTable.h"
#include "game/services/SaveData.h"
#include "platform/controller/GameController.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "game/demo/DemoLog.h"
#include "game/camera/GameCamera.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/levelobjects/TwinZone.h"
#include "game/probes/TriggerZone.h"
#include "game/scene/SceneNode.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/scoring/ScoreSystem.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/PlacedObjectRecord.h"
#include "game/flow/RunRecords.h"
#include "game/levelobjects/LevelElement.h"
#include "game/levelobjects/LevelEvent.h"
#include "game/levelobjects/CoinProp.h"
#include "game/levelobjects/LevelProp.h"
#include "game/levelobjects/SpawnedEffect.h"
#include "game/flow/GameFlowController.h"
#include "game/scoring/ScoreSystem.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/scene/BeatLightSettings.h"
#include "game/services/LevelCue.h"
#include "game/services/LevelTrigger.h"
#include "game/services/TrackLibrary.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
// Handles one stage a call: the call that logs the set-up returns, and so does the one that finds
// the timeline running, so the watchers first run on the call after that. Neither flag is cleared
// here, so a stop or a restart later on does not bring the first two stages back.
void DemoLevelProbe::Update()
{
    // The raw pointer is taken before the null test but not used until the test has passed, as the
    // test on the runner comes first in the condition and ends it.
    LevelRunner* r = runner.Get();
    // The set-up compiles the timeline last before the track; until then
    // (or when it stopped early) there is nothing to play.
    if (runner == nullptr || r->m_hCheckpoints == nullptr)
        return;
    // The checkpoint list stands for the whole set-up: once it exists, the block below reads the
    // runner's events, cues, elements, triggers and slot curves with no null tests of their own. A
    // change that makes the checkpoints earlier in the set-up would break these reads.
    if (!m_bStarted)
    {
        m_bStarted = true;
        DemoLogF(kLevelProbeLogPrefix, "set-up bpm=%d beat=%.9g length=%.9g frames=%d events=%d cues=%d checkpoints=%d elements=%d triggers=%d music=%d",
                 static_cast<int>(r->GetBpm()), DemoLogNumber(r->m_fBeatLength), DemoLogNumber(r->m_fTimelineLength), static_cast<int>(r->m_iTimelineFrames),
                 static_cast<int>(r->m_hTimelineEvents->get_Count()), static_cast<int>(r->m_hCues->get_Length()),
                 static_cast<int>(r->m_hCheckpoints->get_Count()), static_cast<int>(r->m_hElements->get_Length()),
                 static_cast<int>(r->m_hTriggers->get_Count()), r->m_hMusicSource != nullptr ? 1 : 0);
        // One line an event, in the list's order. Only the number of parameters is logged, not
        // their values.
        for (int32_t i = 0; i < r->m_hTimelineEvents->get_Count(); ++i)
        {
            LevelEvent* e = r->m_hTimelineEvents->get_Item(i).Get();
            DemoLogF(kLevelProbeLogPrefix, "event %d kind=%d frame=%d params=%d", static_cast<int>(e->m_iId), static_cast<int>(e->m_iKind), static_cast<int>(e->m_iFrame),
                     static_cast<int>(e->m_aParams->get_Count()));
        }
        for (int32_t i = 0; i < r->m_hCues->get_Length(); ++i)
            DemoLogF(kLevelProbeLogPrefix, "cue %d at %.9g", static_cast<int>(r->m_hCues->data()[i]->GetId()), DemoLogNumber(r->m_hCues->data()[i]->GetStart()));
        // The authored slot curves kept, the others new and empty.
        Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> slots = r->m_hSlotCurvesA;
        // Reads the curves at indices 0 to 3 untested, so the runner must hold at least four slots
        // here. The value of slot 1 at 10 shows that an authored curve came through with its keys
        // and not just with the right number of them.
        DemoLogF(kLevelProbeLogPrefix, "slots=%d keys=%d,%d,%d,%d slot1 at 10=%.9g", static_cast<int>(slots->get_Length()), static_cast<int>(slots->data()[0]->get_length()),
                 static_cast<int>(slots->data()[1]->get_length()), static_cast<int>(slots->data()[2]->get_length()),
                 static_cast<int>(slots->data()[3]->get_length()), DemoLogNumber(slots->data()[1]->Evaluate(10.0f)));
        for (int32_t i = 0; i < r->m_hCheckpoints->get_Count(); ++i)
            DemoLogF(kLevelProbeLogPrefix, "checkpoint %d at %.9g", static_cast<int>(i), DemoLogNumber(r->m_hCheckpoints->get_Item(i)->time));
        // The pools the runner's object declares, by their prefab's name:
        // the level-scoped pool made at set-up and its parked copies.
        if (Ref<PoolPreloadList> declared = r->get_gameObject()->GetComponent<PoolPreloadList>(); declared != nullptr && declared->m_entries != nullptr)
            for (int32_t i = 0; i < declared->m_entries->get_Count(); ++i)
                if (PoolPreloadEntry* e = declared->m_entries->get_Item(i).Get(); e != nullptr && e->m_hPrefab != nullptr)
                {
                    // A negative index means that no pool has this prefab's name. The line is
                    // still written then, with level=0 and free=-1, so a pool that is absent can
                    // be told from one that has no parked copies left, which logs free=0.
                    const int32_t index = PrefabPool::IndexOf(e->m_hPrefab->get_name());
                    Ref<PrefabPool> pool = index >= 0 ? PrefabPool::GetPool(index) : nullptr;
                    DemoLogF(kLevelProbeLogPrefix, "declared pool %s index=%d level=%d free=%d", rt::ToUtf8(e->m_hPrefab->get_name().Get()).c_str(),
                             static_cast<int>(index), pool != nullptr && pool->m_bLevelScoped ? 1 : 0,
                             pool != nullptr && pool->m_hFree != nullptr ? static_cast<int>(pool->m_hFree->get_Count()) : -1);
                }
        // The track the set-up loaded from the bundle (the runner registers
        // with the session only when it is usable): its size, then the
        // centre line at level time 5.5 and the ground 2 below it.
        if (LevelTrack* track = r->m_hTrack.Get())
        {
            // The track is evaluated by the fraction of its length, so the distance is divided
            // first: on a track of length 110, 5.5 gives 0.05.
            const float u = 5.5f / track->GetLength();
            const ZeruzEngine::Vector3 p = track->EvaluatePosition(u), f = track->EvaluateForward(u);
            float ground = 0.0f;
            // The ground height is preset to 0 and logged after the hit flag, so read it only when
            // that flag is 1.
            const bool hit = track->GetSurfaceHeight(&ground, u, 0.0f, p + ZeruzEngine::Vector3(0.0f, 2.0f, 0.0f), ZeruzEngine::Vector3(0.0f, 1.0f, 0.0f));
            DemoLogF(kLevelProbeLogPrefix, "track length=%.9g valid=%d entries=%d samples=%d platforms=%d", DemoLogNumber(track->GetLength()),
                     track->IsValid() ? 1 : 0, static_cast<int>(track->m_hEntries->get_Count()), static_cast<int>(track->m_hSamples->get_Length()),
                     static_cast<int>(track->m_hPlatforms->get_Count()));
            DemoLogF(kLevelProbeLogPrefix, "track at 5.5 position=%.9g,%.9g,%.9g forward=%.9g,%.9g,%.9g ground=%d,%.9g", DemoLogNumber(p.x), DemoLogNumber(p.y),
                     DemoLogNumber(p.z), DemoLogNumber(f.x), DemoLogNumber(f.y), DemoLogNumber(f.z), hit ? 1 : 0, DemoLogNumber(ground));
            // The alternate track (the main one when the level has none of
            // its own) at the same time, and whether a library came along.
            LevelTrack* alt = r->m_hAltTrack.Get();
            // Uses the alternate track's own length, so the same 5.5 is another fraction when the
            // two lengths differ: 0.05 on a length of 110, 0.1 on one of 55. Without a track the
            // position stays zero, and the name "none" in the line tells this from a real point at
            // the origin.
            const ZeruzEngine::Vector3 q = alt != nullptr ? alt->EvaluatePosition(5.5f / alt->GetLength()) : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
            DemoLogF(kLevelProbeLogPrefix, "alternate track=%s usable=%d entries=%d at 5.5 position=%.9g,%.9g,%.9g library=%d",
                     alt == nullptr ? "none" : alt == track ? "main" : "own", alt != nullptr && alt->IsValid() ? 1 : 0,
                     alt != nullptr ? static_cast<int>(alt->m_hEntries->get_Count()) : 0, DemoLogNumber(q.x), DemoLogNumber(q.y), DemoLogNumber(q.z),
                     r->m_hTrackLibrary != nullptr ? 1 : 0);
        }
        else
            DemoLogF(kLevelProbeLogPrefix, "track none");
        // Ends the set-up call even if the timeline already runs, so that "playing" comes in a
        // later call, after the whole set-up block.
        return;
    }
    // The flow begins the level and starts its run: the traces start with
    // its timeline.
    if (!m_bRunning)
    {
        // Waits here, frame after frame and without a line, until the flow has started the run.
        if (!r->IsTimelineRunning())
            return;
        m_bRunning = true;
        DemoLogF(kLevelProbeLogPrefix, "playing at time %.9g", DemoLogNumber(ZeruzEngine::Time::get_time()));
        // This first trace is marked as a start and takes the elements' fire counts as they stand,
        // so the next trace tells only what fired after it.
        TraceFrame(true);
        return;
    }
    // Where a restart left the run: the checkpoint's record, the level and
    // music time and the rider.
    const auto logRestart = [&](float from) {
        // The argument is the last level time seen before the jump, so the line shows both ends of
        // it. Checkpoint, record time, music and distance are each logged as -1 when the object
        // they come from is absent.
        Ref<GameSessionState> session = r->GetSession();
        Ref<CheckpointRecord> record = session->m_hCheckpoint;
        const int32_t checkpoint = record != nullptr && record->marker != nullptr ? record->marker->eventId : -1;
        Ref<Character> rider = session->GetPlayer();
        const ZeruzEngine::Vector3 p = rider.Get() != nullptr ? rider->GetRootPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
        DemoLogF(kLevelProbeLogPrefix, "restart from %.9g at %.9g time=%.9g checkpoint=%d level=%.9g music=%.9g distance=%.9g position=%.9g,%.9g,%.9g",
                 DemoLogNumber(from), DemoLogNumber(record != nullptr ? record->time : -1.0f), DemoLogNumber(ZeruzEngine::Time::get_time()),
                 static_cast<int>(checkpoint), DemoLogNumber(r->GetLevelTime(false)),
                 DemoLogNumber(r->m_hMusicSource != nullptr ? r->m_hMusicSource->get_time() : -1.0f),
                 DemoLogNumber(rider.Get() != nullptr ? rider->GetTrackDistance() : -1.0f), DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
        // Counts down in Update from this same frame on: 3 becomes 2 and logs nothing, then 2
        // becomes 1 and 1 becomes 0, and these two frames log the rider. At 0 the countdown rests
        // until the next restart.
        m_iRestartFrames = 3;
        // The level seconds are logged again from the restart on.
        m_iLastSecond = static_cast<int32_t>(std::floor(r->GetLevelTime(false))) - 1;
    };
    bool restarted = false;
    // A restart is known only by the level time being lower than the one last seen while running.
    // An equal time, as in a frame where the level stood still, is none, and a seek forward is not
    // noticed here.
    if (r->IsTimelineRunning() && r->GetLevelTime(false) < m_fLevelSeen)
    {
        // The flow's restart (or seek) took the level time back.
        logRestart(m_fLevelSeen);
        // Marks this frame's trace as a start, so that a reader of the log can cut the traces into
        // runs.
        restarted = true;
    }
    // A stopped run's level time is its resume time, not a time it played.
    if (r->IsTimelineRunning())
        m_fLevelSeen = r->GetLevelTime(false);
    // The frame traces of a run start again from a restart.
    TraceFrame(restarted);
    // These calls stand above the return for an unchanged second further down, since what they
    // look for may show in a single frame. Moved below it, they would run about once a second and
    // miss most changes, and the values they keep from the frame before would be a second old.
    LogCoinEvents(r);
    LogPickupEvents(r);
    LogSwitchHits(r);
    LogDualTriggerHits(r);
    LogPlacedObjects(r);
    WatchHands(r);
    WatchRider(r);
    WatchSession(r);
    // The rider on the two frames after a restart, once its pose step
    // has run from the checkpoint.
    if (m_iRestartFrames > 0 && --m_iRestartFrames < 2)
        if (Ref<Character> rider = r->GetSession()->GetPlayer(); rider.Get() != nullptr)
        {
            // The position is read again rather than taken from the restart line: there the rider
            // was logged in the frame the jump was found, here after it has been stepped from the
            // new place.
            const ZeruzEngine::Vector3 p = rider->GetRootPosition();
            DemoLogF(kLevelProbeLogPrefix, "after restart level=%.9g distance=%.9g lateral=%.9g height=%.9g position=%.9g,%.9g,%.9g", DemoLogNumber(r->GetLevelTime(false)),
                     DemoLogNumber(rider->GetTrackDistance()), DemoLogNumber(rider->GetLateralOffset(false)), DemoLogNumber(rider->m_fHeightOffset),
                     DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
        }
    // Floor keeps one line for each whole second reached. A long frame that takes the level from
    // 3.9 to 6.1 logs second 6 alone, with no lines for 4 and 5. After a restart to 12.4 the last
    // second was set to 11, so second 12 is logged in the restart's own frame.
    const int32_t second = static_cast<int32_t>(std::floor(r->GetLevelTime(false)));
    if (second <= m_iLastSecond)
        return;
    m_iLastSecond = second;
    // -1 stands for no music source, which a source at its start, at time 0, could not be told
    // from if 0 were used. Set beside the level time in the same line, it shows how far music and
    // level have drifted apart.
    const float music = r->m_hMusicSource != nullptr ? r->m_hMusicSource->get_time() : -1.0f;
    const int playing = r->m_hMusicSource != nullptr && r->m_hMusicSource->get_isPlaying() ? 1 : 0;
    DemoLogF(kLevelProbeLogPrefix, "level second %d level=%.9g music=%.9g playing=%d beat=%d pulse=%.9g time=%.9g lamp=%.9g marker=%d",
             static_cast<int>(second), DemoLogNumber(r->GetLevelTime(false)), DemoLogNumber(music), playing, static_cast<int>(r->GetBeatIndex()),
             DemoLogNumber(r->GetBeatPulseValue()), DemoLogNumber(ZeruzEngine::Time::get_time()),
             DemoLogNumber(lamp != nullptr ? lamp->get_localPosition().y : -1.0f), marker != nullptr && marker->get_activeSelf() ? 1 : 0);
    if (BeatLightSettings* lights = r->m_hBeatLightSettings.Get())
        DemoLogF(kLevelProbeLogPrefix, "lights second %d music=%.9g a=%.9g b=%.9g c=%.9g ambient=%.9g", static_cast<int>(second), DemoLogNumber(music),
                 DemoLogNumber(lights->m_fOutputA), DemoLogNumber(lights->m_fOutputB), DemoLogNumber(lights->m_fOutputC), DemoLogNumber(r->m_cAmbient.a));
    // The pads: how many the set-up built, whether the first was hit, the
    // session's running camera shakes and the turn of the drawn camera off
    // the pose its drive gave it (degrees).
    if (r->m_hPadObjects != nullptr)
    {
        // Compares the rotation kept in the camera's node with the one its pivot really has. An
        // angle between two rotations is not negative, so -1 in the line means that the pivot or
        // the node was absent.
        Ref<ZeruzEngine::Transform> pivot = r->GetCameraPivot();
        Game::SceneNode* node = r->GetGameCamera() != nullptr ? r->GetGameCamera()->m_hCameraNode.Get() : nullptr;
        const float turn = pivot.Get() != nullptr && node != nullptr
                               ? ZeruzEngine::Quaternion::Angle(node->m_hTransformState->m_rotation, pivot->get_localRotation())
                               : -1.0f;
        // The level time of the last pad hit: its speed override's start.
        const int32_t overrides = r->m_hSpeedOverrides->get_Count();
        // Takes the last override in the list, so the time is that of the newest one as long as
        // the list is kept in order of adding. With an empty list it is -1.
        const float at = overrides > 0 ? r->m_hSpeedOverrides->get_Item(overrides - 1)->startTime : -1.0f;
        DemoLogF(kLevelProbeLogPrefix, "pads second %d count=%d hit=%d at=%.9g shakes=%d pivot=%.9g", static_cast<int>(second),
                 static_cast<int>(r->m_hPadObjects->get_Count()), r->m_hPadObjects->get_Count() > 0 && r->m_hPadObjects->get_Item(0)->m_bHit ? 1 : 0,
                 DemoLogNumber(at), static_cast<int>(Game::Services::GetSession(false)->GetCameraShakeCount()), DemoLogNumber(turn));
    }
    // The camera's offsets this frame (the level's own and the hit
    // effects' sums its offset marker wears) and the marker's share.
    if (Game::GameCamera* camera = r->GetGameCamera().Get(); camera != nullptr && camera->GetOffsetMarkerObject() != nullptr)
    {
        // Both vectors are read in the same frame, so the marker's part can be taken from the
        // whole offset to find the rest.
        const ZeruzEngine::Vector3 o = camera->GetCameraOffset();
        const ZeruzEngine::Vector3 m = camera->GetOffsetMarkerObject()->get_transform()->get_localPosition();
        DemoLogF(kLevelProbeLogPrefix, "camera second %d level=%.9g offset=%.9g,%.9g,%.9g marker=%.9g,%.9g,%.9g", static_cast<int>(second),
                 DemoLogNumber(r->GetLevelTime(false)), DemoLogNumber(o.x), DemoLogNumber(o.y), DemoLogNumber(o.z), DemoLogNumber(m.x), DemoLogNumber(m.y),
                 DemoLogNumber(m.z));
    }
    // The props: which are shown and which the rider has collected.
    if (r->m_hProps != nullptr && r->m_hProps->get_Count() > 0)
    {
        // One digit a prop, in the order of the runner's list: of three props with just the second
        // collected, the line has collected=010. The two strings have the same length, so the same
        // place in both is the same prop.
        std::string shown, collected;
        for (int32_t i = 0; i < r->m_hProps->get_Count(); ++i)
        {
            LevelProp* prop = r->m_hProps->get_Item(i).Get();
            shown += prop->IsVisible() ? '1' : '0';
            collected += prop->IsCollected() ? '1' : '0';
        }
        DemoLogF(kLevelProbeLogPrefix, "props second %d count=%d shown=%s collected=%s", static_cast<int>(second), static_cast<int>(r->m_hProps->get_Count()),
                 shown.c_str(), collected.c_str());
    }
    // The gate is optional. It is logged even while inactive, since its place and angle can still
    // be read then.
    if (gate != nullptr)
    {
        const ZeruzEngine::Vector3 p = gate->get_localPosition();
        DemoLogF(kLevelProbeLogPrefix, "gate second %d level=%.9g active=%d position=%.9g,%.9g,%.9g angle=%.9g", static_cast<int>(second),
                 DemoLogNumber(r->GetLevelTime(false)), gate->get_gameObject()->get_activeSelf() ? 1 : 0, DemoLogNumber(p.x), DemoLogNumber(p.y),
                 DemoLogNumber(p.z), DemoLogNumber(gate->get_localEulerAngles().y));
    }
}

// Keeps a list of the coin objects already seen as collected, and beside it the score system's own
// count of coin events. The first counts distinct objects and the second counts events, so they
// need not agree, and a line is written when either moves.
void DemoLevelProbe::LogCoinEvents(LevelRunner* r)
{
    if (r->m_hProps == nullptr)
        return;
    // Made on first use, so a level without props has no list at all.
    if (m_hCoinsSeen == nullptr)
        m_hCoinsSeen = rt::New<List<Ref<CoinProp>>>();
    // The coins of the level and of the pool, each counted the first frame
    // it is collected (a pooled coin taken again is the same object).
    std::string names;
    for (int32_t i = 0; i < r->m_hProps->get_Count(); ++i)
    {
        CoinProp* coin = dynamic_cast<CoinProp*>(r->m_hProps->get_Item(i).Get());
        // The cast drops the props that are not coins, and the search compares references. Without
        // the search, a coin would be added again on each frame it stays collected.
        if (coin == nullptr || !coin->IsCollected() || PoolDetail::IndexOf(m_hCoinsSeen.Get(), Ref<CoinProp>(coin)) >= 0)
            continue;
        m_hCoinsSeen->Add(Ref<CoinProp>(coin));
        // A placed coin by its placeholder's name, a pooled one as such.
        SceneNode* node = coin->m_hPlaceholder.Get();
        // The comma goes in before a name that is not the first, so two coins taken in one frame
        // give "a,b" with none at the end.
        names += names.empty() ? "" : ",";
        // The pooled kind is tested first, so a pooled coin has the shared name even if it has a
        // placeholder. A placed coin whose placeholder or game object is absent is logged as a
        // question mark and is still counted.
        names += dynamic_cast<PooledCoinProp*>(coin) != nullptr ? std::string(PooledCoinProp::kObjectName)
                 : node != nullptr && node->m_hGameObject != nullptr ? rt::ToUtf8(node->m_hGameObject->get_name().Get())
                                                                     : std::string("?");
    }
    // The coin events the session's score system has counted (its chain
    // of event 10).
    Services::GetSession(false);
    GameFlowController* flow = Services::m_hSession.Get();
    // -1 stands for no flow or no score system, so the appearance of one is itself a change and
    // gets a line.
    const int32_t events = flow != nullptr && flow->m_hScoreSystem != nullptr ? flow->m_hScoreSystem->GetChain(ScoreSystem::kEvent10) : -1;
    // With no new coin and the same event count there is nothing to say. A change of the count
    // alone still logs, with an empty list of names: that is how a pooled coin taken a second time
    // shows.
    if (names.empty() && events == m_iCoinEvents)
        return;
    m_iCoinEvents = events;
    DemoLogF(kLevelProbeLogPrefix, "coins collected=%d events=%d level=%.9g new=%s", static_cast<int>(m_hCoinsSeen->get_Count()), static_cast<int>(events),
             DemoLogNumber(r->GetLevelTime(false)), names.c_str());
}

// Logs a switch in the first frame it is found hit, with the level time and the rider's distance
// then, so the hit can be placed on the track. The rider may be absent, which gives distance -1.
void DemoLevelProbe::LogSwitchHits(LevelRunner* r)
{
    if (r->m_hSwitchObjects == nullptr)
        return;
    // A bit a switch, up to the first 31.
    for (int32_t i = 0; i < r->m_hSwitchObjects->get_Count() && i < 31; ++i)
    {
        TwinZoneProp* s = r->m_hSwitchObjects->get_Item(i).Get();
        // The hit flag stays up after the hit, so the bit is what keeps the line from coming again
        // every frame. Bits are set and not cleared here, so a switch hit once more after a
        // restart gives no second line.
        if (!s->m_bHit || (m_iSwitchesHit & (1 << i)) != 0)
            continue;
        // Switch 3, for example, sets the value 8. Stopping before index 31 keeps the shift out of
        // the sign bit of the 32-bit mask.
        m_iSwitchesHit |= 1 << i;
        // The number of switch effects and the scale of the last in their list show what the hit
        // led to. Without effects the scale is logged as 0.
        const int32_t effects = r->m_hSwitches != nullptr ? r->m_hSwitches->get_Count() : 0;
        const float scale = effects > 0 ? r->m_hSwitches->get_Item(effects - 1)->scale : 0.0f;
        Ref<Character> rider = r->GetSession()->GetPlayer();
        DemoLogF(kLevelProbeLogPrefix, "switch hit index=%d count=%d level=%.9g distance=%.9g side=%d effects=%d scale=%.9g", static_cast<int>(i),
                 static_cast<int>(r->m_hSwitchObjects->get_Count()), DemoLogNumber(r->GetLevelTime(false)),
                 DemoLogNumber(rider.Get() != nullptr ? rider->GetTrackDistance() : -1.0f), s->FirstSideFired() ? 1 : 0, static_cast<int>(effects),
                 DemoLogNumber(scale));
    }
}

// Logs each dual trigger the first time one of its zones has fired, with the rider's offsets now
// and those kept from the call before. The two pairs show on which side of the frame step the
// rider crossed it.
void DemoLevelProbe::LogDualTriggerHits(LevelRunner* r)
{
    Ref<Character> rider = r->GetSession()->GetPlayer();
    if (r->m_hDualTriggerObjects == nullptr || rider.Get() == nullptr)
        return;
    for (int32_t i = 0; i < r->m_hDualTriggerObjects->get_Count() && i < 31; ++i)
    {
        BoostObject* b = r->m_hDualTriggerObjects->get_Item(i).Get();
        bool fired = false;
        // An object has fired if one or more of its zones have. Empty places in the zone array are
        // passed over, and a zone that has fired is not undone by a later one that has not.
        for (int32_t k = 0; k < b->m_aZones->get_Length(); ++k)
            fired = fired || ((*b->m_aZones)[k].Get() != nullptr && (*b->m_aZones)[k]->HasFired());
        if (!fired || (m_iDualTriggersHit & (1 << i)) != 0)
            continue;
        // The same mask scheme as for the switches, with bits of its own: one line an object, and
        // the first 31 objects only.
        m_iDualTriggersHit |= 1 << i;
        DemoLogF(kLevelProbeLogPrefix, "dual hit index=%d level=%.9g side=%d lateral=%.9g height=%.9g before=%.9g,%.9g", static_cast<int>(i),
                 DemoLogNumber(r->GetLevelTime(false)), static_cast<int>(b->FiredSide()), DemoLogNumber(rider->GetLateralOffset(false)),
                 DemoLogNumber(rider->m_fHeightOffset), DemoLogNumber(m_fLastLateral), DemoLogNumber(m_fLastHeight));
    }
    // Must come after the loop: the values kept here are what the next call logs as "before". Set
    // ahead of the loop, they would be equal to the current ones in every line.
    m_fLastLateral = rider->GetLateralOffset(false);
    m_fLastHeight = rider->m_fHeightOffset;
}

// Counts the collected props of one kind anew each frame instead of keeping a list of them, so the
// number can also fall when props are given back, and a fall is logged like a rise.
void DemoLevelProbe::LogPickupEvents(LevelRunner* r)
{
    if (r->m_hProps == nullptr)
        return;
    int32_t collected = 0;
    for (int32_t i = 0; i < r->m_hProps->get_Count(); ++i)
        if (LevelProp* prop = r->m_hProps->get_Item(i).Get(); prop->GetKind() == 1 && prop->IsCollected())
            ++collected;
    GameFlowController* flow = Services::m_hSession.Get();
    const int32_t events = flow != nullptr && flow->m_hScoreSystem != nullptr ? flow->m_hScoreSystem->GetChain(ScoreSystem::kPickupChain) : -1;
    // Both numbers must be unchanged for the line to be left out. If a prop is collected in one
    // frame and the score system counts it in the next, there are two lines, and they show the
    // delay.
    if (collected == m_iPickupsCollected && events == m_iPickupEvents)
        return;
    m_iPickupsCollected = collected;
    m_iPickupEvents = events;
    DemoLogF(kLevelProbeLogPrefix, "pickups collected=%d events=%d level=%.9g", static_cast<int>(collected), static_cast<int>(events),
             DemoLogNumber(r->GetLevelTime(false)));
}

// Writes the whole visible state of one frame, whether or not anything changed. It uses the runner
// without a test, so it may only be called once Update has found the runner and its set-up.
void DemoLevelProbe::TraceFrame(bool restarted)
{
    LevelRunner* r = runner.Get();
    const int32_t count = r->m_hElements->get_Length();
    // The counts kept are matched to the elements by index, so they are made anew, all 0, if the
    // number of elements is not the one they were made for. The first trace therefore reports
    // whatever had fired before it.
    if (m_aFireCounts == nullptr || m_aFireCounts->get_Length() != count)
    {
        m_aFireCounts = rt::NewArray<int32_t>(count);
        for (int32_t i = 0; i < count; ++i)
            (*m_aFireCounts)[i] = 0;
    }
    // Indices of the elements that fired since the last line (a number
    // after a colon when one fired more than once).
    std::string fired;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t now = r->m_hElements->data()[i]->m_iFireCount;
        // The kept count is replaced at once, so each firing is told in one trace only. If element
        // 3 goes from 4 to 5 and element 7 from 1 to 3, the line has fired=3,7:2, and the next one
        // has a dash if neither fires again.
        const int32_t times = now - (*m_aFireCounts)[i];
        (*m_aFireCounts)[i] = now;
        if (times == 0)
            continue;
        fired += (fired.empty() ? "" : ",") + std::to_string(i);
        if (times != 1)
            fired += ":" + std::to_string(times);
    }
    Ref<GameSessionState> session = r->GetSession();
    Ref<Character> rider = session->GetPlayer();
    // Without a rider the position is zero, like the origin of the level, so tell the two apart by
    // the distance in the same line, which is -1.
    const ZeruzEngine::Vector3 p = rider.Get() != nullptr ? rider->GetRootPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    std::string shown, collected;
    if (r->m_hProps != nullptr)
        for (int32_t i = 0; i < r->m_hProps->get_Count(); ++i)
        {
            LevelProp* prop = r->m_hProps->get_Item(i).Get();
            shown += prop->IsVisible() ? '1' : '0';
            collected += prop->IsCollected() ? '1' : '0';
        }
    const ZeruzEngine::Vector3 g = gate != nullptr ? gate->get_localPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    Game::GameCamera* camera = r->GetGameCamera().Get();
    const ZeruzEngine::Vector3 o = camera != nullptr ? camera->GetCameraOffset() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    // The session is cast, not assumed to be a game flow: a session of another type gives null,
    // and the score is then logged as -1.
    GameFlowController* flow = rt::Cast<GameFlowController>(Ref<GameSessionState>(Services::GetSession(false))).Get();
    ScoreSystem* score = flow != nullptr ? flow->m_hScoreSystem.Get() : nullptr;
    // Two lines: the log keeps lines short.
    DemoLogF(kLevelProbeLogPrefix, "trace%s level=%.9g fired=%s rider=%.9g,%.9g,%.9g position=%.9g,%.9g,%.9g", restarted ? " start" : "",
             DemoLogNumber(r->GetLevelTime(false)), fired.empty() ? "-" : fired.c_str(), DemoLogNumber(rider.Get() != nullptr ? rider->GetTrackDistance() : -1.0f),
             DemoLogNumber(rider.Get() != nullptr ? rider->GetLateralOffset(false) : 0.0f), DemoLogNumber(rider.Get() != nullptr ? rider->m_fHeightOffset : 0.0f),
             DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
    DemoLogF(kLevelProbeLogPrefix, "trace state shown=%s collected=%s marker=%d lamp=%.9g gate=%d,%.9g,%.9g,%.9g,%.9g score=%d shakes=%d camera=%.9g,%.9g,%.9g",
             shown.empty() ? "-" : shown.c_str(), collected.empty() ? "-" : collected.c_str(), marker != nullptr && marker->get_activeSelf() ? 1 : 0,
             DemoLogNumber(lamp != nullptr ? lamp->get_localPosition().y : -1.0f), gate != nullptr && gate->get_gameObject()->get_activeSelf() ? 1 : 0,
             DemoLogNumber(g.x), DemoLogNumber(g.y), DemoLogNumber(g.z), DemoLogNumber(gate != nullptr ? gate->get_localEulerAngles().y : 0.0f),
             score != nullptr ? static_cast<int>(score->GetScore()) : -1, static_cast<int>(Game::Services::GetSession(false)->GetCameraShakeCount()),
             DemoLogNumber(o.x), DemoLogNumber(o.y), DemoLogNumber(o.z));
    // What the player events set on the rider: shown, its bike shown, its
    // bike's effect, the pose hold left and the height it is taken to.
    if (rider.Get() != nullptr)
    {
        // The effect hangs on the rider's rig, so both are tested in turn, and -1 in the three fx
        // values means that one of them is absent.
        Ref<CharacterRig> bike = rider->GetRig();
        Ref<CharacterFx> fx = bike != nullptr ? bike->m_hFx : nullptr;
        DemoLogF(kLevelProbeLogPrefix, "trace rider active=%d rig=%d fx=%d,%d,%.9g held=%.9g target=%.9g", rider->IsActive() ? 1 : 0,
                 rider->IsRigVisible() ? 1 : 0, fx != nullptr ? static_cast<int>(fx->m_iState) : -1, fx != nullptr ? static_cast<int>(fx->m_iTarget) : -1,
                 DemoLogNumber(fx != nullptr ? fx->GetBlend() : -1.0f), DemoLogNumber(rider->m_fHoldTime), DemoLogNumber(rider->m_fTargetHeightOffset));
    }
    // The first live spawned effect beside the rider's body, and whether
    // it has been left on the level's anchor.
    if (r->m_hEffects != nullptr && r->m_hEffects->Count() > 0)
    {
        // Follows whatever is first in the list, so when that effect ends and leaves the list, the
        // next line may be about another one. The count and the remaining time help to see the
        // change.
        SpawnedEffect* e = r->m_hEffects->get_Item(0).Get();
        const ZeruzEngine::Vector3 at = e->instance != nullptr ? e->instance->get_transform()->get_position() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
        const ZeruzEngine::Vector3 body = rider.Get() != nullptr ? rider->GetBodyTransform()->get_position() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
        // Anchored means that the effect's parent is the very transform of the runner's anchor. An
        // effect that merely stands at the same place does not count.
        const bool anchored = e->instance != nullptr && r->m_hAnchorA != nullptr &&
                              e->instance->get_transform()->get_parent().Get() == r->m_hAnchorA->get_transform().Get();
        // Its first child is what it shows.
        const ZeruzEngine::Vector3 shown = e->instance != nullptr && e->instance->get_transform()->get_childCount() > 0
                                               ? e->instance->get_transform()->GetChild(0)->get_position()
                                               : at;
        // Here "shown" is a position that hides the string of the same name above. It is the first
        // child's place, or the effect's own when it has no children.
        DemoLogF(kLevelProbeLogPrefix, "effect level=%.9g count=%d remaining=%.9g at=%.9g,%.9g,%.9g body=%.9g,%.9g,%.9g anchored=%d shown=%.9g,%.9g,%.9g",
                 DemoLogNumber(r->GetLevelTime(false)), static_cast<int>(r->m_hEffects->Count()), DemoLogNumber(e->remaining), DemoLogNumber(at.x),
                 DemoLogNumber(at.y), DemoLogNumber(at.z), DemoLogNumber(body.x), DemoLogNumber(body.y), DemoLogNumber(body.z), anchored ? 1 : 0,
                 DemoLogNumber(shown.x), DemoLogNumber(shown.y), DemoLogNumber(shown.z));
        // The camera it is seen through.
        if (Ref<ZeruzEngine::Transform> view = camera != nullptr ? camera->GetCameraTransform() : nullptr; view != nullptr)
        {
            // Position, forward and up fix the view fully, so whether the effect stood in front of
            // the camera can be worked out from the log.
            const ZeruzEngine::Vector3 c = view->get_position(), f = view->get_forward(), u = view->get_up();
            DemoLogF(kLevelProbeLogPrefix, "effect camera level=%.9g at=%.9g,%.9g,%.9g forward=%.9g,%.9g,%.9g up=%.9g,%.9g,%.9g", DemoLogNumber(r->GetLevelTime(false)),
                     DemoLogNumber(c.x), DemoLogNumber(c.y), DemoLogNumber(c.z), DemoLogNumber(f.x), DemoLogNumber(f.y), DemoLogNumber(f.z), DemoLogNumber(u.x),
                     DemoLogNumber(u.y), DemoLogNumber(u.z));
        }
    }
}
// In the lines, "first" is the runner's object B and "second" its object A, the reverse of their
// letters. Both are logged together while either one is running, so an absent or waiting object
// still has its values there, with state -1 if it has no record.
void DemoLevelProbe::LogPlacedObjects(LevelRunner* r)
{
    // Every frame from a placed object's first key until both sequences
    // have finished: each record's state and whether its object shows,
    // the main rider's offsets and its body's and rig's local pose.
    PlacedObjectRecord* a = r->m_hTrackObjectA.Get();
    // Either record may be absent, and the helpers below take a null one for that reason.
    PlacedObjectRecord* b = r->m_hTrackObjectB.Get();
    if (a == nullptr && b == nullptr)
        return;
    const float t = r->GetLevelTime(false);
    auto running = [&](PlacedObjectRecord* k, int32_t first) {
        // A finished record counts as running for one more frame, as long as the state last logged
        // is not yet the finished one. That gives the end state its line; the kept states are then
        // brought up to date and the next frame is silent. Index 0 keeps object B's state and
        // index 1 object A's, picked by the key asked for.
        return k != nullptr && (k->state != PlacedObjectRecord::kFinished || m_iPlacedStates[first == 0 ? 0 : 1] != k->state) && t >= k->KeyTime(first);
    };
    // Object B's sequence is logged from its key 0 and object A's from its key 4. Other key
    // numbers here would also need the choice of index in the helper to be looked at, as it treats
    // 0 as B and the rest as A.
    if (!running(b, 0) && !running(a, 4))
        return;
    Ref<Character> rider = r->GetSession()->GetPlayer();
    // Leaves without touching the kept states, so an end state that meets a frame without a rider
    // body is still logged when the body is there again.
    if (rider.Get() == nullptr || rider->m_hBodyNode == nullptr)
        return;
    auto shown = [](PlacedObjectRecord* k) { return k != nullptr && k->node != nullptr && k->node->m_hGameObject->get_activeSelf() ? 1 : 0; };
    auto at = [](PlacedObjectRecord* k) { return k != nullptr && k->node != nullptr ? k->node->m_hTransform->get_position() : ZeruzEngine::Vector3(); };
    const ZeruzEngine::Vector3 body = rider->GetBodyTransform()->get_localPosition();
    const ZeruzEngine::Vector3 scale = rider->GetBodyTransform()->get_localScale();
    const ZeruzEngine::Vector3 inner = rider->GetInnerTransform() != nullptr ? rider->GetInnerTransform()->get_localPosition() : ZeruzEngine::Vector3();
    // Three lines, each within the log's line length.
    DemoLogF(kLevelProbeLogPrefix, "placed level=%.9g first=%d,%d second=%d,%d lateral=%.9g height=%.9g body=%.9g,%.9g,%.9g progress=%.9g", DemoLogNumber(t),
             b != nullptr ? static_cast<int>(b->state) : -1, shown(b), a != nullptr ? static_cast<int>(a->state) : -1, shown(a),
             DemoLogNumber(rider->GetLateralOffset(false)), DemoLogNumber(rider->GetSecondaryOffset()), DemoLogNumber(body.x), DemoLogNumber(body.y),
             DemoLogNumber(body.z), DemoLogNumber(r->GetSequenceProgress()));
    DemoLogF(kLevelProbeLogPrefix, "placed pose level=%.9g scale=%.9g,%.9g,%.9g inner=%.9g,%.9g,%.9g", DemoLogNumber(t), DemoLogNumber(scale.x),
             DemoLogNumber(scale.y), DemoLogNumber(scale.z), DemoLogNumber(inner.x), DemoLogNumber(inner.y), DemoLogNumber(inner.z));
    DemoLogF(kLevelProbeLogPrefix, "placed objects level=%.9g first=%.9g,%.9g,%.9g second=%.9g,%.9g,%.9g", DemoLogNumber(t), DemoLogNumber(at(b).x),
             DemoLogNumber(at(b).y), DemoLogNumber(at(b).z), DemoLogNumber(at(a).x), DemoLogNumber(at(a).y), DemoLogNumber(at(a).z));
    // Must follow the lines and the tests above, which compare with the states of the last logged
    // frame. Stored earlier, they would hide the end state.
    m_iPlacedStates[0] = b != nullptr ? b->state : -1;
    m_iPlacedStates[1] = a != nullptr ? a->state : -1;
}

// Checks, when the level asks for it, how near the hands come to the places their pose wants. One
// line on the limbs is written once, then every 30th frame the hands and the camera.
void DemoLevelProbe::WatchHands(LevelRunner* r)
{
    if (!m_bWatchHands)
        return;
    Ref<Character> rider = r->GetSession()->GetPlayer();
    Ref<CharacterModel> model = rider != nullptr ? rider->GetModel() : nullptr;
    Ref<CharacterRig> rig = rider != nullptr ? rider->GetRig() : nullptr;
    Ref<ZeruzEngine::Camera> camera = r->GetGameCamera() != nullptr ? r->GetGameCamera()->GetCamera() : nullptr;
    // Comes before the one-time limb line, so that line waits for the first frame in which model,
    // rig and camera are all there.
    if (model == nullptr || rig == nullptr || camera == nullptr)
        return;
    Ref<IKKit::BipedComponent> ik = model->m_hIK;
    if (!m_bLimbsLogged)
    {
        // The limb poses the rig holds and the model's solver they drive:
        // its limbs with bones and with targets.
        m_bLimbsLogged = true;
        int32_t boned = 0, targeted = 0;
        // The test for the solver component is part of the loop's condition, so without one the
        // loop does not run and the line has solver=0 and two zeros.
        for (int32_t i = 0; ik != nullptr && i < IKKit::kLimbCount; ++i)
        {
            boned += ik->GetSolver()->GetLimbMapping(i)->GetEndBone() != nullptr ? 1 : 0;
            targeted += ik->GetSolver()->GetEffector(i)->target != nullptr ? 1 : 0;
        }
        DemoLogF(kLevelProbeLogPrefix, "player limbs poses=%d solver=%d boned=%d targeted=%d",
                 rig->m_hLimbs != nullptr ? static_cast<int>(rig->m_hLimbs->m_hPoses->get_Count()) : -1, ik != nullptr ? 1 : 0, static_cast<int>(boned),
                 static_cast<int>(targeted));
    }
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    // Uses the engine's frame number, not the level time: at 60 frames a second this is two
    // samples a second, also while the level stands still.
    if (ik == nullptr || frame % 30 != 0)
        return;
    // The hands where the solver put them (last frame's solve), the targets
    // their pose gives them now, and the solver's weight.
    Ref<IKKit::BipedSolver> solver = ik->GetSolver();
    for (int32_t limb : {IKKit::kLeftHand, IKKit::kRightHand})
    {
        Ref<ZeruzEngine::Transform> end = solver->GetLimbMapping(limb)->GetEndBone();
        Ref<ZeruzEngine::Transform> target = solver->GetEffector(limb)->target;
        // A hand needs both its bone and its target to be compared, so one that lacks either is
        // left out, and the other is still logged.
        if (end == nullptr || target == nullptr)
            continue;
        const ZeruzEngine::Vector3 h = end->get_position(), g = target->get_position();
        DemoLogF(kLevelProbeLogPrefix, "hand %d frame=%d weight=%.9g bone=%.9g,%.9g,%.9g target=%.9g,%.9g,%.9g", static_cast<int>(limb), static_cast<int>(frame),
                 DemoLogNumber(solver->IKPositionWeight), DemoLogNumber(h.x), DemoLogNumber(h.y), DemoLogNumber(h.z), DemoLogNumber(g.x), DemoLogNumber(g.y),
                 DemoLogNumber(g.z));
    }
    // The camera of the same frame, with its field of view, lets the world positions above be
    // projected into the picture.
    Ref<ZeruzEngine::Transform> view = camera->get_transform();
    const ZeruzEngine::Vector3 c = view->get_position();
    const ZeruzEngine::Quaternion q = view->get_rotation();
    DemoLogF(kLevelProbeLogPrefix, "hands camera frame=%d level=%.9g position=%.9g,%.9g,%.9g rotation=%.9g,%.9g,%.9g,%.9g fov=%.9g", static_cast<int>(frame),
             DemoLogNumber(r->GetLevelTime(false)), DemoLogNumber(c.x), DemoLogNumber(c.y), DemoLogNumber(c.z), DemoLogNumber(q.x), DemoLogNumber(q.y),
             DemoLogNumber(q.z), DemoLogNumber(q.w), DemoLogNumber(camera->get_fieldOfView()));
}

// Follows the rider in three rhythms: a drift line in every frame with a drift or a marked
// sideways step, an engine line when the volume has moved enough, and a block once a level second.
// It keeps a second counter of its own, apart from the one in Update, because it also starts again
// on a seek forward.
void DemoLevelProbe::WatchRider(LevelRunner* r)
{
    if (!r->IsTimelineRunning())
        return;
    Ref<Player> rider = rt::Cast<Player>(Ref<Character>(r->GetSession()->GetPlayer()));
    // The cast also gives null for a character that is not a player, and the fields read below
    // exist only on a player.
    if (rider == nullptr)
        return;
    const float t = r->GetLevelTime(false);
    // A seek (the runner's seek time changed, or the level went back): the
    // seconds log again from where the level now is.
    if (r->m_fSeekTime != m_fSeenSeekTime || t < m_fRiderTime)
    {
        // The runner's seek time is compared as well as the level time, since a seek forward does
        // not make the level time fall. The counter is set one below the current second: at 30.7
        // it becomes 29, so second 30 is logged in this same call.
        m_fSeenSeekTime = r->m_fSeekTime;
        m_iRiderSecond = static_cast<int32_t>(std::floor(t)) - 1;
    }
    m_fRiderTime = t;
    // The slide's step, the drift's ticks and level and the value its loop
    // sound follows.
    if (rider->m_bDrifting || rider->m_fDriftIntensity > 1e-4f || std::fabs(rider->GetOffsetDelta().x) > 0.1f)
        DemoLogF(kLevelProbeLogPrefix, "drift frame=%d level-time=%.9g delta=%.9g ticks=%d drifting=%d level=%.9g intensity=%.9g",
                 static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(t), DemoLogNumber(rider->GetOffsetDelta().x),
                 static_cast<int>(rider->m_iDriftTicks), rider->m_bDrifting ? 1 : 0, DemoLogNumber(rider->m_fDriftLevel), DemoLogNumber(rider->m_fDriftIntensity));
    // The engine loop's level, for a run's log to find it in the sound.
    if (rider->m_hEngineLoops->get_Count() > 0)
    {
        const float volume = rider->m_hEngineLoops->get_Item(0)->get_volume();
        // Measured from the volume last logged, not from the last frame, so a slow rise adds up
        // until it counts: after a line at 0.1, a volume of 0.3 is silent and 0.36 gives the next
        // line.
        if (std::fabs(volume - m_fLoggedEngineVolume) >= 0.25f)
        {
            m_fLoggedEngineVolume = volume;
            DemoLogF(kLevelProbeLogPrefix, "engine at %.9g volume=%.9g", DemoLogNumber(t), DemoLogNumber(volume));
        }
    }
    const int32_t second = static_cast<int32_t>(std::floor(t));
    if (second <= m_iRiderSecond)
        return;
    m_iRiderSecond = second;
    const ZeruzEngine::Vector3 p = rider->GetRootPosition();
    DemoLogF(kLevelProbeLogPrefix, "second %d level=%.9g distance=%.9g speed=%.9g lateral=%.9g height=%.9g position=%.9g,%.9g,%.9g", static_cast<int>(second),
             DemoLogNumber(t), DemoLogNumber(rider->GetTrackDistance()), DemoLogNumber(rider->GetTrackSpeed()), DemoLogNumber(rider->GetLateralOffset(false)),
             DemoLogNumber(rider->m_fHeightOffset), DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
    // Three stages of the same steering side by side: the value of the input service, the rider's
    // stick and its steering. Where they part shows which step changed or held back the input.
    DemoLogF(kLevelProbeLogPrefix, "steer input=%.9g stick=%.9g steering=%.9g", DemoLogNumber(GameInput::GetPlayerHorizontal(false)),
             DemoLogNumber(rider->GetStick().x), DemoLogNumber(rider->GetSteerVector().x));
    DemoLogF(kLevelProbeLogPrefix, "drift second %d intensity=%.9g sound=%d", static_cast<int>(second), DemoLogNumber(rider->m_fDriftIntensity),
             static_cast<int>(rider->m_iDriftLoopSound));
    // Its loops: the first engine source and the wind source playing.
    auto loop = [](Ref<ZeruzEngine::AudioSource> source, const char* name) {
        if (source)
            DemoLogF(kLevelProbeLogPrefix, "%s playing=%d volume=%.9g", name, source->get_isPlaying() ? 1 : 0, DemoLogNumber(source->get_volume()));
    };
    if (rider->m_hEngineLoops->get_Count() > 0)
        loop(rider->m_hEngineLoops->get_Item(0), "engine");
    // The wind index may be negative or past the end of the list, and then no wind line is
    // written.
    if (rider->m_iWindLoop >= 0 && rider->m_iWindLoop < rider->m_hWindLoops->get_Count())
        loop(rider->m_hWindLoops->get_Item(rider->m_iWindLoop), "wind");
    if (Ref<ZeruzEngine::Camera> camera = r->GetGameCamera() != nullptr ? r->GetGameCamera()->GetCamera() : nullptr)
    {
        // Read once a second with the rider's block, so that the picture can be matched to the
        // rider's place.
        const ZeruzEngine::Vector3 c = camera->get_transform()->get_position(), e = camera->get_transform()->get_eulerAngles();
        DemoLogF(kLevelProbeLogPrefix, "camera position=%.9g,%.9g,%.9g euler=%.9g,%.9g,%.9g fov=%.9g", DemoLogNumber(c.x), DemoLogNumber(c.y), DemoLogNumber(c.z),
                 DemoLogNumber(e.x), DemoLogNumber(e.y), DemoLogNumber(e.z), DemoLogNumber(camera->get_fieldOfView()));
    }
}

// Logs the input and flow state in every frame of a running level, if the level asks for it, and
// the pad's motors only when they change.
void DemoLevelProbe::WatchSession(LevelRunner* r)
{
    Ref<GameInput> input = Services::m_hInput;
    Ref<GameFlowController> flow = Services::m_hSession;
    // The input service and the flow are read as they stand, and a frame before either exists is
    // passed over.
    if (!m_bWatchSession || !r->IsTimelineRunning() || input == nullptr || flow == nullptr)
        return;
    InputSession* s = InputSession::Get();
    ActionJudge* judge = flow->m_hActionJudge.Get();
    const int32_t index = judge != nullptr ? judge->m_iCurrentPrompt : -1;
    // With no judge the index is -1, so the first test fails and the judge is not touched. An
    // index past the prompts also gives no prompt, and the progress is then logged as -1.
    Ref<ActionPrompt> current = index >= 0 && index < judge->m_hPrompts->get_Count() ? judge->m_hPrompts->get_Item(index) : nullptr;
    const ZeruzEngine::Vector4 rumble = Services::GetReactions()->GetRumbleLevel();
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    // The look the game camera took from the aim (held as its last free
    // look), and the overlay's root, which sways with the aim.
    Ref<GameCamera> camera = r->GetGameCamera();
    const ZeruzEngine::Vector2 cameraLook = camera != nullptr ? camera->m_heldLook : ZeruzEngine::Vector2(0.0f, 0.0f);
    const ZeruzEngine::Vector3 overlay = flow->m_hOverlayRoot != nullptr ? flow->m_hOverlayRoot->m_hTransform->get_localPosition() : ZeruzEngine::Vector3(0.0f, 0.0f, 0.0f);
    DemoLogF(kLevelProbeLogPrefix,
             "session frame=%d level=%.9g held=%d curve=%.9g current=%d progress=%.9g timed=%d transition=%d intro=%d reticle=%.9g "
             "rumble=%.9g,%.9g,%.9g,%.9g vibration=%d",
             static_cast<int>(frame), DemoLogNumber(r->GetLevelTime(false)), s->IsActionHeld() ? 1 : 0, DemoLogNumber(s->GetActionCurveValue()),
             static_cast<int>(index), DemoLogNumber(current != nullptr ? current->GetProgress(true) : -1.0f),
             s->IsInTimedSection() ? 1 : 0, s->IsInTransition() ? 1 : 0, static_cast<int>(flow->GetIntroMode()), DemoLogNumber(input->m_fReticleAlpha),
             DemoLogNumber(rumble.x), DemoLogNumber(rumble.y), DemoLogNumber(rumble.z), DemoLogNumber(rumble.w),
             static_cast<int>(Services::GetSaveData()->GetValue(1)));
    // Has the same frame number as the line before it, so the two can be joined. It sets the aim's
    // look beside what the overlay and the camera made of it.
    DemoLogF(kLevelProbeLogPrefix, "aim frame=%d state=%d aim=%.9g look=%.9g,%.9g overlay=%.9g,%.9g bend=%.9g,%.9g scale=%.9g,%.9g camera-look=%.9g,%.9g",
             static_cast<int>(frame), static_cast<int>(flow->GetState()), DemoLogNumber(input->GetAimBlend()), DemoLogNumber(input->m_vLookOffset.x),
             DemoLogNumber(input->m_vLookOffset.y), DemoLogNumber(overlay.x), DemoLogNumber(overlay.y), DemoLogNumber(input->GetLookDeflectionX()),
             DemoLogNumber(input->GetLookDeflectionY()), DemoLogNumber(input->GetLookScale().x), DemoLogNumber(input->GetLookScale().y),
             DemoLogNumber(cameraLook.x), DemoLogNumber(cameraLook.y));
    // Without a pad the method ends here, after the two lines above, which do not need one.
    if (input->m_hPadController == nullptr || input->m_hPadController->pad() == nullptr)
        return;
    // The pad's motors as the frame left them: its last rumble command (each
    // motor's change is a command of both levels).
    const auto& log = input->m_hPadController->pad()->hapticLog();
    const gc::GCController::HapticCommand* last = nullptr;
    // The index is kept between frames, so each command is read once: with the index at 3 and five
    // commands in the log, this reads 3 and 4 and leaves it at 5. It relies on the log growing at
    // its end. Commands of other kinds are passed over but still counted.
    for (; m_iPadCommands < static_cast<int32_t>(log.size()); ++m_iPadCommands)
        if (log[static_cast<size_t>(m_iPadCommands)].kind == gc::GCController::HapticCommand::Kind::kRumble)
            last = &log[static_cast<size_t>(m_iPadCommands)];
    // Compares the last command's two levels with those last logged. A motor that is changed and
    // set back within one frame therefore leaves no line, and neither does a command that repeats
    // the same levels.
    if (last == nullptr || (last->low == m_fPadLow && last->high == m_fPadHigh))
        return;
    m_fPadLow = last->low, m_fPadHigh = last->high;
    DemoLogF(kLevelProbeLogPrefix, "pad frame=%d low=%.9g high=%.9g", static_cast<int>(frame), DemoLogNumber(last->low), DemoLogNumber(last->high));
}
}  // namespace Game

void Game::DemoLevelProbe::rt_Describe(rt::ClassBuilder<DemoLevelProbe>& b)
{
    // Names the class's fields and its Update method for the runtime. The runner, the lamp, the
    // marker, the gate and the two watch switches are registered without flags; the rest are
    // marked private and not serialized, as they are the probe's own memory during a run. A new
    // field of that sort should have the same two flags.
    b.Ctor<&DemoLevelProbe::Ctor>()
        .Field("runner", &DemoLevelProbe::runner)
        .Field("lamp", &DemoLevelProbe::lamp)
        .Field("marker", &DemoLevelProbe::marker)
        .Field("m_bStarted", &DemoLevelProbe::m_bStarted, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLastSecond", &DemoLevelProbe::m_iLastSecond, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLevelSeen", &DemoLevelProbe::m_fLevelSeen, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bRunning", &DemoLevelProbe::m_bRunning, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iRestartFrames", &DemoLevelProbe::m_iRestartFrames, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("gate", &DemoLevelProbe::gate)
        .Field("m_hCoinsSeen", &DemoLevelProbe::m_hCoinsSeen, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iCoinEvents", &DemoLevelProbe::m_iCoinEvents, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_aFireCounts", &DemoLevelProbe::m_aFireCounts, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bWatchHands", &DemoLevelProbe::m_bWatchHands)
        .Field("m_bLimbsLogged", &DemoLevelProbe::m_bLimbsLogged, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iRiderSecond", &DemoLevelProbe::m_iRiderSecond, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLoggedEngineVolume", &DemoLevelProbe::m_fLoggedEngineVolume, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSeenSeekTime", &DemoLevelProbe::m_fSeenSeekTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fRiderTime", &DemoLevelProbe::m_fRiderTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bWatchSession", &DemoLevelProbe::m_bWatchSession)
        .Field("m_iPadCommands", &DemoLevelProbe::m_iPadCommands, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fPadLow", &DemoLevelProbe::m_fPadLow, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fPadHigh", &DemoLevelProbe::m_fPadHigh, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoLevelProbe::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoLevelProbe)
