#include "game/demo/DemoLevelPlayer.h"

#include <algorithm>
#include <cmath>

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
#include "scripting-api/ZeruzEngine.AudioModule/AudioModule.h"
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
    // A seek (the runner's seek time changed, or the level went back): the
    // seconds log again from where the level now is.
    if (r->m_fSeekTime != m_fSeenSeekTime || t < m_fLastTime)
    {
        m_fSeenSeekTime = r->m_fSeekTime;
        m_iLastSecond = static_cast<int32_t>(std::floor(t)) - 1;
    }
    const float previous = m_fLastTime;
    m_fLastTime = t;
    EndTheRigEffect(previous, t);
    // Each frame the player slides or its drift fades: the slide's step,
    // the drift's ticks and level and the value its loop sound follows.
    if (m_hRider->m_bDrifting || m_hRider->m_fDriftIntensity > 1e-4f || std::fabs(m_hRider->GetOffsetDelta().x) > 0.1f)
        DemoLogF(kLevelPlayerLogPrefix, "drift frame=%d level-time=%.9g delta=%.9g ticks=%d drifting=%d level=%.9g intensity=%.9g",
                 static_cast<int>(ZeruzEngine::Time::get_frameCount()), DemoLogNumber(t), DemoLogNumber(m_hRider->GetOffsetDelta().x),
                 static_cast<int>(m_hRider->m_iDriftTicks), m_hRider->m_bDrifting ? 1 : 0, DemoLogNumber(m_hRider->m_fDriftLevel),
                 DemoLogNumber(m_hRider->m_fDriftIntensity));
    // The engine loop's level whenever it swings by a quarter, for a run's
    // log to find it in the sound.
    if (m_hRider->m_hEngineLoops->get_Count() > 0)
    {
        const float volume = m_hRider->m_hEngineLoops->get_Item(0)->get_volume();
        if (std::fabs(volume - m_fLoggedEngineVolume) >= 0.25f)
        {
            m_fLoggedEngineVolume = volume;
            DemoLogF(kLevelPlayerLogPrefix, "engine at %.9g volume=%.9g", DemoLogNumber(t), DemoLogNumber(volume));
        }
    }
    // Where the rider is each whole level second, for a run's log.
    const int32_t second = static_cast<int32_t>(std::floor(t));
    if (second <= m_iLastSecond)
        return;
    m_iLastSecond = second;
    const ZeruzEngine::Vector3 p = m_hRider->GetRootPosition();
    DemoLogF(kLevelPlayerLogPrefix, "second %d level=%.9g distance=%.9g speed=%.9g lateral=%.9g height=%.9g position=%.9g,%.9g,%.9g", static_cast<int>(second),
             DemoLogNumber(t), DemoLogNumber(m_hRider->GetTrackDistance()), DemoLogNumber(m_hRider->GetTrackSpeed()),
             DemoLogNumber(m_hRider->GetLateralOffset(false)), DemoLogNumber(m_hRider->m_fHeightOffset), DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
    // The steering input the player read this frame and what it made of it.
    DemoLogF(kLevelPlayerLogPrefix, "steer input=%.9g stick=%.9g steering=%.9g", DemoLogNumber(GameInput::GetPlayerHorizontal(false)),
             DemoLogNumber(m_hRider->GetStick().x), DemoLogNumber(m_hRider->GetSteerVector().x));
    // The drift the player scores and the loop sound that follows it.
    DemoLogF(kLevelPlayerLogPrefix, "drift second %d intensity=%.9g sound=%d", static_cast<int>(second), DemoLogNumber(m_hRider->m_fDriftIntensity),
             static_cast<int>(m_hRider->m_iDriftLoopSound));
    // Its loops: the first engine source and the wind source playing.
    auto loop = [](Ref<ZeruzEngine::AudioSource> source, const char* name) {
        if (source)
            DemoLogF(kLevelPlayerLogPrefix, "%s playing=%d volume=%.9g", name, source->get_isPlaying() ? 1 : 0, DemoLogNumber(source->get_volume()));
    };
    if (m_hRider->m_hEngineLoops->get_Count() > 0)
        loop(m_hRider->m_hEngineLoops->get_Item(0), "engine");
    if (m_hRider->m_iWindLoop >= 0 && m_hRider->m_iWindLoop < m_hRider->m_hWindLoops->get_Count())
        loop(m_hRider->m_hWindLoops->get_Item(m_hRider->m_iWindLoop), "wind");
    // And the camera that shows it, so a screenshot's rider can be found.
    Ref<GameCamera> game = runner->GetGameCamera();
    if (Ref<ZeruzEngine::Camera> camera = game != nullptr ? game->GetCamera() : nullptr)
    {
        const ZeruzEngine::Vector3 c = camera->get_transform()->get_position(), e = camera->get_transform()->get_eulerAngles();
        DemoLogF(kLevelPlayerLogPrefix, "camera position=%.9g,%.9g,%.9g euler=%.9g,%.9g,%.9g fov=%.9g", DemoLogNumber(c.x), DemoLogNumber(c.y), DemoLogNumber(c.z),
                 DemoLogNumber(e.x), DemoLogNumber(e.y), DemoLogNumber(e.z), DemoLogNumber(camera->get_fieldOfView()));
    }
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
        .Field("m_iLastSecond", &DemoLevelPlayer::m_iLastSecond, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLoggedEngineVolume", &DemoLevelPlayer::m_fLoggedEngineVolume, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fSeenSeekTime", &DemoLevelPlayer::m_fSeenSeekTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLastTime", &DemoLevelPlayer::m_fLastTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoLevelPlayer::Update>("Update");
}

ZERUZ_REGISTER(Game::DemoLevelPlayer)
