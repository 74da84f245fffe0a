#include "game/demo/DemoSetPieceProbe.h"

#include <cmath>
#include <limits>

#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/demo/DemoLog.h"
#include "game/flow/LevelRunner.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"

namespace Game
{
namespace
{
constexpr float kSetPieceUnlogged = std::numeric_limits<float>::quiet_NaN();

// A value worth a line: the first, or one that moved by more than `step`.
bool SetPieceValueMoved(float logged, float now, float step)
{
    return std::isnan(logged) != std::isnan(now) || (!std::isnan(now) && std::fabs(now - logged) > step);
}
}  // namespace

void DemoSetPieceProbe::Ctor()
{
    for (int32_t& count : m_iCueCounts)
        count = -2;
    for (int32_t i = 0; i < kPlayers; ++i)
        m_fWeights[i] = m_fWeightsB[i] = m_fLoops[i] = m_fBodies[i] = kSetPieceUnlogged;
    m_bCameraLogged = m_bPlayersLogged = false;
}

void DemoSetPieceProbe::OnSeek()
{
    DemoLogF(kDemoSetPieceLogPrefix, "seek frame %d level=%.9g", static_cast<int>(ZeruzEngine::Time::get_frameCount()),
             DemoLogNumber(m_hRunner != nullptr ? m_hRunner->GetLevelTime(false) : -1.0f));
}

void DemoSetPieceProbe::TickLast(float, float levelTime)
{
    const int32_t frame = ZeruzEngine::Time::get_frameCount();
    if (!m_bCameraLogged)
        LogCamera();
    LogCues(frame, levelTime);
    LogPlayers(frame, levelTime);
}

void DemoSetPieceProbe::LogCamera()
{
    Ref<GameCamera> camera = m_hRunner != nullptr ? m_hRunner->GetGameCamera() : nullptr;
    Ref<ZeruzEngine::Camera> drawn = camera != nullptr ? camera->GetCamera() : nullptr;
    if (drawn == nullptr)
        return;
    m_bCameraLogged = true;
    // The engine's list of the camera's buffers at its last event, after
    // everything else it draws.
    CommandBufferEventLists* lists = PeekCameraCommandBuffers(drawn->GetInstanceID());
    DemoLogF(kDemoSetPieceLogPrefix, "camera %s buffers after everything=%d", rt::ToUtf8(drawn->get_gameObject()->get_name().Get()).c_str(),
             lists == nullptr ? 0 : static_cast<int>(lists->GetEventList(20).size()));
}

void DemoSetPieceProbe::LogCues(int32_t frame, float levelTime)
{
    Ref<GameSessionState> session = GetSession();
    for (int32_t i = 0; i < kCues; ++i)
    {
        const int32_t count = session->GetLevelEventCount(kCueIds[i]);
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
        const float weight = c != nullptr ? c->GetBlendWeight() : kSetPieceUnlogged;
        const float weightB = c != nullptr ? c->GetBlendWeightB() : kSetPieceUnlogged;
        const float loop = c != nullptr ? c->m_fRigLoopVolume : kSetPieceUnlogged;
        if (SetPieceValueMoved(m_fWeights[slot], weight, 1e-4f) || SetPieceValueMoved(m_fWeightsB[slot], weightB, 1e-4f) ||
            SetPieceValueMoved(m_fLoops[slot], loop, 1e-4f) || !m_bPlayersLogged)
        {
            m_fWeights[slot] = weight, m_fWeightsB[slot] = weightB, m_fLoops[slot] = loop;
            DemoLogF(kDemoSetPieceLogPrefix, "player %d frame %d level=%.9g present=%d weight=%.9g weightB=%.9g loop=%.9g", static_cast<int>(slot),
                     static_cast<int>(frame), DemoLogNumber(levelTime), c != nullptr ? 1 : 0, DemoLogNumber(weight), DemoLogNumber(weightB),
                     DemoLogNumber(loop));
        }
    }
    m_bPlayersLogged = true;
    // The bodies' offsets along their players' tracks.
    for (int32_t slot = 0; slot < kPlayers; ++slot)
    {
        Ref<Character> c = session->GetPlayerByIndex(slot);
        const float z = c != nullptr ? c->GetBodyTransform()->get_localPosition().z : kSetPieceUnlogged;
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
    b.Ctor<&DemoSetPieceProbe::Ctor>().Field("m_bCameraLogged", &DemoSetPieceProbe::m_bCameraLogged, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::DemoSetPieceProbe)
