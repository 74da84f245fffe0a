#include "game/input/InputSession.h"

#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"

namespace Game
{
namespace
{
GameSessionState* Session()
{
    return Services::HasSession() ? Services::GetSession(false).Get() : nullptr;
}

Character* SessionPlayer()
{
    GameSessionState* s = Session();
    return s != nullptr ? s->GetPlayer().Get() : nullptr;
}
}

InputSession* InputSession::Get()
{
    if (s_hCurrent == nullptr)
        s_hCurrent = rt::New<InputSession>();
    return s_hCurrent.Get();
}

bool InputSession::IsLevelActive()
{
    GameSessionState* s = Session();
    return s != nullptr && s->m_hRunner != nullptr && s->m_hRunner->IsLevelPlaying();
}

bool InputSession::IsInPlay()
{
    return IsLevelActive() && !IsSuspended();
}

bool InputSession::IsSuspended()
{
    GameSessionState* s = Session();
    return s != nullptr && s->IsPaused();
}

// The session has no timed sections, no rumble freeze and no action judge
// yet: these answer as a session without them does.
bool InputSession::IsInTimedSection() { return false; }
bool InputSession::IsRumbleFrozen() { return false; }
bool InputSession::IsActionHeld() { return false; }
float InputSession::GetActionCurveValue() { return 1.0f; }
bool InputSession::TryGetPromptPosition(ZeruzEngine::Vector2&) { return false; }

// No transitions, presentation modes, strike blocks or aim slow-downs in the
// session yet, and no score popups to show.
bool InputSession::IsInTransition() { return false; }
bool InputSession::IsPresentationModeA() { return false; }
bool InputSession::IsStrikeBlocked() { return false; }
float InputSession::GetAimSpeedFactor() { return 1.0f; }
void InputSession::ShowTextPopup(int32_t, int32_t) {}

bool InputSession::IsOverlayBusy() { return false; }

// The player keeps no ring meter and the session no game camera yet: the
// ring reads an empty, unlocked meter and has no anchor on screen.
int32_t InputSession::GetMeterCount() { return 0; }
bool InputSession::IsMeterLocked() { return false; }
bool InputSession::GetRingScreenPoint(ZeruzEngine::Vector2&) { return false; }

namespace
{
// The overlay shader's tint amount and colour.
constexpr const char kTintAmountProperty[] = "_AimTintAmount";
constexpr const char kTintColourProperty[] = "_AimTintColor";

ZeruzEngine::Material* OverlayMaterial()
{
    GameSessionState* s = Session();
    return s != nullptr ? s->GetGameViewMaterial().Get() : nullptr;
}
}  // namespace

void InputSession::SetScreenTint(ZeruzEngine::Color colour)
{
    if (ZeruzEngine::Material* m = OverlayMaterial())
    {
        m->SetFloat(rt::NewString(kTintAmountProperty), colour.a);
        m->SetColor(rt::NewString(kTintColourProperty), colour);
    }
}

void InputSession::ClearScreenTint()
{
    if (ZeruzEngine::Material* m = OverlayMaterial())
        m->SetFloat(rt::NewString(kTintAmountProperty), 0.0f);
}

bool InputSession::HasPlayer()
{
    return SessionPlayer() != nullptr;
}

bool InputSession::IsPlayerInSlowRide()
{
    Character* p = SessionPlayer();
    return p != nullptr && (p->IsRideMode(1) || p->IsRideMode(2));
}

bool InputSession::IsPlayerModelInStoredState()
{
    Character* p = SessionPlayer();
    return p != nullptr && p->GetModel() != nullptr && p->GetModel()->IsInStoredState();
}
}  // namespace Game

ZERUZ_REGISTER(Game::InputSession)
