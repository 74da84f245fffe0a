// Timed actions authored on animator states: each entry fires once at a
// point of the state (enter, a normalized time, seconds, frames at 60 a
// second, once a loop, exit) or continuously (every update, along a curve
// over the state's normalized time), and is told how late it fired so that
// what it starts can catch up.
#pragma once
#include <cstdint>

#include "game/actors/SoundPlaySettings.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationEvent.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct StateActionEntry : System::Object
{
    int32_t m_iActionType;
    int32_t m_iTrigger;
    int32_t m_iParameterHash;
    Ref<System::String> m_hName;
    bool m_bEnabled;
    bool m_bReserved;
    float m_fThreshold;
    float m_fValue;
    float m_fSecondValue;
    bool m_bFlag;
    Ref<System::String> m_hFollowPath;
    ZeruzEngine::Vector3 m_vVector;
    Ref<ZeruzEngine::Transform> m_hFollow;
    int32_t m_iId;
    int32_t m_iLayerIndex;
    Ref<ZeruzEngine::AnimationCurve> m_hCurve;
    Ref<SoundPlaySettings> m_hSoundSettings;
    int32_t m_iRepeatCount;
    bool m_bDone;
    bool m_bSkipWhenPast;
    bool m_bUseRigAnimator;
    int32_t m_iIndexArgument;
    Ref<List<int32_t>> m_hEffectors;

    void Ctor();
    // A duplicate: every scalar, and a curve and effector list of its own.
    void Ctor(Ref<StateActionEntry> other);
    ZERUZ_CLASS(StateActionEntry, System::Object, "Game.dll", "Game", "StateActionEntry");
};

struct AnimatorStateActions : ZeruzEngine::StateMachineBehaviour
{
    // When each entry fires.
    static constexpr int32_t kSoundAction = 29;
    enum Trigger : int32_t
    {
        kOnEnter = 0,
        kEveryUpdate = 1,
        kOnExit = 2,
        kCurve = 3,
        kAtNormalizedTime = 4,
        kAtSeconds = 5,
        kEveryLoop = 6,
        kAtFrames = 7,
    };

    Ref<List<Ref<StateActionEntry>>> m_hEntries;
    bool m_bInitialised;
    int32_t m_iLastUpdateFrame;

    void Ctor();
    void OnStateEnter(ZeruzEngine::Animator* animator, ZeruzEngine::AnimatorStateInfo info, int32_t layer) override;
    void OnStateUpdate(ZeruzEngine::Animator* animator, ZeruzEngine::AnimatorStateInfo info, int32_t layer) override;
    void OnStateExit(ZeruzEngine::Animator* animator, ZeruzEngine::AnimatorStateInfo info, int32_t layer) override;
    virtual void Init(Ref<ZeruzEngine::Animator> animator);
    void InitEntries(Ref<ZeruzEngine::Animator> animator);
    // Performs one entry's action; a disabled entry does nothing.
    virtual void Fire(Ref<ZeruzEngine::Animator> animator, int32_t index, float late);
    // Action 29: the entry's sound on the object factory's channels, late
    // seconds into its clip.
    void PlayEntrySound(StateActionEntry* entry, float late);
    bool IsEntryOn(int32_t index);
    ZERUZ_CLASS(AnimatorStateActions, ZeruzEngine::StateMachineBehaviour, "Game.dll", "Game", "AnimatorStateActions");
};

// The state an animator last entered on one layer, and whose behaviour.
struct AnimatorLayerState : System::Object
{
    int32_t m_iLayer;
    ZeruzEngine::AnimatorStateInfo m_Info;
    ZERUZ_CLASS(AnimatorLayerState, System::Object, "Game.dll", "Game", "AnimatorLayerState");
};

struct AnimatorStateRecord : System::Object
{
    Ref<ZeruzEngine::Animator> m_hAnimator;
    Ref<AnimatorStateActions> m_hBehaviour;
    Ref<List<Ref<AnimatorLayerState>>> m_hLayers;
    void Ctor();
    ZERUZ_CLASS(AnimatorStateRecord, System::Object, "Game.dll", "Game", "AnimatorStateRecord");
};

// Game code jumps animators through this instead of the animator itself:
// a jump while a transition of the layer runs that does not come from any
// state would skip the exit of the state it leaves, so that exit is
// delivered first.
struct AnimatorStateTracker : System::Object
{
    static constexpr int32_t kReadyRecords = 256;

    Ref<List<Ref<AnimatorStateRecord>>> m_hRecords;
    Ref<List<Ref<AnimatorStateRecord>>> m_hPool;

    void Ctor();
    void Register(Ref<ZeruzEngine::Animator> animator, Ref<AnimatorStateActions> behaviour, ZeruzEngine::AnimatorStateInfo info, int32_t layer);
    void Play(Ref<ZeruzEngine::Animator> animator, int32_t stateHash, int32_t layer, float normalizedTime);
    void CrossFade(Ref<ZeruzEngine::Animator> animator, int32_t stateHash, int32_t layer, float duration, float offset);
    void Clear();
    Ref<AnimatorStateRecord> Find(ZeruzEngine::Animator* animator);
    void DeliverPendingExit(Ref<ZeruzEngine::Animator> animator, int32_t layer);
    ZERUZ_CLASS(AnimatorStateTracker, System::Object, "Game.dll", "Game", "AnimatorStateTracker");
};

// The actions that need only the animator and the game's services.
struct GenericStateActions : AnimatorStateActions
{
    void Init(Ref<ZeruzEngine::Animator> animator) override { InitEntries(animator); }
    ZERUZ_CLASS(GenericStateActions, AnimatorStateActions, "Game.dll", "Game", "GenericStateActions") {}
};
}  // namespace Game
