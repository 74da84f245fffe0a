// One playable clip of a legacy Animation component: its own time, speed,
// weight, layer and wrap mode, fades of its weight, the clip's events fired
// as its time passes them, and one curve pointer per bound curve of its
// owner for the blend.  A heap record owned by its component; main thread.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ScriptingObjectLink.h"

class Animation;
class AnimationState;

// Called for each event a state's time passes; the default calls the event's
// method on the script components of the owner's game object.
typedef void (*LegacyAnimationEventHandler)(const AnimationEvent& event, AnimationState& state, Animation* owner);
void SetLegacyAnimationEventHandler(LegacyAnimationEventHandler handler);

enum AnimationWrapMode : int32_t
{
    kWrapModeDefault = 0,
    kWrapModeOnce = 1,
    kWrapModeLoop = 2,
    kWrapModePingPong = 4,
    kWrapModeClampForever = 8,
};

enum AnimationBlendMode : int32_t
{
    kAnimationBlend = 0,
    kAnimationAdditive = 1,
};

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 1 << 0,
        kEnabled = 1 << 1,
        kStopWhenFaded = 1 << 2,
        kAutoDestroy = 1 << 3,
        kOwnsCurves = 1 << 4,
        kFadeOutBegun = 1 << 5,
        kMarkedForDestroy = 1 << 6,
        kHasEvents = 1 << 7,
        kIsClone = 1 << 8,
        kEventResync = 1 << 9,
        kEventResynced = 1 << 10,
    };
    enum DirtyBits : uint32_t
    {
        kDirtyRebind = 1,
        kDirtyResort = 2,
    };
    // One entry per bound curve of the owner: the clip curve driving it
    // (its kind follows the bound curve's bind type), or null.
    typedef std::vector<void*> CurveArray;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const core::string& name, AnimationClip* clip, int32_t wrapMode, bool isClone, double globalTime);
    // A clone made by queueing: shares the source's clip, wrap mode, layer
    // and curves, named after it with the clone suffix.
    void InitAsClone(const AnimationState& source, double globalTime);

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetTime(double t);
    double GetTime() const { return m_Time; }
    void SetNormalizedTime(float x) { SetTime(double(x) * double(m_Range.second)); }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTimeRaw(float t) { m_WrappedTime = t; }
    void SetLayer(int32_t layer);
    int32_t GetLayer() const { return m_Layer; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float w) { m_Weight = w; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetStopTime() const { return m_StopTime; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    float GetStopWrappedTime() const { return m_StopWrappedTime; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float w) { m_SavedWeight = w; }
    std::pair<float, float> GetRange() const { return m_Range; }

    void Stop();
    void Fade(bool stopWhenFaded, float target, float length);
    bool UpdateFade(bool snap, float dt);
    // Advances by the global time since the previous update; true when the
    // state stopped.
    bool Update(double globalTime, Animation* owner);

    float WrapTime(double t) const;

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t f) const { return (m_Flags & f) != 0; }
    void SetFlag(uint16_t f, bool on) { m_Flags = on ? uint16_t(m_Flags | f) : uint16_t(m_Flags & ~f); }
    uint32_t TakeDirtyBits()
    {
        const uint32_t d = m_DirtyBits;
        m_DirtyBits = 0;
        return d;
    }
    void SetDirty(uint32_t bits) { m_DirtyBits |= bits; }
    // Resynchronise the event cursor before the next event pass.
    void RequestEventResync()
    {
        m_Flags = uint16_t((m_Flags & ~kEventResynced) | kEventResync);
    }
    int32_t GetEventCursor() const { return m_EventCursor; }

    AnimationClip* GetClip() const { return m_Clip; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetParentName() const { return m_ParentName; }
    bool IsClone() const { return HasFlag(kIsClone); }

    CurveArray* GetCurves() const { return m_Curves; }
    // Gives the state its own array with count null entries.
    void AllocateCurves(size_t count);

    // Transform instance id -> recursive.  Empty: every transform.
    std::map<int32_t, bool>& GetMixingTransforms() { return m_MixingTransforms; }
    const std::map<int32_t, bool>& GetMixingTransforms() const { return m_MixingTransforms; }

    // Clip notifications: refresh the range and event bit, or drop the clip.
    void OnClipChanged();
    void OnClipDestroyed();

    // The script wrapper's link; the wrapper holds the state's own address,
    // so this stays the first member.
    ScriptingGCHandle& GetScriptingHandle() { return m_ScriptingHandle; }

private:
    void FreeCurves();
    void UpdateStopTime();
    // Fires events from the cursor towards the limit; true when a callback
    // asked for a resynchronisation (the rest of the update's passes are
    // skipped).
    bool EventPass(float limit, bool forward, Animation* owner);
    // Where the coming pass starts: the wrapped time a stands at play time t,
    // and the wrapped time moves with (s = 1) or against (s = -1) it.
    void SetPassAnchor(float a, double t, int s)
    {
        m_PassAnchorWrapped = a;
        m_PassAnchorTime = t;
        m_PassAnchorSign = s;
    }
    // A callback turned the play round on the event: the state goes back to
    // the moment the event was passed; true when it did.
    bool TurnOnEvent(const AnimationEvent& event, int32_t firedIndex, bool forward, float wrappedBefore);
    void ResyncCursor(bool forward);
    void FireEventPasses(float n, float w, double timeBefore, float advance, Animation* owner);

    ScriptingGCHandle m_ScriptingHandle;
    AnimationClipUserLink m_ClipLink;
    CurveArray* m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    float m_FadeSpeed = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventCursor = -1;
    uint32_t m_DirtyBits = 0;
    int32_t m_WrapMode = 0;
    int32_t m_BlendMode = 0;
    float m_StopWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_Range{0.0f, 1.0f};
    // The running update's play direction and event pass anchor.
    float m_UpdateAdvance = 0.0f;
    float m_PassAnchorWrapped = 0.0f;
    double m_PassAnchorTime = 0.0;
    int m_PassAnchorSign = 1;
    bool m_TurnedOnEvent = false;
    AnimationClip* m_Clip = nullptr;
    core::string m_Name;
    core::string m_ParentName;
    std::map<int32_t, bool> m_MixingTransforms;
};

// Installs the clip hook through which clips tell their legacy states about
// changes and destruction.
void InstallLegacyAnimationClipHook();
void RemoveLegacyAnimationClipHook();
