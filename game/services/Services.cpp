/*
 * Hands out the game's shared services, making each on its first request. Every getter passes its
 * own static slot and its own flag of g_Building to Acquire, which returns the kept object or
 * constructs one. A constructor may ask for other services, but a request that leads back to a
 * slot still under construction ends in RaiseSelfRequest. If a constructor throws, the slot stays
 * empty and the next request tries again.
 */
#include "game/services/Services.h"

#include "game/flow/GameSessionState.h"
#include "game/input/GameInput.h"
#include "game/input/HintTracker.h"
#include "game/services/GameServices.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"

namespace Game
{
namespace
{
// Slots under construction, in slot order.
bool g_Building[12];
}  // namespace

namespace ServiceDetail
{
// Logs before raising, so the message reaches the log even when a caller catches the exception. It
// must not return: Acquire would go on to construct the second object.
void RaiseSelfRequest(const char* service)
{
    const std::string message = std::string("Services: the constructor of ") + service + " asked for its own service";
    ZeruzEngine::Debug::LogAssertion(ZeruzEngine::Api::Str(message));
    rt::RaiseNamed("System", "InvalidOperationException", message.c_str());
}
}  // namespace ServiceDetail

// The flag index must be unique to each slot. With a shared one, a constructor that asks for a
// different service would be refused as if it had asked for itself.
Ref<ScreenMetrics> Services::GetScreenMetrics() { return Acquire(m_hScreenMetrics, g_Building[0], "ScreenMetrics"); }
Ref<ObjectFactory> Services::GetObjectFactory() { return Acquire(m_hObjectFactory, g_Building[1], "ObjectFactory"); }
Ref<GameAudioManager> Services::GetAudio() { return Acquire(m_hAudio, g_Building[2], "GameAudioManager"); }
Ref<GameInput> Services::GetInput() { return Acquire(m_hInput, g_Building[3], "GameInput"); }
Ref<DataRegistry> Services::GetRegistry() { return Acquire(m_hRegistry, g_Building[4], "DataRegistry"); }
Ref<ReactionTable> Services::GetReactions() { return Acquire(m_hReactions, g_Building[5], "ReactionTable"); }
Ref<GameTunables> Services::GetTunables() { return Acquire(m_hTunables, g_Building[6], "GameTunables"); }
Ref<Localization> Services::GetLocalization() { return Acquire(m_hLocalization, g_Building[7], "Localization"); }
// The form that loads the stored record.
Ref<SaveData> Services::GetSaveData() { return Acquire(m_hSaveData, g_Building[8], "SaveData", false); }
Ref<HintTracker> Services::GetHints() { return Acquire(m_hHints, g_Building[9], "HintTracker"); }

// Acquire makes the slot's own type, and the result is handed out as the base type both sessions
// share. The two slots are independent, so both sessions can exist at once.
Ref<GameSessionState> Services::GetSession(bool alternate)
{
    if (alternate)
        return Ref<GameSessionState>(Acquire(m_hAlternateSession, g_Building[11], "AlternateSessionState"));
    return Ref<GameSessionState>(Acquire(m_hSession, g_Building[10], "GameFlowController"));
}

// Looks at the slot directly, because asking through GetSession would create the session. The
// alternate session does not count.
bool Services::HasSession()
{
    return m_hSession.Get() != nullptr;
}
}  // namespace Game

// The names are plain strings: renaming a member in C++ does not change the name it is registered
// under.
void Game::Services::rt_Describe(rt::ClassBuilder<Services>& b)
{
    b.StaticField("m_hScreenMetrics", &m_hScreenMetrics, rt::kFieldPrivate | rt::kFieldStatic)
        .StaticField("m_hObjectFactory", &m_hObjectFactory, rt::kFieldPrivate)
        .StaticField("m_hAudio", &m_hAudio, rt::kFieldPrivate)
        .StaticField("m_hInput", &m_hInput, rt::kFieldPrivate)
        .StaticField("m_hRegistry", &m_hRegistry, rt::kFieldPrivate)
        .StaticField("m_hReactions", &m_hReactions, rt::kFieldPrivate)
        .StaticField("m_hTunables", &m_hTunables, rt::kFieldPrivate)
        .StaticField("m_hLocalization", &m_hLocalization, rt::kFieldPrivate)
        .StaticField("m_hSaveData", &m_hSaveData, rt::kFieldPrivate)
        .StaticField("m_hHints", &m_hHints, rt::kFieldPrivate)
        .StaticField("m_hSession", &m_hSession, rt::kFieldPrivate)
        .StaticField("m_hAlternateSession", &m_hAlternateSession, rt::kFieldPrivate)
        .Method<&Services::GetScreenMetrics>("GetScreenMetrics")
        .Method<&Services::GetObjectFactory>("GetObjectFactory")
        .Method<&Services::GetSession>("GetSession")
        .Method<&Services::HasSession>("HasSession");
}

ZERUZ_REGISTER(Game::Services)
