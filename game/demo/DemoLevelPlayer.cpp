#include "game/demo/DemoLevelPlayer.h"

#include "game/character/CharacterFx.h"
#include "game/character/Player.h"
#include "game/demo/DemoLog.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"

namespace Game
{
void DemoLevelPlayer::Update()
{
    // The session's frame times, which the game flow computes each frame
    // once it exists (the runner steps the level by them).
    Ref<GameSessionState> main = Services::GetSession(false);
    GameSessionState::ReadFrameTimes(main->GetSpeedFactor(), main->IsPaused());
    LevelRunner* r = runner.Get();
    if (runner == nullptr || r->GetMainTrack() == nullptr || !r->IsTimelineRunning())
        return;
    Ref<GameSessionState> session = r->GetSession();
    // The session let its players go (the level is being left): the rider
    // is no longer its to steer.
    if (m_hRider != nullptr && session->GetPlayer() != m_hRider)
        return;
    const float t = r->GetLevelTime(false);
    if (m_hRider == nullptr)
    {
        // Slot 0 as the run's record holds it (the runner fills it when the
        // run starts); a level without the slot in its players gets it at
        // the level time, shown, in no recorded state.
        Ref<CheckpointRecord> record = session->m_hCheckpoint;
        Ref<PlayerCheckpointState> state;
        if (!record->playerStates->TryGetValue(0, &state) || state == nullptr)
        {
            Ref<LevelTrack> track = r->GetMainTrack();
            Ref<ZeruzEngine::AnimationCurve> curve = r->m_hSlotCurvesA->data()[0];
            state = rt::New<PlayerCheckpointState>();
            state->shown = true;
            state->distance = curve->Evaluate(t);
            state->distanceRate = (curve->Evaluate(t + 1.0f) - state->distance) * track->GetTimeScale();
            record->time = t;
            record->trackMode = r->m_iTrackMode;
            record->playerSlots->Add(0);
            record->playerTracks->set_Item(0, track);
            record->playerStates->set_Item(0, state);
        }
        // The controlled player: its steering reads the input service, set
        // up here on the level's input kit.
        Services::GetInput()->Setup(false);
        // The after-image pools the game flow's set-up makes, which this
        // level starts without.
        CharacterFx::CreatePools();
        m_hRider = rt::New<Player>(false, false);
        session->SetPlayer(m_hRider, true);
        m_hRider->MoveAlongTrack(true, false, ZeruzEngine::Vector3(), -1, 0.0f, state->distance, 1.0f, 1.0f);
        DemoLogF(kLevelPlayerLogPrefix, "rider placed at %.9g distance=%.9g", DemoLogNumber(t), DemoLogNumber(state->distance));
    }
}
}  // namespace Game

void Game::DemoLevelPlayer::rt_Describe(rt::ClassBuilder<DemoLevelPlayer>& b)
{
    b.Field("runner", &DemoLevelPlayer::runner)
        .Field("m_hRider", &DemoLevelPlayer::m_hRider, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoLevelPlayer::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoLevelPlayer)
