#include "game/demo/DemoLevelPlayer.h"

#include <algorithm>

#include "game/camera/GameCamera.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/demo/DemoLog.h"
#include "game/flow/CheckpointRecord.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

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
        return;
    }
    const float previous = m_fLastTime;
    m_fLastTime = t;
    EndTheRigEffect(previous, t);
}

void DemoLevelPlayer::LogCamera(const char* what, int32_t frame, Ref<ZeruzEngine::Camera> camera)
{
    Ref<ZeruzEngine::Transform> view = camera->get_transform();
    const ZeruzEngine::Vector3 c = view->get_position();
    const ZeruzEngine::Quaternion q = view->get_rotation();
    DemoLogF(kLevelPlayerLogPrefix, "%s camera frame=%d position=%.9g,%.9g,%.9g rotation=%.9g,%.9g,%.9g,%.9g fov=%.9g", what, static_cast<int>(frame),
             DemoLogNumber(c.x), DemoLogNumber(c.y), DemoLogNumber(c.z), DemoLogNumber(q.x), DemoLogNumber(q.y), DemoLogNumber(q.z), DemoLogNumber(q.w),
             DemoLogNumber(camera->get_fieldOfView()));
}
void DemoLevelPlayer::EndTheRigEffect(float previous, float now)
{
    Ref<CharacterModel> model = m_hRider->GetModel();
    Ref<CharacterRig> rig = m_hRider->GetRig();
    Ref<CharacterFx> fx = rig != nullptr ? rig->m_hFx : Ref<CharacterFx>();
    if (model == nullptr || fx == nullptr)
        return;
    const auto passes = [&](float at) { return at >= 0.0f && previous < at && now >= at; };
    if (passes(m_fRigEffectEnd))
    {
        model->EndRigEffect(0);
        DemoLogF(kLevelPlayerLogPrefix, "rig effect ended at %.9g frame=%d afterimages=%d", DemoLogNumber(now), static_cast<int>(ZeruzEngine::Time::get_frameCount()),
                 static_cast<int>(fx->m_hAfterImages->get_Count()));
    }
    if (passes(m_fRigEffectReset))
    {
        fx->Reset(false, false, 0.0f);
        DemoLogF(kLevelPlayerLogPrefix, "rig effect reset at %.9g frame=%d", DemoLogNumber(now), static_cast<int>(ZeruzEngine::Time::get_frameCount()));
    }
    // From a little before the end to a little after the reset, each frame:
    // the after-images' parts and the rider where they are (the runner
    // moved them last frame), and the camera drawing them.
    if (m_fRigEffectEnd < 0.0f || now < m_fRigEffectEnd - 0.3f || now > std::max(m_fRigEffectEnd, m_fRigEffectReset) + 0.5f)
        return;
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    for (int32_t i = 0; i < fx->m_hAfterImages->get_Count(); ++i)
    {
        Ref<AfterImage> image = fx->m_hAfterImages->get_Item(i);
        // Where the image stands off the rider's root: the bike's place
        // about it when the image was left.
        const ZeruzEngine::Vector3 offset = image->m_vOffset;
        DemoLogF(kLevelPlayerLogPrefix, "afterimage %d frame=%d offset=%.9g,%.9g,%.9g", static_cast<int>(i), static_cast<int>(frame), DemoLogNumber(offset.x),
                 DemoLogNumber(offset.y), DemoLogNumber(offset.z));
        for (int32_t p = 0; p < image->m_hParts->get_Count(); ++p)
        {
            Ref<ZeruzEngine::Transform> part = image->m_hParts->get_Item(p)->m_hNode->m_hTransform;
            const ZeruzEngine::Vector3 at = part->get_position(), scale = part->get_lossyScale();
            DemoLogF(kLevelPlayerLogPrefix, "afterimage %d part %d frame=%d age=%.9g position=%.9g,%.9g,%.9g scale=%.9g,%.9g,%.9g", static_cast<int>(i),
                     static_cast<int>(p), static_cast<int>(frame), DemoLogNumber(image->m_fAge), DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z),
                     DemoLogNumber(scale.x), DemoLogNumber(scale.y), DemoLogNumber(scale.z));
        }
    }
    const ZeruzEngine::Vector3 r = m_hRider->GetRootPosition();
    DemoLogF(kLevelPlayerLogPrefix, "afterimage rider frame=%d position=%.9g,%.9g,%.9g bike=%d images=%d", static_cast<int>(frame), DemoLogNumber(r.x), DemoLogNumber(r.y),
             DemoLogNumber(r.z), m_hRider->m_bRigVisible ? 1 : 0, static_cast<int>(fx->m_hAfterImages->get_Count()));
    Ref<ZeruzEngine::Camera> camera = runner->GetGameCamera() != nullptr ? runner->GetGameCamera()->GetCamera() : nullptr;
    if (camera != nullptr)
        LogCamera("afterimage", frame, camera);
}
}  // namespace Game

void Game::DemoLevelPlayer::rt_Describe(rt::ClassBuilder<DemoLevelPlayer>& b)
{
    b.Ctor<&DemoLevelPlayer::Ctor>()
        .Field("runner", &DemoLevelPlayer::runner)
        .Field("m_fRigEffectEnd", &DemoLevelPlayer::m_fRigEffectEnd)
        .Field("m_fRigEffectReset", &DemoLevelPlayer::m_fRigEffectReset)
        .Field("m_hRider", &DemoLevelPlayer::m_hRider, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLastTime", &DemoLevelPlayer::m_fLastTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoLevelPlayer::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoLevelPlayer)
