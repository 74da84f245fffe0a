/*
 * Clones an object, or the game object subtree it belongs to, in separate stages. Empty copies are
 * made first and recorded in the remap table as pairs of source ID and copy ID. The sources' data
 * is then streamed through memory blocks into the copies, and references among them are redirected
 * through the table. Last come the name, the pose and the awake calls. The table ties the stages
 * together: it is sorted once the copies exist, searched by binary search afterwards, and the same
 * table has to reach AwakeCopies.
 */
#include "Runtime/GameCode/CloneObject.h"

#include <algorithm>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BlockMemoryCacheWriter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/AwakeQueues.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
enum : uint32_t
{
    kCloneWriteFlags = 0x4000,
    kCloneReadFlags = 0x10004080,
    kCloneRemapFlags = 0x4080,
};
enum : int { kInstantiateAwakeMode = 4 };

// Answers the copy's ID for a copied source, else the ID unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const InstantiateRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        // The binary search relies on the table being sorted by source ID. With pairs (10, 71) and
        // (20, 72), ID 20 becomes 72, while 15 lands on the pair for 20, fails the equality test
        // and stays 15. References that lead out of the copied tree therefore still point at the
        // original objects.
        auto it = std::lower_bound(m_Table.begin(), m_Table.end(), instanceID, [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
        return it != m_Table.end() && it->first == instanceID ? it->second : instanceID;
    }

private:
    const InstantiateRemapTable& m_Table;
};

// A per-slot table on the stack while small, else in temporary memory.
template<class T>
class TempSlotTable
{
public:
    TempSlotTable(size_t count, T fill)
    {
        // The comparison is strict: with 8-byte pointers 249 entries (1992 bytes) stay inline,
        // while 250 (exactly 2000) go to temporary memory.
        m_Data = count * sizeof(T) < kStackBytes ? m_Inline : static_cast<T*>(NewWithLabel(count * sizeof(T), kMemTempAlloc, alignof(T), __FILE__, __LINE__));
        std::fill_n(m_Data, count, fill);
    }
    ~TempSlotTable()
    {
        // Comparing with the inline array tells which storage was chosen, so no separate flag is
        // kept.
        if (m_Data != m_Inline)
            FreeWithLabel(m_Data, kMemTempAlloc);
    }
    TempSlotTable(const TempSlotTable&) = delete;
    TempSlotTable& operator=(const TempSlotTable&) = delete;
    T& operator[](size_t i) { return m_Data[i]; }

private:
    static constexpr size_t kStackBytes = 2000;
    T m_Inline[kStackBytes / sizeof(T)];
    T* m_Data;
};

// The copy has the source's type but none of its data. The flag passed to Produce states that the
// caller already holds the registry lock, as CollectAndMakeCopies does.
Object* MakeEmptyCopy(Object& source)
{
    // Script-backed copies are not bound to their source's script here: the
    // managed-host attribute carries no accessor to the script reference.
    return Object::Produce(source.GetType(), source.GetType(), 0, kMemBaseObject, kCreateObjectLockHeld);
}

// Null for a null object, for one that is neither a game object nor a component, and for a
// component without a game object.
Transform* TransformOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<GameObject>())
        return static_cast<GameObject*>(object)->QueryComponent<Transform>();
    if (object->Is<Zeruz::Component>())
    {
        GameObject* go = static_cast<Zeruz::Component*>(object)->GetGameObjectPtr();
        return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    }
    return nullptr;
}

// Copies the slots first, then makes the objects, and then wires them up in further passes,
// because parents and children can only be translated once the slot of each copy is known. Returns
// the transform of the copied root; the IDs of the new game objects and components are appended to
// the table unsorted.
Transform* CopyTransformSubtree(Transform& sourceRoot, Transform* parent, InstantiateRemapTable& table)
{
    // A transform not awoken yet has no block: give the source tree one.
    if (sourceRoot.GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(sourceRoot.GetRoot());
    if (parent != nullptr && parent->GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(parent);
    sourceRoot.WaitForFence();
    // The count is taken before anything is copied; it sizes the destination block and is later
    // added to the counts above the new parent.
    const uint32_t n = sourceRoot.GetHierarchyUnchecked()->subtreeCount[sourceRoot.GetTransformAccessUnchecked().index];

    TransformHierarchy* dst;
    int32_t insertAfter = -1;
    if (parent != nullptr)
    {
        // Growing may move the source too when it shares the parent's block.
        EnsureCapacity(parent, n);
        parent->WaitForFence();
        dst = parent->GetHierarchyUnchecked();
        // The parent's last slot is looked up before the new run is linked, so that the run ends
        // up behind the children already there.
        insertAfter = GetLastSlotOfSubtree(parent);
    }
    else
        dst = CreateTransformHierarchy(n, kMemTransform);
    // The source block and slot are read only now, because growing the parent's block above could
    // have made earlier values stale.
    const TransformHierarchy* src = sourceRoot.GetHierarchyUnchecked();
    const int32_t srcRootSlot = static_cast<int32_t>(sourceRoot.GetTransformAccessUnchecked().index);
    int32_t first, last;
    CopySubtreeFiltered(src, srcRootSlot, dst, ~0ull, &first, &last);

    // Both tables are indexed by slot number, not by position in the run, hence the sizes by
    // capacity. One maps a copy's slot to its source transform, the other a source slot to the
    // copy's slot, with -1 for slots outside the subtree.
    TempSlotTable<Transform*> sourceOfSlot(dst->capacity, nullptr);
    TempSlotTable<int32_t> copySlotOfSource(src->capacity, -1);
    const RuntimeTypeRecord* transformKind = TypeOf<Transform>();
    for (int32_t d = first;; d = dst->next[d])
    {
        // The copied slot still holds the source's transform here; it is replaced with the copy's
        // own further down, after the source has been noted in the table.
        Transform* t = dst->transform[d];
        sourceOfSlot[static_cast<size_t>(d)] = t;
        copySlotOfSource[t->GetTransformAccessUnchecked().index] = d;
        GameObject& go = t->GetGameObject();
        GameObject* copy = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectLockHeld));
        table.emplace_back(go.GetInstanceID(), copy->GetInstanceID());
        copy->CopyStateForClone(go);
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
        {
            // The transform is among these components. Appending in the source's order gives the
            // copy the same component order.
            Zeruz::Component* c = go.ComponentAt(i);
            Zeruz::Component* cc = static_cast<Zeruz::Component*>(MakeEmptyCopy(*c));
            copy->AppendComponentNoAwake(cc);
            table.emplace_back(c->GetInstanceID(), cc->GetInstanceID());
        }
        dst->transform[d] = static_cast<Transform*>(copy->QueryComponentByType(transformKind));
        // The end is tested after the body, so a run of a single slot, where first equals last, is
        // still handled once.
        if (d == last)
            break;
    }
    for (int32_t d = first;; d = dst->next[d])
    {
        // The root takes the new parent's slot, or -1 without one. Other slots translate the
        // source's parent: if source slots 5 and 7 were copied to 0 and 1, and 7 hangs under 5,
        // then copy slot 1 gets copySlotOfSource[5] = 0.
        if (d == first)
            dst->parentIndex[d] = parent != nullptr ? static_cast<int32_t>(parent->GetTransformAccessUnchecked().index) : -1;
        else
            dst->parentIndex[d] = copySlotOfSource[static_cast<size_t>(src->parentIndex[sourceOfSlot[static_cast<size_t>(d)]->GetTransformAccessUnchecked().index])];
        if (d == last)
            break;
    }
    // The copies get their block, slot, parent and children from the slots.
    for (int32_t d = first;; d = dst->next[d])
    {
        // This needs a pass of its own: a child's slot comes later in the run than its parent's,
        // so the transforms of all copies must be in place before child lists are built.
        Transform* copy = dst->transform[d];
        copy->SetHierarchyInternal(dst, static_cast<uint32_t>(d));
        copy->SetParentPointerInternal(dst->parentIndex[d] >= 0 ? dst->transform[dst->parentIndex[d]] : nullptr);
        const dynamic_array<Transform*>& sourceChildren = sourceOfSlot[static_cast<size_t>(d)]->GetChildren();
        dynamic_array<Transform*>& children = copy->GetChildrenInternal();
        children.clear();
        for (Transform* child : sourceChildren)
            children.push_back(dst->transform[copySlotOfSource[child->GetTransformAccessUnchecked().index]]);
        if (d == last)
            break;
    }
    Transform* rootCopy = dst->transform[first];
    RuntimeScene* scene;
    if (parent != nullptr)
    {
        // The root joins the parent's child list only after the source's lists were read. The
        // parent may lie inside the source subtree, and an earlier push would make the copy show
        // up as one of the source's children, with no slot in the table.
        parent->GetChildrenInternal().push_back(rootCopy);
        LinkRunAfter(dst, first, last, insertAfter);
        // The new parent's subtree grew by n transforms, which the stored counts have to reflect;
        // a later clone reads its n from them.
        AdjustSubtreeCounts(dst, static_cast<int32_t>(parent->GetTransformAccessUnchecked().index), static_cast<int32_t>(n));
        scene = parent->GetScene();
    }
    else
        scene = sourceRoot.GetScene();
    // The new root is reported to the parent's scene or, without a parent, to the scene of the
    // source.
    const TransformSceneInterface* scenes = GetTransformSceneInterface();
    if (scene != nullptr && scenes != nullptr && scenes->notifyGameObjectChangedScene != nullptr)
        scenes->notifyGameObjectChangedScene(rootCopy->GetGameObjectPtr(), scene, nullptr);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatch())
        dispatch->QueueHierarchy(dst);
    return rootCopy;
}

void CollectAndMakeCopies(Object& source, Transform* parent, InstantiateRemapTable& table)
{
    table.reserve(64);
    {
        // The lock covers only the creation of the copies and is released before their data is
        // transferred.
        ObjectRegistryLock lock;
        Transform* root = nullptr;
        if (source.Is<GameObject>())
            root = static_cast<GameObject&>(source).QueryComponent<Transform>();
        else if (source.Is<Zeruz::Component>() && static_cast<Zeruz::Component&>(source).GetGameObjectPtr() != nullptr)
            root = static_cast<Zeruz::Component&>(source).GetGameObject().QueryComponent<Transform>();
        // Without a transform only the object itself is copied, which also covers a component that
        // has no game object.
        if (root != nullptr)
            CopyTransformSubtree(*root, parent, table);
        else
        {
            Object* copy = MakeEmptyCopy(source);
            if (copy != nullptr)
                table.emplace_back(source.GetInstanceID(), copy->GetInstanceID());
        }
    }
    // Sorted by source ID for the lookups in the remap functor and in CloneObjectsBySerialization.
    std::sort(table.begin(), table.end());
}

void NameCopy(Object* copy)
{
    // A source named Cube gives Cube(Clone), and cloning that copy gives Cube(Clone)(Clone).
    if (copy != nullptr)
        copy->SetName((std::string(copy->GetName()) + "(Clone)").c_str());
}

Transform* ParentOrNullIfPersistent(Transform& parent)
{
    if (!parent.IsPersistent())
        return &parent;
    DebugStringToFile("Cannot instantiate objects with a parent which is persistent. New object will be created without a parent.", 0, __FILE__, __LINE__, kError, 0);
    return nullptr;
}
}

// Answers the copy of the object passed in, not of the tree's root, or null when it has none. The
// copies are filled and remapped but not awoken yet; that is left to AwakeCopies.
Object* CloneObjectsBySerialization(Object& source, Transform* parent, InstantiateRemapTable& table)
{
    CollectAndMakeCopies(source, parent, table);
    // One block list serves the whole loop; blocks left from one object are overwritten by the
    // next.
    BlockMemoryCacheWriter blocks(kMemTempAlloc);
    RemapFunctorTempRemapTable functor(table);
    PPtrRemapper remapper(functor, kCloneRemapFlags, true);
    const RuntimeTypeRecord* transformType = TypeOf<Transform>();
    const RuntimeTypeRecord* gameObjectType = TypeOf<GameObject>();
    for (const auto& pair : table)
    {
        Object* from = InstanceIDToObject(pair.first);
        Object* to = InstanceIDToObject(pair.second);
        if (from == nullptr || to == nullptr)
            continue;
        // Game objects and plain transforms are complete already.
        if (from->GetType() == transformType || from->GetType() == gameObjectType)
            continue;
        StreamedBinaryWriter writer(kCloneWriteFlags);
        writer.GetCachedWriter().InitWrite(blocks);
        from->VirtualRedirectTransfer(writer);
        // Finishing the write sets the length that the reader below is bounded by, so it has to
        // come before GetWrittenLength.
        writer.GetCachedWriter().CompleteWriting();

        MemoryCacherReadBlocks cache(blocks.GetBlocks(), blocks.GetWrittenLength(), BlockMemoryCacheWriter::kBlockSize);
        StreamedBinaryReader reader(kCloneReadFlags, to->GetMemoryLabel());
        reader.GetCachedReader().InitRead(cache, 0, blocks.GetWrittenLength());
        to->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
    }
    // Remapping only once every copy is filled in: a copied script component
    // gets its managed instance when its own data is read, and a reference
    // to it resolves to that instance, so remapping a copy before the copies
    // it points at were read would leave those references empty.
    for (const auto& pair : table)
    {
        Object* from = InstanceIDToObject(pair.first);
        Object* to = InstanceIDToObject(pair.second);
        if (from == nullptr || to == nullptr)
            continue;
        if (from->GetType() == transformType || from->GetType() == gameObjectType)
            continue;
        to->VirtualRedirectTransfer(remapper);
    }
    const int32_t sourceID = source.GetInstanceID();
    // Pairing the ID with INT32_MIN makes the search stop at the first pair for that source,
    // whatever the copy's ID is.
    auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(sourceID, INT32_MIN));
    return it != table.end() && it->first == sourceID ? InstanceIDToObject(it->second) : nullptr;
}

// Awakes the copies in the table and answers the requested one again, or null if it did not
// survive. Awaking can destroy objects, so the answer is kept as an ID and looked up afterwards
// instead of trusting the old pointer.
Object* AwakeCopies(InstantiateRemapTable& table, Object* answer)
{
    AwakeQueues queues;
    queues.Reserve(table.size());
    GameObject* answerOwner = nullptr;
    // For a transform the owner is remembered as well, and the answer is whichever transform that
    // game object has after the awake.
    if (answer != nullptr && answer->Is<Transform>())
        answerOwner = static_cast<Transform*>(answer)->GetGameObjectPtr();
    const int32_t answerID = answer != nullptr ? answer->GetInstanceID() : 0;
    for (const auto& pair : table)
        if (Object* copy = InstanceIDToObject(pair.second))
        {
            copy->SetHideFlags(0);
            queues.Add(copy);
        }
    queues.AwakeAllForInstantiation(kInstantiateAwakeMode);
    if (answerID == 0 || InstanceIDToObject(answerID) == nullptr)
        return nullptr;
    if (answerOwner != nullptr)
        return answerOwner->QueryComponent<Transform>();
    return InstanceIDToObject(answerID);
}

Object* InstantiateObject(Object& source)
{
    InstantiateRemapTable table;
    Object* copy = CloneObjectsBySerialization(source, nullptr, table);
    // The name is set before the awake calls, so code that runs in them already sees it.
    NameCopy(copy);
    return AwakeCopies(table, copy);
}

Object* InstantiateObjectWithParent(Object& source, Transform& parent, bool worldPositionStays)
{
    Transform* target = ParentOrNullIfPersistent(parent);
    // A persistent parent falls back to the plain clone, and worldPositionStays then has no
    // effect.
    if (target == nullptr)
        return InstantiateObject(source);
    InstantiateRemapTable table;
    Object* copy = CloneObjectsBySerialization(source, target, table);
    NameCopy(copy);
    // Without the flag no pose is written here, and the copy keeps the one it got from cloning.
    // With it, the source's world pose is applied to the copy under its new parent, before the
    // copy awakes.
    if (worldPositionStays)
    {
        Transform* from = TransformOf(&source);
        Transform* to = TransformOf(copy);
        if (from != nullptr && to != nullptr)
        {
            UI::RectTransform* rect = from->Is<UI::RectTransform>() ? static_cast<UI::RectTransform*>(from) : nullptr;
            UI::RectTransform::WorldRectState rectState{};
            if (rect != nullptr)
                rectState = rect->GetWorldRectState();
            Matrix3x3f worldRS;
            from->WaitForFence();
            const TransformAccess a = from->GetTransformAccessUnchecked();
            CalculateGlobalRS(a.hierarchy, static_cast<int32_t>(a.index), worldRS);
            to->ApplyWorldPose(from->GetPosition(), from->GetRotation(), worldRS);
            // The rect state goes on after the pose, and only when source and copy both have rect
            // transforms.
            if (rect != nullptr && to->Is<UI::RectTransform>())
                static_cast<UI::RectTransform*>(to)->RestoreWorldRectState(rectState, false);
        }
    }
    Object* result = AwakeCopies(table, copy);
    // The parent is told about its new child only after the copies are awake.
    if (TransformHierarchyChangeDispatch* dispatch = GetTransformHierarchyChangeDispatch())
    {
        const TransformAccess a = target->GetTransformAccess();
        dispatch->DispatchSelfAndParents(a.hierarchy, static_cast<int32_t>(a.index), kHierarchyChangeChildren);
    }
    MessageData none;
    target->SendMessage(kOnTransformChildrenChanged, none);
    return result;
}

// Clones, names and places the object but does not awake it: the caller must pass the same table
// to AwakeCopies. An object without a transform is returned with position and rotation ignored.
Object* InstantiateObjectAt(Object& source, Transform* parent, const Vector3f& position, const Quaternionf& rotation, InstantiateRemapTable& table)
{
    Object* copy = CloneObjectsBySerialization(source, parent, table);
    if (copy == nullptr)
        return nullptr;
    Transform* t = TransformOf(copy);
    NameCopy(copy);
    if (t != nullptr)
    {
        const bool rect = t->Is<UI::RectTransform>();
        // A rect transform is awoken ahead of the others, before its pose is set, and its pending
        // moves are processed before returning.
        if (rect)
            t->AwakeFromLoad(0);
        t->SetPosition(position);
        t->SetRotation(rotation);
        if (rect)
            UI::RectTransform::ProcessAllPendingMoves();
    }
    return copy;
}

Object* InstantiateObjectAtPosition(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    InstantiateRemapTable table;
    Object* copy = InstantiateObjectAt(source, nullptr, position, rotation, table);
    // A null copy may be passed on: AwakeCopies still awakes what the table holds and answers
    // null.
    return AwakeCopies(table, copy);
}
