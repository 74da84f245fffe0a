// The legacy animation player: a behaviour that owns one AnimationState per
// legacy clip of its list, plays, cross-fades and queues them by name, and
// every update advances them and writes the blended curves onto the
// transforms and properties under its game object.  Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Renderer;
class Transform;
struct LegacyCurveID;

enum AnimationPlayMode : int32_t
{
    kStopSameLayer = 0,
    kPlayQueued = 1,
    kStopAll = 4,
};

enum AnimationCullingType : int32_t
{
    kCullingAlwaysAnimate = 0,
    kCullingBasedOnRenderers = 1,
};

// Bind types of the legacy blend beyond the generic cache's own.
enum LegacyBindType : uint32_t
{
    kLegacyBindPosition = 1,
    kLegacyBindRotation = 2,
    kLegacyBindScale = 3,
    kLegacyBindEuler = 4,
    kLegacyBindMaterialPPtr = 12,
    kLegacyBindSpritePPtr = 13,
    kLegacyBindMaterialFloat = 14,
    kLegacyBindMaterialComponent = 15,
    kLegacyBindMaterialScaleOffset = 16,
};

// The list link each component embeds; an empty list's head points at itself.
struct LegacyAnimationListNode
{
    LegacyAnimationListNode* previous = this;
    LegacyAnimationListNode* next = this;
    class Animation* owner = nullptr;
    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
    void InsertBefore(LegacyAnimationListNode& position)
    {
        Unlink();
        previous = position.previous;
        next = &position;
        position.previous->next = this;
        position.previous = this;
    }
};

// One bound curve per distinct curve of the component's clips.
struct LegacyBoundCurve
{
    BoundCurve bound;  // address, bind type, custom binding, target object
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;
    // Material curves: slot index, property and component.
    uint32_t materialSlot = 0;
    FastPropertyName materialProperty;
    int32_t materialComponent = 0;
};

// A distinct target of the bound curves, checked once per sample.
struct LegacyBoundTarget
{
    int32_t instanceID = 0;
    Object* object = nullptr;
    bool operator==(const LegacyBoundTarget& o) const { return instanceID == o.instanceID && object == o.object; }
};

struct LegacyQueuedState
{
    int32_t playMode = 0;
    float fadeLength = 0.0f;
    AnimationState* clone = nullptr;
};

class Animation : public Behaviour
{
    ZERUZ_OBJECT_TYPE(Animation)
    ZERUZ_DECLARE_TRANSFER(Animation)
public:
    enum DirtyFlags : uint32_t
    {
        kRebind = 1,
        kResort = 2,
    };
    static const int kMaxActiveStates = 32;

    explicit Animation(MemLabelId label);
    ~Animation() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    void Deactivate(int operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void EnsureStates();
    AnimationState* GetState(const core::string& name);
    AnimationState* GetState(const AnimationClip* clip);
    AnimationState* GetStateAtIndex(size_t i);
    size_t GetStateCount();
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }

    bool Play(int32_t mode = kStopSameLayer);
    void Play(AnimationState& state, int32_t mode);
    void CrossFade(const core::string& name, float fadeLength, int32_t mode);
    void CrossFade(AnimationState& state, int32_t mode, bool clearQueue, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState& state, bool playNow, int32_t mode, float fadeLength);
    void Stop();

    void UpdateAnimation(double globalTime);
    // Writes the current pose of the states now (rebinding when needed).
    void Sample();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    // A watched renderer's event: 0 became visible, 1 became invisible,
    // 2 is going away.
    void OnRendererEvent(Renderer& renderer, int event);

    // Serialized fields.
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = 0;

    const std::vector<AnimationState*>& GetStatesUnchecked() const { return m_States; }
    const std::vector<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<LegacyQueuedState>& GetQueue() const { return m_Queue; }
    const std::vector<Renderer*>& GetWatchedRenderers() const { return m_Renderers; }
    // Layers whose states are kept in step each update.
    std::vector<int32_t>& GetSyncLayers() { return m_SyncLayers; }
    LegacyAnimationListNode& GetListNode() { return m_ListNode; }
    static Animation* FromListNode(LegacyAnimationListNode* node);

private:
    bool IsStateOfThis(const AnimationState* state) const;
    void DestroyStates();
    void CollectRenderers();
    void ReleaseRenderers();
    void RecomputeVisibility();
    void SyncLayer(int32_t layer);
    bool ProcessQueue();
    float RemainingTime(int32_t layer, bool allLayers) const;
    void FreeBoundCurves()
    {
        m_BoundCurves.clear();
        m_BoundTargets.clear();
        m_ActiveCount = 0;
        m_Dirty |= kRebind;
    }

    // Binding and blending.
    void Rebind();
    void BindCurves(const std::vector<LegacyCurveID>& ids);
    bool BuildActiveList();
    void Blend();
    void BlendManyStates();
    void AdditivePass();
    void WriteBoundCurve(LegacyBoundCurve& bc, AnimationState* const* states, const float* weights, size_t stateCount, size_t index,
        Object*& lastAwakeTarget);
    void SortStates();

    std::vector<AnimationState*> m_States;
    std::vector<LegacyQueuedState> m_Queue;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveCount = 0;
    std::vector<LegacyBoundCurve> m_BoundCurves;
    std::vector<LegacyBoundTarget> m_BoundTargets;
    // The registry's unregister count when every bound target was last found
    // alive: while it stands, none can have gone.
    uint64_t m_BoundTargetsAliveAt = ~uint64_t(0);
    std::vector<Renderer*> m_Renderers;
    std::vector<Transform*> m_AnimatedTransforms;
    bool m_Visible = false;
    uint32_t m_Dirty = 0;
    LegacyAnimationListNode m_ListNode;
    std::vector<int32_t> m_SyncLayers;
};

// Registers the class; its start-up and shutdown run with the type
// registry's class callbacks.
void RegisterAnimationClass();
