// GameObject: an ordered list of components, layer, tag, active flag and
// name; activation through the Transform hierarchy in a fixed order; the two
// global lists of active objects; native messages to its components.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ComponentPair
{
    uint32_t typeIndex;  // cached class index; kRuntimeTypeIndexUnset for a missing component
    Zeruz::Component* component;
    static const char* GetTypeString() { return "ComponentPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The Transform unit's side of the hierarchy, installed when it registers:
// the Transform-kind class, a transform's parent GameObject and its
// children's GameObjects in child order.
// Whether an object outside a loaded batch may be followed: it is a live
// object (null filter: every pointer may).
typedef bool (*LoadedObjectFilter)(const void* context, const Object* object);

struct TransformHierarchyInterface
{
    const RuntimeTypeRecord* transformType = nullptr;
    GameObject* (*getParentGameObject)(Zeruz::Component* transform) = nullptr;
    void (*getChildGameObjects)(Zeruz::Component* transform, std::vector<GameObject*>& out) = nullptr;
    // The transform's child transform at the index, null past the last: lets
    // a walk step from transform to transform without collecting objects or
    // searching each object's components for its transform.  Optional.
    Zeruz::Component* (*getChildTransform)(Zeruz::Component* transform, size_t index) = nullptr;
    // For loading: a transform without a parent, and the rebuild of the
    // hierarchy storage of its whole tree.
    bool (*isRootTransform)(Zeruz::Component* transform) = nullptr;
    void (*rebuildHierarchy)(Zeruz::Component* transform) = nullptr;
    // For loading: makes the parent and child links of the transforms read
    // in one batch agree and end in roots, before any hierarchy is built.
    void (*repairLoadedLinks)(Zeruz::Component* const* transforms, size_t count, LoadedObjectFilter isLive, const void* context) = nullptr;
};
void SetTransformHierarchyInterface(const TransformHierarchyInterface* hierarchy);
const TransformHierarchyInterface* GetTransformHierarchyInterface();

// Collects the components an activation walk awakes; they receive
// AwakeFromLoad (mode 8) in collection order once the walk is done, skipping
// any that were destroyed meanwhile.
class ActivationAwakeQueue
{
public:
    void Add(Object* object);
    void AwakeAll(int awakeMode);

private:
    std::vector<int32_t> m_IDs;
};

struct ActiveListNode
{
    ActiveListNode* previous = nullptr;
    ActiveListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
};

enum AwakeFromLoadMode : int
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadThreaded = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

enum GameObjectActivationState : uint32_t
{
    kActivatingWalk = 1,
    kActivatingComponents = 2,
    kDeactivatingWalk = 4,
    kDeactivatingComponents = 8,
    kBeingDestroyed = 0x10,
    kActivationBusyMask = 0x0F,
};

class GameObject : public EditorExtension
{
    ZERUZ_OBJECT_TYPE(GameObject)
    ZERUZ_DECLARE_TRANSFER(GameObject)
public:
    explicit GameObject(MemLabelId label);
    ~GameObject() override;

    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    // Final, so a component's name (its object's) is read without a
    // second virtual call.
    const char* GetName() const final { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    // Component list.
    size_t GetComponentCount() const { return m_Components.size(); }
    Zeruz::Component* ComponentAt(size_t index) const { return m_Components[index].component; }
    uint32_t ComponentTypeIndexAt(size_t index) const { return m_Components[index].typeIndex; }
    const dynamic_array<ComponentPair>& GetComponentList() const { return m_Components; }
    Zeruz::Component* QueryComponentByType(const RuntimeTypeRecord* type) const;
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(QueryComponentByType(TypeOf<T>())); }
    Zeruz::Component* FindComponentByExactType(uint32_t runtimeTypeIndex) const;
    int FindComponentIndex(const Zeruz::Component* component) const;
    void AppendComponent(Zeruz::Component* component);
    void InsertComponentAtFront(Zeruz::Component* component);
    void AppendComponentNoAwake(Zeruz::Component* component);
    void AttachComponent(Zeruz::Component* component);
    void DropComponentEntry(size_t index);

    // Activation.
    bool IsActive() const;
    // Forgets the cached hierarchy activity (loaded objects recompute it).
    void ResetActiveCache() { m_ActiveCache = 255; }
    bool IsSelfActive() const { return m_IsActive != 0; }
    void SetActive(bool active);
    void MakeActive();
    void MakeInactive(int operation);
    void RefreshActivation(int operation);
    void RefreshActivationAfterReparent();
    uint32_t GetActivationState() const { return m_ActivationState; }
    // The stored own flag as loading or cloning sets it, without a walk.
    void SetSelfActiveFromData(bool active) { m_IsActive = active ? 1 : 0; }

    // Layer, tag, messages.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    // Stores the tag and moves the object to the matching active list.
    void SetTag(uint16_t tag);
    uint32_t GetMessageMask() const { return m_MessageMask; }
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    bool AnyComponentHandles(const MessageIdentifier& message) const;

    void MarkBeingDestroyed();
    void CopyStateForClone(const GameObject& source);
    bool IsStaticBatchingCandidate() const { return false; }

    ActiveListNode& GetActiveListNode() { return m_ActiveNode; }

private:
    friend void RepairLoadedObjectLinks(const std::vector<Object*>& objects, bool outsideMustBeLive);
    bool ComputeActive() const;
    void ActivationStep(int operation, ActivationAwakeQueue& queue);
    void UpdateMessageMask();
    void RelinkActiveNode();
    void UnlinkActiveNode();
    Zeruz::Component* GetTransformComponent() const;

    dynamic_array<ComponentPair> m_Components;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    mutable uint8_t m_ActiveCache = 255;
    uint32_t m_ActivationState = 0;
    uint32_t m_MessageMask = 0;
    core::string m_Name;
    ActiveListNode m_ActiveNode;
};

// Objects just read from files, before anything registers, links or awakes
// them: every game object keeps only the components that are its own (one
// entry each), every component names a game object that lists it (or none),
// and the transforms' parent and child links agree and form no cycle.  Each
// repair is logged as an error with the object as context.  With
// outsideMustBeLive, a pointer to an object outside the batch is followed
// only when that object is registered (a scene's batch, once everything
// else has been integrated); otherwise it is dropped as an object that
// could not be loaded.
void RepairLoadedObjectLinks(const std::vector<Object*>& objects, bool outsideMustBeLive = false);

// The active objects in the order they became active: objects with a tag
// and objects without one.  Created by the GameObject class's init callback.
void CreateActiveGameObjectLists();
void DestroyActiveGameObjectLists();
void GetActiveGameObjects(bool tagged, std::vector<GameObject*>& out);

// Sends the message to every GameObject that is active in the hierarchy,
// skipping those destroyed by an earlier receiver.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);
