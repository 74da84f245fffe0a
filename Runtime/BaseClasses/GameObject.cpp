/*
 * Keeps a game object's component list, back pointers, message mask and activation state
 * consistent while components come and go. SetActive leads through RefreshActivation to
 * ActivationStep, which walks the children before the object's own components and queues the awake
 * calls until the walk is over. SendMessageAny delivers to components in list order and copes with
 * receivers that destroy themselves or the object. After loading, Transfer tidies the list and
 * RepairLoadedObjectLinks makes lists and back pointers agree across a batch. Parents and children
 * are reached through the installed hierarchy interface, and the active lists exist only between
 * their create and destroy calls.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include <atomic>
#include <cstring>
#include <unordered_set>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Strings/Format.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Utilities/InstanceIDMap.h"

RuntimeTypeRecord GameObject::s_TypeRecord;

namespace
{
std::atomic<const TransformHierarchyInterface*> s_Hierarchy{nullptr};

struct ActiveGameObjectLists
{
    ActiveListNode tagged;
    ActiveListNode untagged;
};
ActiveGameObjectLists* s_ActiveLists = nullptr;

void InitEmptyList(ActiveListNode& head)
{
    // An empty list is a head that points at itself, so linking and unlinking never meet a null
    // neighbour.
    head.previous = &head;
    head.next = &head;
}

void UnlinkAll(ActiveListNode& head)
{
    ActiveListNode* node = head.next;
    while (node != &head)
    {
        // The nodes are members of game objects that may outlive the lists. Clearing their links
        // keeps a later UnlinkActiveNode from writing into the deleted heads; next is read first
        // because the following line wipes it.
        ActiveListNode* next = node->next;
        node->previous = node->next = nullptr;
        node = next;
    }
    InitEmptyList(head);
}

void ErrorWithContext(const char* message, const Object* context)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, context != nullptr ? context->GetInstanceID() : 0);
}

// The expected pointer is compared but not dereferenced, so it may point at an object that is
// already gone. Comparing it also rejects an ID that now maps to a different object.
bool IsLiveObject(int32_t id, const Object* expected)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr || id == 0)
        return false;
    InstanceIDToObjectMap::iterator it = map->find(id);
    return it != map->end() && it->value() == expected;
}
}

void SetTransformHierarchyInterface(const TransformHierarchyInterface* hierarchy)
{
    s_Hierarchy.store(hierarchy, std::memory_order_release);
}

const TransformHierarchyInterface* GetTransformHierarchyInterface()
{
    return s_Hierarchy.load(std::memory_order_acquire);
}

void CreateActiveGameObjectLists()
{
    if (s_ActiveLists != nullptr)
        return;
    s_ActiveLists = ZERUZ_NEW(ActiveGameObjectLists, kMemBaseObject);
    InitEmptyList(s_ActiveLists->tagged);
    InitEmptyList(s_ActiveLists->untagged);
}

void DestroyActiveGameObjectLists()
{
    if (s_ActiveLists == nullptr)
        return;
    UnlinkAll(s_ActiveLists->tagged);
    UnlinkAll(s_ActiveLists->untagged);
    ZERUZ_DELETE(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
}

void GetActiveGameObjects(bool tagged, std::vector<GameObject*>& out)
{
    if (s_ActiveLists == nullptr)
        return;
    ActiveListNode& head = tagged ? s_ActiveLists->tagged : s_ActiveLists->untagged;
    for (ActiveListNode* node = head.next; node != &head; node = node->next)
        out.push_back(node->owner);
}

// ---------------------------------------------------------------------------

void ActivationAwakeQueue::Add(Object* object)
{
    // An ID instead of the pointer, because an awake call may destroy a component queued behind
    // it.
    m_IDs.push_back(object->GetInstanceID());
}

void ActivationAwakeQueue::AwakeAll(int awakeMode)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    for (int32_t id : m_IDs)
    {
        if (map == nullptr)
            break;
        // Looked up afresh for each ID, since the calls before it may have changed the map; a
        // component that is gone is skipped. Nothing may be added to this queue while the loop
        // runs, as growth would invalidate the iteration.
        InstanceIDToObjectMap::iterator it = map->find(id);
        if (it != map->end() && it->value() != nullptr)
            it->value()->AwakeFromLoad(awakeMode);
    }
    m_IDs.clear();
}

// ---------------------------------------------------------------------------

GameObject::GameObject(MemLabelId label)
    : EditorExtension(label)
    , m_Components(label)
    , m_Name(label)
{
    m_ActiveNode.owner = this;
}

GameObject::~GameObject()
{
    // A destroyed object must not stay in an active list.
    UnlinkActiveNode();
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    m_Name.assign(name, std::strlen(name));
}

void GameObject::SetHideFlags(uint32_t flags)
{
    SetHideFlagsBits(flags);
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->SetHideFlags(flags);
}

Zeruz::Component* GameObject::QueryComponentByType(const RuntimeTypeRecord* type) const
{
    // Relies on a type and its descendants having consecutive indices. For index 10 with a
    // descendantCount of 3, indices 10 to 12 pass, while 9 wraps to a huge unsigned difference and
    // fails. The first match in list order is returned.
    for (const ComponentPair& pair : m_Components)
        if (pair.typeIndex - type->runtimeTypeIndex < type->descendantCount)
            return pair.component;
    return nullptr;
}

Zeruz::Component* GameObject::FindComponentByExactType(uint32_t runtimeTypeIndex) const
{
    for (const ComponentPair& pair : m_Components)
        if (pair.typeIndex == runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

int GameObject::FindComponentIndex(const Zeruz::Component* component) const
{
    for (size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].component == component)
            return static_cast<int>(i);
    return -1;
}

void GameObject::AppendComponent(Zeruz::Component* component)
{
    m_Components.push_back({component->GetType()->runtimeTypeIndex, component});
    AttachComponent(component);
}

void GameObject::InsertComponentAtFront(Zeruz::Component* component)
{
    // Grows by one first, then moves the old entries up: a list of three becomes four, and the
    // three move from 0 to 1. The ranges overlap, hence memmove, which also requires that a pair
    // can be moved as raw bytes.
    m_Components.push_back();
    std::memmove(static_cast<void*>(m_Components.data() + 1), static_cast<const void*>(m_Components.data()), (m_Components.size() - 1) * sizeof(ComponentPair));
    m_Components[0] = {component->GetType()->runtimeTypeIndex, component};
    AttachComponent(component);
}

void GameObject::AppendComponentNoAwake(Zeruz::Component* component)
{
    // Leaves hide flags, message mask and awake alone; the mask stays stale until
    // UpdateMessageMask next runs, as it does in the object's AwakeFromLoad.
    m_Components.push_back({component->GetType()->runtimeTypeIndex, component});
    component->SetGameObjectInternal(this);
}

void GameObject::AttachComponent(Zeruz::Component* component)
{
    // The order matters: when the component awakes it already has its owner and hide flags, and
    // the object's mask already counts its messages.
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateMessageMask();
    component->AwakeFromLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

void GameObject::DropComponentEntry(size_t index)
{
    if (index >= m_Components.size())
        return;
    // Kept aside because the erase destroys the entry. The component itself is not deleted here,
    // and being out of the list it does not receive the removal message sent about it.
    Zeruz::Component* removed = m_Components[index].component;
    m_Components.erase(m_Components.begin() + index);
    removed->SetGameObjectInternal(nullptr);
    MessageData data;
    data.SetData<Zeruz::Component*>(removed, TypeOf<Zeruz::Component>());
    SendMessageAny(kOnDidRemoveComponent, data);
    UpdateMessageMask();
}

Zeruz::Component* GameObject::GetTransformComponent() const
{
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    if (hierarchy == nullptr || hierarchy->transformType == nullptr)
        return nullptr;
    return QueryComponentByType(hierarchy->transformType);
}

bool GameObject::IsActive() const
{
    // 255 means not computed yet; 0 and 1 are cached answers.
    if (m_ActiveCache != 255)
        return m_ActiveCache != 0;
    return ComputeActive();
}

bool GameObject::ComputeActive() const
{
    const bool own = m_IsActive != 0 && !IsPersistent();
    // Cached before any parent is asked and replaced below if one has a say. An object with its
    // own flag at 1 under an inactive parent ends with 0; one that is off by itself stays at 0
    // without asking.
    m_ActiveCache = own ? 1 : 0;
    Zeruz::Component* transform = GetTransformComponent();
    if (transform == nullptr)
        return own;
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    GameObject* parent = hierarchy->getParentGameObject != nullptr ? hierarchy->getParentGameObject(transform) : nullptr;
    if (parent == nullptr || !own)
        return own;
    const bool active = parent->IsActive();
    m_ActiveCache = active ? 1 : 0;
    return active;
}

void GameObject::SetActive(bool active)
{
    if (active)
        MakeActive();
    else
        MakeInactive(0);
}

void GameObject::MakeActive()
{
    if (IsActive())
        return;
    if ((m_ActivationState & kBeingDestroyed) != 0)
    {
        ErrorWithContext("GameObjects can not be made active when they are being destroyed.", this);
        return;
    }
    // Under an inactive parent this still records the wish: the flag becomes 1, the refresh finds
    // the object inactive, and it turns active once the parent does.
    m_IsActive = 1;
    RefreshActivation(0);
}

void GameObject::MakeInactive(int operation)
{
    // An object that a parent already holds inactive needs no walk, so clearing the flag is
    // enough; it then stays off when the parent comes back.
    if (IsActive())
    {
        m_IsActive = 0;
        RefreshActivation(operation);
    }
    else
        m_IsActive = 0;
}

void GameObject::RefreshActivation(int operation)
{
    // The queue is local, so an activation started from within an awake call has its own. Awakes
    // run after the walk, when the busy marks are cleared and the whole subtree has its new state.
    ActivationAwakeQueue queue;
    ActivationStep(operation, queue);
    queue.AwakeAll(kActivateAwakeFromLoad);
}

void GameObject::RefreshActivationAfterReparent()
{
    // With no cached answer nothing was derived from the old parent, and the first IsActive call
    // will ask the new one.
    if (m_ActiveCache != 255)
        RefreshActivation(0);
}

void GameObject::ActivationStep(int operation, ActivationAwakeQueue& queue)
{
    // Catches a nested walk, for example one started from a component's Deactivate; it is refused
    // instead of mixing two walks over the same object.
    if ((m_ActivationState & kActivationBusyMask) != 0)
    {
        ErrorWithContext("GameObject is already being activated or deactivated.", this);
        return;
    }
    bool active;
    bool changed;
    if (m_ActiveCache == 255)
    {
        active = IsActive();
        changed = true;
    }
    else
    {
        const uint8_t old = m_ActiveCache;
        // Without dropping the cache IsActive would return the old answer. Going from 1 to 0 is a
        // change; 0 to 0 is not, though the children are still walked.
        m_ActiveCache = 255;
        active = IsActive();
        changed = (old != 0) != active;
    }
    // The walk's steps keep the being-destroyed mark: losing it would let a
    // later call activate an object that is on its way out.
    const uint32_t keep = m_ActivationState & kBeingDestroyed;
    m_ActivationState = keep | (active ? kActivatingWalk : kDeactivatingWalk);

    // The cache above is settled first because each child's IsActive reads its parent's. Children
    // are copied into a local vector, and they finish before this object's own components are
    // handled.
    if (Zeruz::Component* transform = GetTransformComponent())
    {
        const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
        std::vector<GameObject*> children;
        if (hierarchy->getChildGameObjects != nullptr)
            hierarchy->getChildGameObjects(transform, children);
        for (GameObject* child : children)
            if (child != nullptr)
                child->ActivationStep(operation, queue);
    }

    if (changed)
    {
        m_ActivationState = keep | (active ? kActivatingComponents : kDeactivatingComponents);
        // Indexed with the size read again each turn, so a Deactivate that alters the list does
        // not leave a dangling iterator.
        for (size_t i = 0; i < m_Components.size(); ++i)
        {
            Zeruz::Component* component = m_Components[i].component;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
                component->Deactivate(operation);
        }
    }
    // Runs even when nothing changed; an object that stays active moves to the end of its list.
    if (active)
        RelinkActiveNode();
    else
        UnlinkActiveNode();
    m_ActivationState = keep;
}

void GameObject::AwakeFromLoad(int awakeMode)
{
    EditorExtension::AwakeFromLoad(awakeMode);
    // Drops an answer computed before the load finished, so the relink below asks the flag and the
    // parent again.
    if (awakeMode == kDidLoadThreaded)
        m_ActiveCache = 255;
    UpdateMessageMask();
    RelinkActiveNode();
}

void GameObject::UnlinkActiveNode()
{
    if (!m_ActiveNode.IsLinked())
        return;
    m_ActiveNode.previous->next = m_ActiveNode.next;
    m_ActiveNode.next->previous = m_ActiveNode.previous;
    m_ActiveNode.previous = m_ActiveNode.next = nullptr;
}

void GameObject::RelinkActiveNode()
{
    UnlinkActiveNode();
    if (s_ActiveLists == nullptr || !IsActive())
        return;
    // A tag of 0 means untagged. The node goes in between the last entry and the head, which keeps
    // the list in linking order.
    ActiveListNode& head = m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged;
    m_ActiveNode.previous = head.previous;
    m_ActiveNode.next = &head;
    head.previous->next = &m_ActiveNode;
    head.previous = &m_ActiveNode;
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    if (m_ActiveNode.IsLinked())
        RelinkActiveNode();
}

void GameObject::UpdateMessageMask()
{
    const uint32_t old = m_MessageMask;
    // Zeroed before the early return, so an object being destroyed advertises no messages; its
    // components are not notified of that.
    m_MessageMask = 0;
    if ((m_ActivationState & kBeingDestroyed) != 0)
        return;
    uint32_t mask = 0;
    for (const ComponentPair& pair : m_Components)
        mask |= pair.component->GetMessageMask();
    m_MessageMask = mask;
    if (mask != old)
        for (size_t i = 0; i < m_Components.size(); ++i)
            m_Components[i].component->MessageMaskChanged(mask);
}

void GameObject::SetLayer(uint32_t layer)
{
    // Valid values are 0 to 31; 32 is refused and the old layer kept. Setting the current layer
    // again still sends the message.
    if (layer >= 32)
    {
        ErrorString("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    // Warns but does not stop; the message is still delivered.
    if ((GetObjectCallbackGuardFlags() & kGuardNoSendMessage) != 0)
        WarningString("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate");
    // Read before any receiver runs, because the members of a destroyed object cannot be read
    // afterwards.
    const ScriptingObjectPtr wrapper = GetCachedScriptingObject();
    const int32_t id = GetInstanceID();
    const MessageHandler& handler = MessageHandler::Get();
    for (size_t i = 0; i < m_Components.size();)
    {
        const uint32_t typeIndex = m_Components[i].typeIndex;
        Zeruz::Component* receiver = m_Components[i].component;
        if (!handler.HasMessageCallback(typeIndex, message))
        {
            ++i;
            continue;
        }
        handler.HandleMessage(typeIndex, receiver, message.messageIndex, data);
        // A wrapper whose cached pointer has become null signals that the native object is gone,
        // so no member may be touched after it.
        if (wrapper != nullptr && GetCachedPtrFromScriptingWrapper(wrapper) == nullptr)
            return;
        // A receiver may have destroyed this object; without a wrapper the
        // id map is the only safe witness.
        if (id != 0 && !IsLiveObject(id, this))
            return;
        // A receiver that destroyed its own component left the list: the
        // next component now sits at this index.
        if (i < m_Components.size() && m_Components[i].component == receiver)
            ++i;
    }
}

bool GameObject::AnyComponentHandles(const MessageIdentifier& message) const
{
    const MessageHandler& handler = MessageHandler::Get();
    for (const ComponentPair& pair : m_Components)
        if (handler.HasMessageCallback(pair.typeIndex, message) && handler.CanHandleMessage(pair.component, pair.typeIndex, message))
            return true;
    return false;
}

void GameObject::MarkBeingDestroyed()
{
    // Overwrites the whole state, busy marks included. From here MakeActive refuses to activate an
    // inactive object and UpdateMessageMask yields 0.
    m_ActivationState = kBeingDestroyed;
    for (size_t i = 0; i < m_Components.size(); ++i)
        m_Components[i].component->PrepareForDestroy();
}

void GameObject::CopyStateForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name.assign(source.m_Name.c_str(), source.m_Name.size());
    // The source's answer depends on its own parent, so the clone has to compute its own.
    // Components are not copied here.
    m_ActiveCache = 255;
}

namespace
{
bool OfType(const Object* object, const RuntimeTypeRecord* base)
{
    const RuntimeTypeRecord* type = object->GetType();
    return base != nullptr && type != nullptr && type->runtimeTypeIndex != kRuntimeTypeIndexUnset && type->IsDerivedFrom(base);
}

struct LiveSet
{
    const std::unordered_set<const Object*>* batch;
    const std::unordered_set<const Object*>* live;  // null: everything counts as live
    // A lookup by address that never reads the object, which lets it be asked about a pointer that
    // may dangle.
    bool Followable(const Object* object) const { return live == nullptr || batch->count(object) != 0 || live->count(object) != 0; }
};

bool FollowableFilter(const void* context, const Object* object)
{
    return static_cast<const LiveSet*>(context)->Followable(object);
}

// One game object's list: its own components only, each once.
void RepairLoadedComponentList(GameObject& owner, dynamic_array<ComponentPair>& components, const LiveSet& scope)
{
    // This pass comes first because the ones after it dereference the components.
    for (size_t i = 0; i < components.size();)
    {
        if (scope.Followable(components[i].component))
        {
            ++i;
            continue;
        }
        ErrorWithContext("Component could not be loaded when loading game object. Cleaning up!", &owner);
        components.erase(components.begin() + i);
    }
    // Keeps the first entry of each component: A, B, A, A becomes A, B. j stays put after an
    // erase, since the next entry has moved into its place.
    for (size_t i = 0; i < components.size(); ++i)
        for (size_t j = i + 1; j < components.size();)
        {
            if (components[j].component != components[i].component)
            {
                ++j;
                continue;
            }
            const core::string message = Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                owner.GetClassName(), owner.GetName(), components[i].component->GetClassName());
            ErrorWithContext(message.c_str(), &owner);
            components.erase(components.begin() + j);
        }
    for (size_t i = 0; i < components.size();)
    {
        Zeruz::Component* component = components[i].component;
        GameObject* claimed = component->GetGameObjectPtr();
        // A component of an object that is already live elsewhere may only
        // be kept when it already belongs here.
        const bool inBatch = scope.batch->count(component) != 0;
        // A component of the batch without an owner is adopted. One that names another object, or
        // is outside the batch and names none, is removed from this list while its own pointer is
        // left alone.
        if (claimed == nullptr && inBatch)
        {
            const core::string message = Format("Component (%s) has a broken GameObject reference. Fixing!", component->GetClassName());
            ErrorWithContext(message.c_str(), &owner);
            component->SetGameObjectInternal(&owner);
        }
        else if (claimed != &owner)
        {
            const core::string message = Format("Component (%s) added to multiple GameObjects! Removing it!", component->GetClassName());
            ErrorWithContext(message.c_str(), &owner);
            components.erase(components.begin() + i);
            continue;
        }
        components[i].typeIndex = component->GetType()->runtimeTypeIndex;
        ++i;
    }
    // One Transform-kind component places the object; a second one would
    // hold children that the object's hierarchy walks never see.
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    const RuntimeTypeRecord* transformType = hierarchy != nullptr ? hierarchy->transformType : nullptr;
    bool haveTransform = false;
    for (size_t i = 0; i < components.size();)
    {
        Zeruz::Component* component = components[i].component;
        if (!OfType(component, transformType))
        {
            ++i;
            continue;
        }
        // First in list order wins, which matches QueryComponentByType and so the Transform that
        // GetTransformComponent returns.
        if (!haveTransform)
        {
            haveTransform = true;
            ++i;
            continue;
        }
        ErrorWithContext("GameObject has multiple Transform components! Removing the later ones.", &owner);
        if (scope.batch->count(component) != 0)
            component->SetGameObjectInternal(nullptr);
        components.erase(components.begin() + i);
    }
}
}

void RepairLoadedObjectLinks(const std::vector<Object*>& objects, bool outsideMustBeLive)
{
    const RuntimeTypeRecord* gameObjectType = TypeOf<GameObject>();
    const RuntimeTypeRecord* componentType = TypeOf<Zeruz::Component>();
    std::unordered_set<const Object*> loaded(objects.begin(), objects.end());
    std::unordered_set<const Object*> live;
    if (outsideMustBeLive)
    {
        std::vector<Object*> registered;
        Object::FindObjectsOfType(TypeOf<Object>(), registered);
        live.insert(registered.begin(), registered.end());
    }
    const LiveSet scope{&loaded, outsideMustBeLive ? &live : nullptr};
    std::unordered_set<const Zeruz::Component*> listed;
    // All lists are repaired before any back pointer is judged, because listed must be complete
    // for the next loop.
    for (Object* object : objects)
        if (object != nullptr && OfType(object, gameObjectType))
        {
            GameObject& owner = *static_cast<GameObject*>(object);
            RepairLoadedComponentList(owner, owner.m_Components, scope);
            for (const ComponentPair& pair : owner.m_Components)
                listed.insert(pair.component);
        }
    // A component that names a game object which does not list it would
    // reach that object (or its freed memory) when it is destroyed.
    std::vector<Zeruz::Component*> transforms;
    const TransformHierarchyInterface* hierarchy = GetTransformHierarchyInterface();
    for (Object* object : objects)
    {
        if (object == nullptr || !OfType(object, componentType))
            continue;
        Zeruz::Component* component = static_cast<Zeruz::Component*>(object);
        GameObject* claimed = component->GetGameObjectPtr();
        // Followable is tested before FindComponentIndex, which would read the claimed object's
        // memory. A component listed by a live object outside the batch passes and keeps its
        // owner.
        if (claimed != nullptr && listed.count(component) == 0 && (!scope.Followable(claimed) || claimed->FindComponentIndex(component) == -1))
        {
            const core::string message = Format("Component (%s) is not listed by its GameObject. Detaching it!", component->GetClassName());
            ErrorWithContext(message.c_str(), component);
            component->SetGameObjectInternal(nullptr);
        }
        if (hierarchy != nullptr && OfType(object, hierarchy->transformType))
            transforms.push_back(component);
    }
    if (hierarchy != nullptr && hierarchy->repairLoadedLinks != nullptr && !transforms.empty())
        hierarchy->repairLoadedLinks(transforms.data(), transforms.size(), outsideMustBeLive ? &FollowableFilter : nullptr, &scope);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr || GetRuntimeTypeRegistry() == nullptr)
        return;
    std::vector<int32_t> ids;
    // IDs are gathered up front because receivers may create or destroy objects. Those created
    // during the loop do not get the message, and destroyed ones are skipped by the lookup.
    Object::FindInstanceIDsOfType(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        InstanceIDToObjectMap::iterator it = map->find(id);
        if (it == map->end() || it->value() == nullptr)
            continue;
        GameObject* gameObject = static_cast<GameObject*>(it->value());
        if (gameObject->IsActive())
            gameObject->SendMessageAny(message, data);
    }
}

// ---------------------------------------------------------------------------
// Transfers

template<class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    // Only the pointer is transferred. The class index is derived from it, so a read must be
    // followed by a refresh such as TidyComponentList.
    transfer.Transfer(component, "component");
}

namespace
{
// The list after a transfer of "m_Component": unresolved entries are
// dropped (one warning per transfer) and the cached class indices refreshed.
void TidyComponentList(dynamic_array<ComponentPair>& components)
{
    bool warned = false;
    for (size_t i = 0; i < components.size();)
    {
        ComponentPair& entry = components[i];
        if (entry.component == nullptr)
        {
            if (!warned)
                WarningString("GameObject contains a component type that is not recognized");
            warned = true;
            components.erase(components.begin() + i);
            continue;
        }
        entry.typeIndex = entry.component->GetType()->runtimeTypeIndex;
        ++i;
    }
}
} // namespace

template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    transfer.SetVersion(6);
    // A clone transfer leaves the component list out, since sharing the pointers would put a
    // component in two lists; the plain fields below still go across.
    if (!transfer.IsCloning())
    {
        constexpr uint32_t kComponentListFlags = 0x10000041;
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        {
            if (transfer.IsVersionSmallerOrEqual(4))
            {
                // Old lists paired each component with its class number.
                std::vector<std::pair<int32_t, Zeruz::Component*>> old;
                transfer.Transfer(old, "m_Component", kComponentListFlags);
                // When the data has no such property, the current list is kept and not emptied.
                if (transfer.DidReadLastProperty())
                {
                    m_Components.clear();
                    for (auto& entry : old)
                        if (entry.second != nullptr)
                            m_Components.push_back({entry.second->GetType()->runtimeTypeIndex, entry.second});
                }
            }
            else
            {
                transfer.Transfer(m_Components, "m_Component", kComponentListFlags);
                TidyComponentList(m_Components);
            }
        }
        else
        {
            transfer.Transfer(m_Components, "m_Component", kComponentListFlags);
            // Tidying is limited to transfers that can change the pointers; a plain write leaves
            // the list as it is.
            if (transfer.IsReading() || (transfer.IsRemapPPtrTransfer() && transfer.ResolvesPPtr()))
                TidyComponentList(m_Components);
        }
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.TransferWithTypeString(m_IsActive, "m_IsActive", "bool");
}
ZERUZ_IMPLEMENT_TRANSFER(GameObject)
