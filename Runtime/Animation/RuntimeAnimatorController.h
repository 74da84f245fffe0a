// The base of every animator controller: the objects that use it (animators
// and override controllers, told through engine messages), its links into
// the user lists of the clips it plays (so their changes reach it) and the
// callbacks of the code that holds its constant, and the operations through
// which the animator and its playables read any controller.
#pragma once
#include <cstdint>

#include "Runtime/Animation/Motion.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimationClip;
class MessageIdentifier;
namespace kinema
{
struct ControllerConstant;
}
// Built from a controller's clips by the animation-set code.
struct AnimationSet;

// A state machine behaviour asset, by reference.
struct StateMachineBehaviourRef
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<MonoBehaviour>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;
    static const char* GetTypeString() { return "StateKey"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateID, "m_StateID");
        transfer.Transfer(m_LayerIndex, "m_LayerIndex");
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
    static const char* GetTypeString() { return "StateRange"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StartIndex, "m_StartIndex");
        transfer.Transfer(m_Count, "m_Count");
    }
};

// One entry of the behaviour map: the state and its run of indices.
struct StateBehaviourRange
{
    StateKey first;
    StateRange second;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Which behaviours belong to which state: a run of the index array per
// state and layer, kept in stored order.
struct StateMachineBehaviourVectorDescription
{
    dynamic_array<StateBehaviourRange> m_StateMachineBehaviourRanges{kMemDynamicArray};
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A clip replaced by another in an override controller.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;
    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class RuntimeAnimatorController : public NamedObject
{
    ZERUZ_OBJECT_TYPE(RuntimeAnimatorController)
public:
    explicit RuntimeAnimatorController(MemLabelId label);
    ~RuntimeAnimatorController() override;

    // Tells the users the controller changed, unlinks both lists and tells
    // the callbacks the controller is deleted.
    void CleanupBeforeDestroy() override;

    virtual const kinema::ControllerConstant* GetControllerConstant(bool forEvaluation = false) const = 0;
    virtual AnimationSet* GetAnimationSet() const = 0;
    virtual const dynamic_array<PPtr<AnimationClip>>& GetAnimationClips() const = 0;
    virtual core::string StringFromID(uint32_t id) const = 0;
    virtual const dynamic_array<StateMachineBehaviourRef>& GetStateMachineBehaviours() const = 0;
    virtual const StateMachineBehaviourVectorDescription& GetBehaviourDescription() const = 0;
    virtual bool GetMultiThreadedStateMachine() const = 0;
    virtual const dynamic_array<AnimationClipOverride>* GetOverrideClipPairs() const = 0;
    // Empties the clip links, then links to the user list of every clip of
    // GetClipsToLink whose reference resolves.
    virtual void RelinkClipUsers();
    virtual dynamic_array<PPtr<AnimationClip>> GetClipsToLink() const = 0;

    void NotifyUsers(const MessageIdentifier& message);
    DependentLinkList& GetUserList() { return m_Users; }
    DependentLinkList& GetClipUserList() { return m_ClipUsers; }
    // Event 0: the constant changed; kChangeCallbackOwnerDeleted: deleted.
    ChangeCallbackList& GetDependencyCallbacks() { return m_DependencyCallbacks; }
    void FireDependencyCallbacks(int event) { m_DependencyCallbacks.Notify(event); }

private:
    DependentLinkList m_Users;
    DependentLinkList m_ClipUsers;
    ChangeCallbackList m_DependencyCallbacks;
};

void RegisterRuntimeAnimatorControllerClass();
