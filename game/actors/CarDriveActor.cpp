/*
 * Keeps a car model in step with player 0 by copying the rider's animator parameters, cross-fades
 * and roll, and leaves sounds, placement and drift scoring to a rig. Init creates the rig only
 * once the model is found, so a null m_hRig marks an actor with nothing to drive and the per-tick
 * methods return early on it. Restart puts model, rig and rider into a known state after a seek.
 * In a tick the sound fade is set first, UpdateCar follows once the players are done, and
 * UpdateDrift comes last and tints the model.
 */
#include "game/actors/CarDriveActor.h"

#include <cmath>

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
bool CarDriveAlive(Ref<Z::Object> o)
{
    // A reference can be non-null while its m_CachedPtr is null, so both are tested before the
    // object is used.
    return o != nullptr && o->m_CachedPtr != nullptr;
}

Ref<Z::Animator> CarDriveRiderAnimator(Ref<Character> p)
{
    Ref<CharacterModel> model = p != nullptr ? p->GetModel() : nullptr;
    return model != nullptr && CarDriveAlive(model->m_hAnimator) ? model->m_hAnimator : nullptr;
}

// The ratio keeps its sign; a character that is not a Player counts as standing still.
float CarDriveSpeedRatio(Ref<Character> p)
{
    Ref<Player> player = rt::Cast<Player>(p);
    return player != nullptr ? player->GetSpeedRatio() : 0.0f;
}
}  // namespace

void CarDriveActor::Ctor()
{
    // At 60 frames per second, frame 900 puts the start of the sound fade at 15 seconds.
    m_iSoundStartFrame = 900;
}

void CarDriveActor::Init(Ref<LevelRunner> runner)
{
    LevelObject::Init(runner);
    if (!CarDriveAlive(m_hCarModel))
    {
        // Without its model the actor has nothing to drive.
        Z::Debug::LogError(rt::NewString("CarDriveActor: no car model"));
        return;
    }
    // Setup fills the lists that Hide, ResetAnimator and UpdateEffects walk, so it has to run
    // before any of them.
    m_hCarModel->Setup();
    m_hRig = rt::New<CarRig>();
    m_hRig->Setup(m_hCarModel->get_gameObject());
    // Every renderer of the car joins player 0's entries, so the player's
    // renderer effects reach the car too.
    if (Player* p = dynamic_cast<Player*>(GetSession()->GetPlayerByIndex(0).Get()))
        p->AddExtraRenderers(m_hCarModel);
}

void CarDriveActor::Restart()
{
    if (m_hRig == nullptr)
        return;
    Ref<GameSessionState> session = GetSession();
    const int32_t f = FrameTime::ToFrames(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : session->GetLevelTime());
    Ref<Character> p = session->GetPlayerByIndex(0);
    if (Ref<Player> player = rt::Cast<Player>(p))
    {
        player->EnableRideMode2(true);
        player->SetRideMode(-1);
    }
    // This also shows the renderers again that HideCar turned off.
    m_hCarModel->ResetAnimator();
    m_hRig->Reset();
    // Reset puts the volume scale back to 1, so the fade has to be set after it. The ramp covers
    // 60 frames: with a start frame of 900, frame 930 gives 0.5 and anything earlier gives 0.
    m_hRig->SetVolumeScale(Z::Mathf::Clamp01(static_cast<float>(f - m_iSoundStartFrame) / 60.0f));
    Ref<Character> screen = session->GetPlayerByIndex(kScreenPlayer);
    Ref<CharacterModel> screenModel = screen != nullptr ? screen->GetModel() : nullptr;
    if (screenModel != nullptr)
        if (Ref<Z::GameObject> child = SceneUtil::FindChildByName(screenModel->get_gameObject(), rt::NewString(kHiddenChild), true))
            if (Ref<Z::Renderer> r = child->GetComponent<Z::Renderer>())
                r->set_enabled(false);
    if (Ref<Z::Animator> rider = CarDriveRiderAnimator(p))
    {
        // Layer 2 holds the rider's seated state; the rig plays the rider's turns and edge poses
        // on layer 3, so they do not replace it.
        rider->SetLayerWeight(2, 1.0f);
        rider->Play(Z::Animator::StringToHash(rt::NewString(kRiderState)), 2, 0.0f);
    }
}

void CarDriveActor::OnLevelReset(bool deactivating)
{
    LevelObject::OnLevelReset(deactivating);
    HideCar();
}

void CarDriveActor::HideCar()
{
    if (CarDriveAlive(m_hCarModel) && m_hRig != nullptr)
        m_hCarModel->Hide();
}

void CarDriveActor::ResetSounds()
{
    if (m_hRig != nullptr)
        m_hRig->ResetSounds();
}

void CarDriveActor::FadeInSounds(float, float levelTime)
{
    // The same one-second ramp as in Restart, here in seconds: a start frame of 900 is 15 s, so
    // level time 15.25 gives 0.25. Writing it on each call also replaces the 1 that ResetSounds
    // leaves behind.
    if (m_hRig != nullptr)
        m_hRig->SetVolumeScale(Z::Mathf::Clamp01(levelTime - static_cast<float>(m_iSoundStartFrame) / 60.0f));
}

void CarDriveActor::UpdateCar(float dt, float)
{
    if (m_hRig == nullptr)
        return;
    Ref<Character> p = GetSession()->GetPlayerByIndex(0);
    if (p == nullptr)
        return;
    const float r = CarDriveSpeedRatio(p);
    // b reaches 1 at a speed ratio of 0.2. The first parameter is scaled by 1 - b from its present
    // value: at r = 0.05, b is 0.25 and three quarters of it remain, while from 0.2 up it becomes
    // 0.
    const float b = Z::Mathf::Clamp01(std::fabs(r) / 0.2f);
    Ref<Z::Animator> rider = CarDriveRiderAnimator(p);
    Ref<Z::Animator> car = CarDriveAlive(m_hCarModel->m_hAnimator) ? m_hCarModel->m_hAnimator : nullptr;
    if (rider != nullptr)
    {
        Ref<System::String> a = rt::NewString(kParamA), bName = rt::NewString(kParamB), c = rt::NewString(kParamC), d = rt::NewString(kParamD);
        rider->SetFloat(a.Get(), (1.0f - b) * rider->GetFloat(a.Get()));
        // Only the size of the turn is used, so the sign of this parameter comes from the speed
        // alone.
        rider->SetFloat(bName.Get(), r * std::fabs(p->GetTurnValue()));
        rider->SetFloat(rt::NewString(kSpeedParam), r);
        if (car != nullptr)
        {
            // The car reads back what the rider was just given, so both animators blend on the
            // same values in this tick.
            car->SetFloat(a.Get(), rider->GetFloat(a.Get()));
            car->SetFloat(bName.Get(), rider->GetFloat(bName.Get()));
            car->SetFloat(c.Get(), rider->GetFloat(c.Get()));
            car->SetBool(d.Get(), rider->GetBool(d.Get()));
        }
    }
    m_hRig->Update(dt);
    if (m_bSpinParts)
    {
        // The angle is absolute and replaces the part's local rotation, so no error builds up
        // between ticks.
        const float roll = p->GetRollAngle();
        for (int32_t i = 0; i < m_hCarModel->m_hSpinParts->get_Count(); ++i)
            if (Ref<Z::Transform> part = m_hCarModel->m_hSpinParts->get_Item(i))
                part->set_localEulerAngles(Z::Vector3(roll, 0.0f, 0.0f));
    }
}

void CarDriveActor::UpdateDrift(float dt, float)
{
    if (m_hRig == nullptr)
        return;
    // The rig has to run first: the intensity it works out here is the one that tints the model in
    // the same tick.
    m_hRig->UpdateDrift(dt);
    m_hCarModel->UpdateEffects(GetSession()->m_hRunner, m_hRig->GetDriftIntensity());
    m_hCarModel->UpdateWheels(GetSession()->GetPlayerByIndex(0), dt);
}

void CarDriveActor::ApplyModelBlocks()
{
    if (CarDriveAlive(m_hCarModel))
        m_hCarModel->ApplyPropertyBlocks();
}

void CarDriveActor::OnObjectTrackApplied(Ref<ObjectTrack> track)
{
    if (track == nullptr)
        return;
    Ref<ActorTunables> t = Services::GetTunables() != nullptr ? Services::GetTunables()->GetActorTunables() : nullptr;
    if (t == nullptr)
        return;
    // The ratio is added with its sign, so a negative speed shifts the track the other way: at
    // -0.5 and a tunable of 2 the offset changes by -1. At 0 only the modes change.
    const float s = CarDriveSpeedRatio(GetSession()->GetPlayerByIndex(0));
    // The track's offsets lean with the speed: across, up and forward.
    track->m_vOffsetA.x += s * t->m_fSportCarDriftAdditiveCamTransX;
    track->m_vOffsetB.x += s * t->m_fSportCarDriftAdditiveCamTransX;
    track->m_vOffsetC.y += s * t->m_fSportCarDriftAdditiveCamRotateY;
    track->m_vOffsetC.z += s * t->m_fSportCarDriftAdditiveCamRotateZ;
    track->m_iModeA = track->m_iModeB = track->m_iModeC = 2;
}

void CarDriveActor::OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t flag, float time)
{
    // Other kinds are ignored. The hash is passed on unchanged, so the car's animator needs states
    // of the same names on its layer 0.
    if (kind != 0 && kind != 2 && kind != 3)
        return;
    if (!CarDriveAlive(m_hCarModel) || !CarDriveAlive(m_hCarModel->m_hAnimator))
        return;
    // The time is a fade length in seconds and counts only when the flag is set; otherwise the
    // state starts at once.
    if (flag != 0)
        m_hCarModel->m_hAnimator->CrossFadeInFixedTime(stateHash, time, 0);
    else
        m_hCarModel->m_hAnimator->Play(stateHash, 0);
}

void CarDriveActor::OnZoneChanged(int32_t zoneId, bool inside)
{
    // The zone id is used as an animator state hash, so a zone is heard only if the name of a
    // state-sound child hashes to that id.
    if (m_hRig != nullptr)
        m_hRig->SetStateSound(zoneId, inside);
}

void CarDriveActor::OnScriptCommand(Ref<System::Object>, int32_t value, float)
{
    switch (value)
    {
        case 10:
        {
            m_bIKOnCar = true;
            Ref<Character> p = GetSession()->GetPlayerByIndex(0);
            Ref<CharacterModel> model = p != nullptr ? p->GetModel() : nullptr;
            Ref<IKKit::BipedComponent> ik = model != nullptr ? model->GetIKComponent() : nullptr;
            Ref<IKKit::BipedSolver> solver = ik != nullptr ? ik->GetSolver() : nullptr;
            // A missing solver or car model ends the loop before its first pass. GetControl takes
            // the limb number as 0 and 1 for the hands, then 2 and 3 for the feet.
            for (int32_t limb = 0; solver != nullptr && CarDriveAlive(m_hCarModel) && limb < IKKit::kLimbCount; ++limb)
                solver->GetEffector(limb)->target = m_hCarModel->GetControl(limb);
            break;
        }
        case 11: m_bIKOnCar = false; break;
        // 12 and 13 switch the roll that UpdateCar gives the spinning parts.
        case 12: m_bSpinParts = false; break;
        case 13: m_bSpinParts = true; break;
        default: break;
    }
}
}  // namespace Game

void Game::CarDriveActor::rt_Describe(rt::ClassBuilder<CarDriveActor>& b)
{
    using A = CarDriveActor;
    // Marks state that is built by Init or changed by script commands and is not serialized; the
    // car model and the start frame go without it.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&A::Ctor>()
        .Field("m_hCarModel", &A::m_hCarModel)
        .Field("m_iSoundStartFrame", &A::m_iSoundStartFrame)
        .Field("m_hRig", &A::m_hRig, run)
        .Field("m_bIKOnCar", &A::m_bIKOnCar, run)
        .Field("m_bSpinParts", &A::m_bSpinParts, run);
}

ZERUZ_REGISTER(Game::CarDriveActor)
