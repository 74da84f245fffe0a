/*
 * Watches a running level and writes a line when something it follows has changed, keeping the
 * last logged value of each cue count, blend weight, loop volume and body offset to compare with.
 * TickLast drives it: the camera until it has been logged once, then cues, players and motion
 * effects. The motion line is the exception, written on every tick that has the needed objects.
 * Seeks and level resets add a short motion line of their own, outside the tick. The constructor
 * fills the stored values with ones that stand for nothing logged yet.
 */
#include "game/demo/DemoSetPieceProbe.h"

#include <cmath>
#include <limits>

#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/demo/DemoLog.h"
#include "game/flow/LevelRunner.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace
{
// Stands both for a value not logged yet and for a slot without a player, so no real number has to
// be set aside for either.
constexpr float kSetPieceUnlogged = std::numeric_limits<float>::quiet_NaN();

// A value worth a line: the first, or one that moved by more than `step`.
bool SetPieceValueMoved(float logged, float now, float step)
{
    // NaN compares false with everything, so a change to or from it needs the isnan test, and two
    // NaNs count as no move. With a step of 0.0001, 0.5 to 0.50005 is quiet and 0.5 to 0.5002 is
    // logged. As the caller stores a value only when it logs it, a slow drift adds up until it
    // passes the step.
    return std::isnan(logged) != std::isnan(now) || (!std::isnan(now) && std::fabs(now - logged) > step);
}
}  // namespace

void DemoSetPieceProbe::Ctor()
{
    // Starts below zero so that even a first count of 0 differs and gets its line.
    for (int32_t& count : m_iCueCounts)
        count = -2;
    for (int32_t i = 0; i < kPlayers; ++i)
        m_fWeights[i] = m_fWeightsB[i] = m_fLoops[i] = m_fBodies[i] = kSetPieceUnlogged;
    m_bCameraLogged = m_bPlayersLogged = false;
}

void DemoSetPieceProbe::OnSeek()
{
    // Prints a level time of -1 when the probe has no runner.
    DemoLogF(kDemoSetPieceLogPrefix, "seek frame %d level=%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : -1.0f));
    LogMotionState("seek");
}

// Writes the same line whether or not the level is being deactivated.
void DemoSetPieceProbe::OnLevelReset(bool)
{
    LogMotionState("reset");
}

void DemoSetPieceProbe::LogMotionState(const char* when)
{
    // After the model's driver, which stands ahead of the probe: whether it
    // shows and what its exhaust holds.
    MotionEffects* fx = m_hMotionEffects.Get();
    // Both lists are read at index 0 below, so an empty one ends the call here, as does a level
    // without motion effects.
    if (!ZeruzEngine::Object::op_Implicit(fx) || fx->m_hMainEmitters == nullptr || fx->m_hMainEmitters->get_Length() == 0 ||
        fx->m_hRenderers->get_Count() == 0)
        return;
    ::ParticleSystem* main = static_cast<::ParticleSystem*>((*fx->m_hMainEmitters)[0]->GetCachedPtr());
    // A particle count of -1 means there is no engine particle system behind the emitter, while 0
    // means it has one that is empty.
    DemoLogF(kDemoSetPieceLogPrefix, "motion %s frame %d hidden=%d shown=%d particles=%d", when, static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             fx->IsHidden() ? 1 : 0, fx->m_hRenderers->get_Item(0)->get_enabled() ? 1 : 0, main != nullptr ? static_cast<int>(main->GetParticleCount()) : -1);
}

void DemoSetPieceProbe::TickLast(float, float levelTime)
{
    // Read once, so all lines of a tick carry the same frame number.
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    // Tried again on each tick until a camera has been found and logged.
    if (!m_bCameraLogged)
        LogCamera();
    LogCues(frame, levelTime);
    LogPlayers(frame, levelTime);
    LogMotion(frame, levelTime);
}

void DemoSetPieceProbe::LogMotion(int32_t frame, float levelTime)
{
    MotionEffects* fx = m_hMotionEffects.Get();
    if (!ZeruzEngine::Object::op_Implicit(fx) || fx->m_hMainEmitters == nullptr || fx->m_hSprayEmitters == nullptr)
        return;
    // The first main and spray emitters' values as the engine's modules
    // hold them, and their live particles.
    const auto native = [](rt::Array<Ref<ZeruzEngine::ParticleSystem>>* list) {
        // Gives the engine's own particle system behind the first emitter, or null when the list
        // or its first entry is empty.
        return list->get_Length() > 0 && (*list)[0] != nullptr ? static_cast<::ParticleSystem*>((*list)[0]->GetCachedPtr()) : nullptr;
    };
    ::ParticleSystem* main = native(fx->m_hMainEmitters.Get());
    ::ParticleSystem* spray = native(fx->m_hSprayEmitters.Get());
    Ref<Character> player = GetSession()->GetPlayerByIndex(0);
    // If one of these is missing, the line is left out whole for this frame, with no placeholder
    // values.
    if (main == nullptr || spray == nullptr || player == nullptr || fx->m_hLight == nullptr || fx->m_hBarA == nullptr || fx->m_hMainBlock == nullptr)
        return;
    const ZeruzEngine::Color light = fx->m_hLight->get_color();
    // Only the red channel of this colour is printed, as white= in the line below.
    const ZeruzEngine::Color white = fx->m_hMainBlock->GetColor(ShaderPropertyIds::Get(MotionEffects::kMainColourProperty));
    DemoLogF(kDemoSetPieceLogPrefix,
             "motion frame %d level=%.9g throttle=%.9g forward=%.9g side=%.9g turn=%.9g rate=%.9g life=%.9g particles=%d spray=%.9g sprayed=%d "
             "light=%.9g colour=%.9g,%.9g,%.9g bar=%.9g white=%.9g glow=%.9g tracked=%.9g hidden=%d",
             static_cast<int>(frame), DemoLogNumber(levelTime), DemoLogNumber(fx->GetThrottle()), DemoLogNumber(player->GetForwardSpeed()),
             DemoLogNumber(player->GetSideSpeed()), DemoLogNumber(player->GetTurnAngle()),
             DemoLogNumber(main->GetModules().m_EmissionModule.rateOverTime.GetScalar()),
             DemoLogNumber(main->GetModules().m_InitialModule.startLifetime.GetScalar()), static_cast<int>(main->GetParticleCount()),
             DemoLogNumber(spray->GetModules().m_EmissionModule.rateOverTime.GetScalar()), static_cast<int>(spray->GetParticleCount()),
             DemoLogNumber(fx->m_hLight->get_intensity()), DemoLogNumber(light.r), DemoLogNumber(light.g), DemoLogNumber(light.b),
             DemoLogNumber(fx->m_hBarA->get_localEulerAngles().x), DemoLogNumber(white.r),
             DemoLogNumber(fx->m_hGlowBlock->m_hBlock->GetFloat(ZeruzEngine::Shader::PropertyToID(rt::NewString(MotionEffects::kGlowProperty)))),
             DemoLogNumber(fx->m_hSecondLightBlock->m_hBlock->GetFloat(ShaderPropertyIds::Get(MotionEffects::kSecondTrackedProperty))),
             fx->IsHidden() ? 1 : 0);
}

void DemoSetPieceProbe::LogCamera()
{
    Ref<GameCamera> camera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr;
    Ref<ZeruzEngine::Camera> drawn = camera != nullptr ? camera->GetCamera() : nullptr;
    if (drawn == nullptr)
        return;
    // Set only once a camera is there, so the early return above leaves the next tick free to try
    // again.
    m_bCameraLogged = true;
    // The engine's list of the camera's buffers at its last event, after
    // everything else it draws.
    CommandBufferEventLists* lists = PeekCameraCommandBuffers(drawn->GetInstanceID());
    // A camera with no command buffer lists is logged with a count of 0.
    DemoLogF(kDemoSetPieceLogPrefix, "camera %s buffers after everything=%d", rt::ToUtf8(drawn->get_gameObject()->get_name().Get()).c_str(),
             lists == nullptr ? 0 : static_cast<int>(lists->GetEventList(20).size()));
}

void DemoSetPieceProbe::LogCues(int32_t frame, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    for (int32_t i = 0; i < kCues; ++i)
    {
        const int32_t count = session->GetLevelEventCount(kCueIds[i]);
        // Any difference counts, a drop included: counts of 0, 1, 1, 0 on four ticks give lines on
        // the first, second and fourth. A count that rises by two within one tick still gives a
        // single line.
        if (count == m_iCueCounts[i])
            continue;
        m_iCueCounts[i] = count;
        DemoLogF(kDemoSetPieceLogPrefix, "cue %d count %d active=%d frame %d level=%.9g", static_cast<int>(kCueIds[i]), static_cast<int>(count),
                 session->IsLevelEventActive(kCueIds[i], true) ? 1 : 0, static_cast<int>(frame), DemoLogNumber(levelTime));
    }
}

void DemoSetPieceProbe::LogPlayers(int32_t frame, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    for (int32_t slot = 0; slot < kPlayers; ++slot)
    {
        Ref<Character> c = session->GetPlayerByIndex(slot);
        // An empty slot reads as NaN, so a player who appears or leaves counts as a change and is
        // logged.
        const float weight = c != nullptr ? c->GetBlendWeight() : kSetPieceUnlogged;
        const float weightB = c != nullptr ? c->GetBlendWeightB() : kSetPieceUnlogged;
        const float loop = c != nullptr ? c->m_fRigLoopVolume : kSetPieceUnlogged;
        // One moved value is enough to log and store all three, so each line is a full picture of
        // the slot. The flag forces a line for each slot on the first pass, even for an empty one,
        // whose NaN would otherwise match the stored NaN.
        if (SetPieceValueMoved(m_fWeights[slot], weight, 1e-4f) || SetPieceValueMoved(m_fWeightsB[slot], weightB, 1e-4f) ||
            SetPieceValueMoved(m_fLoops[slot], loop, 1e-4f) || !m_bPlayersLogged)
        {
            m_fWeights[slot] = weight, m_fWeightsB[slot] = weightB, m_fLoops[slot] = loop;
            DemoLogF(kDemoSetPieceLogPrefix, "player %d frame %d level=%.9g present=%d weight=%.9g weightB=%.9g loop=%.9g", static_cast<int>(slot),
                     static_cast<int>(frame), DemoLogNumber(levelTime), c != nullptr ? 1 : 0, DemoLogNumber(weight), DemoLogNumber(weightB),
                     DemoLogNumber(loop));
        }
    }
    // Set after the loop and not inside it, or only the first slot would get its forced line.
    m_bPlayersLogged = true;
    // The bodies' offsets along their players' tracks.
    for (int32_t slot = 0; slot < kPlayers; ++slot)
    {
        Ref<Character> c = session->GetPlayerByIndex(slot);
        const float z = c != nullptr ? c->GetBodyTransform()->get_localPosition().z : kSetPieceUnlogged;
        // There is no forced first line here: a slot that has been empty from the start stays
        // silent until a player appears in it.
        if (!SetPieceValueMoved(m_fBodies[slot], z, 1e-4f))
            continue;
        m_fBodies[slot] = z;
        DemoLogF(kDemoSetPieceLogPrefix, "body %d frame %d level=%.9g z=%.9g", static_cast<int>(slot), static_cast<int>(frame), DemoLogNumber(levelTime),
                 DemoLogNumber(z));
    }
}
}  // namespace Game

void Game::DemoSetPieceProbe::rt_Describe(rt::ClassBuilder<DemoSetPieceProbe>& b)
{
    // The probe never assigns m_hMotionEffects itself, so the reference has to be given to it from
    // outside; while it is unset, the motion lines are left out. It is described without the
    // not-serialized flag that m_bCameraLogged carries.
    b.Ctor<&DemoSetPieceProbe::Ctor>()
        .Field("m_bCameraLogged", &DemoSetPieceProbe::m_bCameraLogged, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hMotionEffects", &DemoSetPieceProbe::m_hMotionEffects);
}

ZERUZ_REGISTER(Game::DemoSetPieceProbe)
