#include "game/input/InputSession.h"

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/flow/GameSessionState.h"
#include "game/scoring/ScoreSystem.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/SoundChannelManager.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ReactionTable.h"
#include "game/services/ObjectFactory.h"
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

GameFlowController* FlowSession()
{
    return Services::m_hSession.Get();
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

bool InputSession::IsInTimedSection()
{
    GameSessionState* s = Session();
    return s != nullptr && s->IsInTimedSection();
}

bool InputSession::IsRumbleFrozen()
{
    GameSessionState* s = Session();
    return s != nullptr && s->IsRumbleFrozen();
}

// The held prompt and its point are the action judge's, reached through the
// main session that owns it.
bool InputSession::IsActionHeld()
{
    GameFlowController* f = FlowSession();
    return f != nullptr && f->IsActionHeld();
}

float InputSession::GetActionCurveValue()
{
    GameFlowController* f = FlowSession();
    return f != nullptr ? f->GetActionCurveValue() : 1.0f;
}

bool InputSession::TryGetPromptPosition(ZeruzEngine::Vector2& out)
{
    GameFlowController* f = FlowSession();
    return f != nullptr && f->TryGetPromptPosition(&out);
}

// A transition is the flow's presentation sequence: it runs while its mode
// is set.
bool InputSession::IsInTransition()
{
    GameFlowController* f = FlowSession();
    return f != nullptr && f->IsIntroActive();
}

bool InputSession::IsPresentationModeA()
{
    GameSessionState* s = Session();
    return s != nullptr && s->IsPresentationModeA();
}

bool InputSession::IsStrikeBlocked()
{
    GameSessionState* s = Session();
    return s != nullptr && s->IsStrikeBlocked();
}

float InputSession::GetAimSpeedFactor()
{
    GameSessionState* s = Session();
    return s != nullptr ? s->GetAimSpeedFactor() : 1.0f;
}

// The popup is the score system's; a session without one shows none.
void InputSession::SetReactionLevel(int32_t code, float level)
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->SetLayerLevel(code, level);
}

void InputSession::ClearReaction(int32_t code)
{
    if (Services::m_hReactions != nullptr)
        Services::m_hReactions->ClearLayer(code);
}

void InputSession::ShowTextPopup(int32_t kind, int32_t value)
{
    GameFlowController* f = FlowSession();
    if (f != nullptr && f->m_hScoreSystem != nullptr)
        f->ShowScoreText(kind, value, nullptr);
}

// The overlay is busy while the main session colours it with a flash, a
// ramp fade or the level's fade in or out.
bool InputSession::IsOverlayBusy()
{
    GameFlowController* f = FlowSession();
    return f != nullptr && f->m_bOverlayBusy;
}

// The ring's meter is the controlled player's shot charge, locked while
// shots are still owed to a refill; without a player it reads empty.
int32_t InputSession::GetMeterCount()
{
    Player* player = rt::Cast<Player>(Ref<Character>(SessionPlayer())).Get();
    return player != nullptr ? player->GetCharge() : 0;
}

bool InputSession::IsMeterLocked()
{
    Player* player = rt::Cast<Player>(Ref<Character>(SessionPlayer())).Get();
    return player != nullptr && player->m_iRefillNeeded > 0;
}

// The player keeps no ring anchor node, so the ring has no point on
// screen.
bool InputSession::GetRingScreenPoint(ZeruzEngine::Vector2&) { return false; }
// The ring shows the controlled player's guns, revealed as far as the ring
// has already run.
void InputSession::OnRingShown(float elapsed)
{
    if (Player* player = rt::Cast<Player>(Ref<Character>(SessionPlayer())).Get())
        player->SetGunReveal(elapsed);
}
// The level of the effect on the controlled player's rig (the bike fading
// out and in), which quiets the ring's hum; none without a player or rig.
float InputSession::GetRigEffectLevel()
{
    Character* player = SessionPlayer();
    Ref<CharacterRig> rig = player != nullptr ? player->GetRig() : Ref<CharacterRig>();
    return rig != nullptr && rig->m_hFx != nullptr ? rig->m_hFx->GetBlend() : 0.0f;
}

float InputSession::GetBeatPulse(float span)
{
    GameSessionState* s = Session();
    return s != nullptr && s->m_hRunner != nullptr ? s->GetBeatPulse(span) : 0.0f;
}

namespace
{
Ref<SoundChannelManager> Channels()
{
    return Services::m_hObjectFactory != nullptr ? Services::m_hObjectFactory->GetSoundChannels() : Ref<SoundChannelManager>();
}
}  // namespace

void InputSession::SpawnHumEffect(Ref<System::String> name, ZeruzEngine::Vector2 at, float rotation)
{
    GameFlowController* s = FlowSession();
    if (s == nullptr || s->m_hEffects2D == nullptr || name == nullptr)
        return;
    Effect2DHandle h = s->SpawnNamed2DEffectAt(name, at.x, at.y, Effect2DSpawn());
    if (h.IsValid())
        h.SetRotation(rotation);
}

namespace
{
// The trail's pieces are effect kind 23.
constexpr int32_t kTrailEffectKind = 23;
}  // namespace

Effect2DHandle InputSession::SpawnMarkerEffect(ZeruzEngine::Vector2 at, float scale)
{
    GameFlowController* s = FlowSession();
    if (s == nullptr || s->m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DSpawn spawn;
    spawn.sizeMultiplier = scale;
    return s->SpawnNamed2DEffectAt(rt::NewString(kMarkerEffectName), at.x, at.y, spawn);
}

// An aim target is the running level's prop of that index; its marker
// follows the prop's transform.
Ref<System::Object> InputSession::GetTargetObject(int32_t id)
{
    GameSessionState* s = Session();
    LevelRunner* runner = s != nullptr ? s->m_hRunner.Get() : nullptr;
    if (runner == nullptr || id < 0 || id >= runner->GetRuntimePropCount())
        return nullptr;
    return runner->GetRuntimePropTransform(id);
}

ZeruzEngine::Vector2 InputSession::ViewportPointOf(Ref<System::Object> target)
{
    GameSessionState* s = Session();
    Ref<ZeruzEngine::Transform> t = rt::Cast<ZeruzEngine::Transform>(target);
    if (t == nullptr)
        if (Ref<ZeruzEngine::GameObject> g = rt::Cast<ZeruzEngine::GameObject>(target))
            t = g->get_transform();
    if (s == nullptr || t == nullptr)
        return ZeruzEngine::Vector2(0.0f, 0.0f);
    const ZeruzEngine::Vector3 v = s->GetScreenPosition(t);
    return ZeruzEngine::Vector2(v.x + 0.5f, v.y + 0.5f);
}

// The spawn has one size: the first size scales the piece and the second
// its life.
Effect2DHandle InputSession::SpawnTrailEffect(ZeruzEngine::Vector2 at, float sizeA, float sizeB, ZeruzEngine::Vector2 velocity)
{
    GameFlowController* s = FlowSession();
    if (s == nullptr || s->m_hEffects2D == nullptr)
        return Effect2DHandle();
    Effect2DSpawn spawn;
    spawn.sizeMultiplier = sizeA;
    spawn.durationMultiplier = sizeB;
    spawn.drift = velocity;
    return s->Spawn2DEffectAt(kTrailEffectKind, at.x, at.y, spawn);
}

int32_t InputSession::FindSound(const char* name)
{
    return Services::m_hAudio != nullptr ? Services::m_hAudio->GetSoundId(rt::NewString(name)) : 0;
}

bool InputSession::IsSoundPlaying(int32_t id)
{
    Ref<SoundChannelManager> c = Channels();
    return id > 0 && c != nullptr && c->IsSoundPlaying(id, nullptr);
}

void InputSession::PlaySound(int32_t id, bool loop, float start)
{
    if (Ref<SoundChannelManager> c = Channels(); id > 0 && c != nullptr)
        c->PlaySound(id, loop, nullptr, false, start, 0.0f);
}

void InputSession::StopSound(int32_t id)
{
    if (Ref<SoundChannelManager> c = Channels(); id > 0 && c != nullptr)
        c->StopSound(id, nullptr);
}

void InputSession::SetSoundVolume(int32_t id, float volume)
{
    if (Ref<SoundChannelManager> c = Channels(); id > 0 && c != nullptr)
        c->SetSoundVolume(id, nullptr, volume);
}

void InputSession::SetSoundPitch(int32_t id, float pitch)
{
    if (Ref<SoundChannelManager> c = Channels(); id > 0 && c != nullptr)
        c->SetSoundPitch(id, nullptr, pitch);
}

namespace
{
ZeruzEngine::Material* OverlayMaterial()
{
    GameSessionState* s = Session();
    return s != nullptr ? s->GetGameViewMaterial().Get() : nullptr;
}
}  // namespace

// The tint is the game view's own fade: its amount and the colour the
// view fades toward, the properties its shader reads.
void InputSession::SetScreenTint(ZeruzEngine::Color colour)
{
    if (ZeruzEngine::Material* m = OverlayMaterial())
    {
        m->SetFloat(ShaderPropertyIds::Get(ShaderPropertyIds::kGameViewFade), colour.a);
        m->SetColor(ShaderPropertyIds::Get(ShaderPropertyIds::kGameViewColour), colour);
    }
}

void InputSession::ClearScreenTint()
{
    if (ZeruzEngine::Material* m = OverlayMaterial())
        m->SetFloat(ShaderPropertyIds::Get(ShaderPropertyIds::kGameViewFade), 0.0f);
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
