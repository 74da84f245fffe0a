// What the input code asks of the play session, in one place: the level and
// play state, the player's ride mode and the action prompt.  The answers come
// from the locator's session; tests put their own answers in its place.
#pragma once
#include <cstdint>

#include "game/services/Effect2D.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
using rt::Ref;
struct Character;

struct InputSession : System::Object
{
    virtual ~InputSession() = default;
    virtual bool IsLevelActive();
    virtual bool IsInPlay();
    virtual bool IsSuspended();
    virtual bool IsInTimedSection();
    virtual bool IsRumbleFrozen();
    // The action prompt: held state and curve value, and its screen point.
    virtual bool IsActionHeld();
    virtual float GetActionCurveValue();
    virtual bool TryGetPromptPosition(ZeruzEngine::Vector2& out);
    virtual bool HasPlayer();
    // The aim window's blocks and speed, and the score's text popup.
    virtual bool IsInTransition();
    virtual bool IsPresentationModeA();
    virtual bool IsStrikeBlocked();
    virtual float GetAimSpeedFactor();
    virtual void ShowTextPopup(int32_t kind, int32_t value);
    // A continuous reaction's held level, and its end (the reactions table
    // acts only once its mixer runs).
    virtual void SetReactionLevel(int32_t code, float level);
    virtual void ClearReaction(int32_t code);
    // Ride mode 1 or 2 of the session's player.
    virtual bool IsPlayerInSlowRide();
    // The player's model rests in its stored animator state.
    virtual bool IsPlayerModelInStoredState();

    // The game view's overlay: whether another effect holds it, and the
    // aim tint laid over it (its amount and colour) or taken off.
    virtual bool IsOverlayBusy();
    virtual void SetScreenTint(ZeruzEngine::Color colour);
    virtual void ClearScreenTint();

    // The player's ring meter: its count (0..32), share ((32 - count) / 32)
    // and lock, and the ring's screen point (view pixels from the view
    // centre) of the player's ring anchor seen by the game camera; false
    // without a player or camera.
    virtual int32_t GetMeterCount();
    virtual float GetMeterShare() { return static_cast<float>(32 - GetMeterCount()) / 32.0f; }
    virtual bool IsMeterLocked();
    virtual bool GetRingScreenPoint(ZeruzEngine::Vector2& out);
    // Tells the player how far into its ring prompt the ring showed.
    virtual void OnRingShown(float elapsed);
    // The player rig's effect level (0..1), which quiets the ring's hum.
    virtual float GetRigEffectLevel();
    // The beat pulse over a span of beats: 1 at the beat, falling to 0.
    virtual float GetBeatPulse(float span);

    // The input sounds, by the audio service's ids (0 or less: none),
    // played on the session's sound channels.
    virtual int32_t FindSound(const char* name);
    virtual bool IsSoundPlaying(int32_t id);
    virtual void PlaySound(int32_t id, bool loop, float start);
    virtual void StopSound(int32_t id);
    virtual void SetSoundVolume(int32_t id, float volume);
    virtual void SetSoundPitch(int32_t id, float pitch);
    // The named hum effect at a screen point (view pixels from the
    // centre), turned by an angle in degrees; nothing without a name.
    virtual void SpawnHumEffect(Ref<System::String> name, ZeruzEngine::Vector2 at, float rotation);

    // A marked target's marker effect at a screen point (view pixels from
    // the centre) at a scale, and where the target's world object shows
    // (viewport 0..1 through the game camera; (0, 0) without one).
    static constexpr const char kMarkerEffectName[] = "AimMarker";
    virtual Effect2DHandle SpawnMarkerEffect(ZeruzEngine::Vector2 at, float scale);
    virtual Ref<System::Object> GetTargetObject(int32_t id);
    virtual ZeruzEngine::Vector2 ViewportPointOf(Ref<System::Object> target);
    // One piece of the touch trail at a screen point (view pixels from the
    // centre) with its two sizes and drift, turned by an angle in degrees.
    virtual Effect2DHandle SpawnTrailEffect(ZeruzEngine::Vector2 at, float sizeA, float sizeB, ZeruzEngine::Vector2 velocity);
    // Moves and turns a spawned effect.
    virtual void SetEffectPosition(Effect2DHandle& effect, ZeruzEngine::Vector2 at) { effect.SetPosition(at.x, at.y); }
    virtual void SetEffectRotation(Effect2DHandle& effect, float degrees) { effect.SetRotation(degrees); }

    static InputSession* Get();
    // Replaces the answers (null restores the session's own).
    static void Set(Ref<InputSession> session) { s_hCurrent = session; }
    static inline Ref<InputSession> s_hCurrent;
    ZERUZ_CLASS(InputSession, System::Object, "Game.dll", "Game", "InputSession") {}
};
}  // namespace Game
