/*
 * Folds one transform into another, or puts a new transform in an old one's place, and repairs a
 * game object's component list so that it holds one Transform-kind entry. Tree links live in
 * parent pointers and child lists, while poses and masks live in shared hierarchy blocks, so edits
 * here must keep both in step. A merge releases the blocks, relinks the pointers and rebuilds; a
 * substitution keeps the block and hands over the slot. RepairGameObjectComponents cleans the list
 * first and calls EnsureSingleTransform last, which merges through MergeTransformInto. List edits
 * that need the add rules go through the installed editor table.
 */
#include "Runtime/Transform/TransformReplacement.h"

#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Edits only the parent's list; the child's parent pointer is left to the caller. A child that is
// not listed changes nothing.
void RemoveChildEntry(Transform* parent, Transform* child)
{
    dynamic_array<Transform*>& list = parent->GetChildrenInternal();
    Transform** entry = Transform::FindChildEntry(parent, child);
    if (entry != list.end())
        list.erase(entry);
}

Transform* RootOf(Transform* t)
{
    while (t->GetParent() != nullptr)
        t = t->GetParent();
    return t;
}
}

// The roots are noted before any link changes, because afterwards RootOf would lead into the
// merged tree. They stay null for a transform that is itself a root, since dst and src get their
// own rebuild further down.
void MergeTransformInto(Transform* src, Transform* dst, bool copyPose)
{
    const TransformSceneInterface* scenes = GetTransformSceneInterface();
    Transform* srcRoot = src->GetParent() != nullptr ? RootOf(src) : nullptr;
    Transform* dstRoot = dst->GetParent() != nullptr ? RootOf(dst) : nullptr;
    ReleaseHierarchy(RootOf(src));
    // When both transforms share a tree, the release above already took dst's hierarchy, and the
    // null check keeps it from being released twice.
    if (dst->GetHierarchyUnchecked() != nullptr)
        ReleaseHierarchy(RootOf(dst));
    // The local pose is read while src still stands in its old place and is applied only after the
    // rebuild.
    const Vector3f position = src->GetLocalPosition();
    const Quaternionf rotation = src->GetLocalRotation();
    const Vector3f scale = src->GetLocalScale();

    RuntimeScene* srcScene = RootOf(src)->GetScene();
    RuntimeScene* dstScene = RootOf(dst)->GetScene();
    // dst follows src into its scene. It leaves the root list of its former scene before it enters
    // the new one, so it is not listed in two scenes.
    if (srcScene != nullptr && srcScene != dstScene && scenes != nullptr)
    {
        if (dstScene != nullptr && scenes->removeRootTransform != nullptr)
            scenes->removeRootTransform(dst);
        if (scenes->addRootTransform != nullptr)
            scenes->addRootTransform(srcScene, dst);
    }

    if (Transform* p = src->GetParent())
    {
        src->SetParentPointerInternal(nullptr);
        // A dst that already has a parent stays under it, and src merely leaves p's list.
        // Otherwise dst is written over src's entry, which keeps the sibling index: with children
        // A, src, B the list becomes A, dst, B.
        if (dst->GetParent() != nullptr)
            RemoveChildEntry(p, src);
        else
        {
            Transform** entry = Transform::FindChildEntry(p, src);
            if (entry != p->GetChildrenInternal().end())
                *entry = dst;
            // dst is about to get a parent, so it must stop being a scene root.
            if (scenes != nullptr && scenes->removeRootTransform != nullptr && dst->GetSceneRootNode().IsLinked())
                scenes->removeRootTransform(dst);
            dst->SetParentPointerInternal(p);
        }
    }
    for (Transform* child : src->GetChildren())
    {
        // A child that dst already lists is skipped, so that it does not appear twice.
        if (Transform::FindChildEntry(dst, child) != dst->GetChildrenInternal().end())
            continue;
        child->SetParentPointerInternal(dst);
        dst->GetChildrenInternal().push_back(child);
    }
    // Cleared only after the loop, which walks this same list.
    src->GetChildrenInternal().clear();

    RebuildHierarchyFromTree(dst);
    // The old trees lost their storage too. A root that has a hierarchy again is passed over, for
    // example when srcRoot and dstRoot are the same transform and the first round has rebuilt it.
    for (Transform* root : {srcRoot, dstRoot})
        if (root != nullptr && root->GetHierarchyUnchecked() == nullptr)
            RebuildHierarchyFromTree(root);
    // src now has neither parent nor children but still needs a hierarchy of its own, because it
    // remains a live object after the merge.
    if (src->GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(src);

    if (copyPose)
    {
        dst->SetLocalPosition(position);
        dst->SetLocalRotation(rotation);
        dst->SetLocalScale(scale);
        // The plain local x and y serve as the anchored position, as SubstituteTransform does too.
        if (dst->Is<UI::RectTransform>())
            static_cast<UI::RectTransform*>(dst)->SetAnchoredPosition(Vector2f(position.x, position.y));
    }
}

// Does nothing unless entry 0 is a Transform, the place where EnsureSingleTransform moves the kept
// one. No hierarchy is rebuilt for the new transform: it takes over the slot, and with it the
// pose, parent link, depth-first position and masks stored there.
void SubstituteTransform(GameObject& gameObject, Transform* newTransform)
{
    if (gameObject.GetComponentCount() == 0 || gameObject.ComponentAt(0) == nullptr || !gameObject.ComponentAt(0)->Is<Transform>())
        return;
    Transform* old = static_cast<Transform*>(gameObject.ComponentAt(0));
    if (old->GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(old);
    // Jobs may still be reading or writing the hierarchy, and the slot's owner changes below.
    old->WaitForFence();
    const TransformSceneInterface* scenes = GetTransformSceneInterface();

    if (Transform* p = old->GetParent())
    {
        // Overwriting the entry in place keeps the sibling order.
        Transform** entry = Transform::FindChildEntry(p, old);
        if (entry != p->GetChildrenInternal().end())
            *entry = newTransform;
        newTransform->SetParentPointerInternal(p);
        old->SetParentPointerInternal(nullptr);
    }
    else if (old->GetSceneRootNode().IsLinked() && scenes != nullptr)
    {
        RuntimeScene* scene = old->GetScene();
        if (scenes->removeRootTransform != nullptr)
            scenes->removeRootTransform(old);
        if (scenes->addRootTransform != nullptr)
            scenes->addRootTransform(scene, newTransform);
    }
    // The swap moves the whole child list without copying, but the children still point to old
    // until the loop below corrects them.
    old->GetChildrenInternal().swap(newTransform->GetChildrenInternal());
    for (Transform* child : newTransform->GetChildren())
        child->SetParentPointerInternal(newTransform);

    const TransformAccess slot = old->GetTransformAccessUnchecked();
    // Both directions of the link change together: the hierarchy's transform array names the new
    // owner, and the new owner names the slot. Old then loses its slot and game object, so its
    // destruction below finds no links to this tree.
    slot.hierarchy->transform[slot.index] = newTransform;
    newTransform->SetHierarchyInternal(slot.hierarchy, slot.index);
    old->SetHierarchyInternal(nullptr, 0);
    old->SetGameObjectInternal(nullptr);

    // The new transform takes its pose from the slot, not the other way round, so the object stays
    // where it was.
    newTransform->SyncPoseFromHierarchy();
    if (newTransform->Is<UI::RectTransform>())
    {
        const Vector3f p = slot.hierarchy->localTRS[slot.index].t;
        static_cast<UI::RectTransform*>(newTransform)->SetAnchoredPositionWithoutNotification(Vector2f(p.x, p.y));
    }

    // The list has no quiet replace of an entry: the old entry is dropped
    // and the new component goes in front, attached with its awake call.
    gameObject.DropComponentEntry(0);
    gameObject.InsertComponentAtFront(newTransform);
    DestroySingleObject(old);
    // Runs once the new component is attached, as its class may differ from the old one's while
    // the slot still carries the old interest bits.
    RecomputeTypeInterest(newTransform);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->DispatchSingle(slot.hierarchy, static_cast<int32_t>(slot.index), kHierarchyChangeReplaced);
}

namespace
{
// Kept as a bare pointer, so the table must outlive its use. Null means that no editor is
// installed.
const GameObjectComponentListEditor* s_Editor = nullptr;

void ErrorOn(const GameObject& gameObject, const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kError, gameObject.GetInstanceID());
}

// Names a class from the entry's cached type index, which also works when the component itself is
// missing. An unset or unknown index gives an empty name.
const char* CachedClassName(uint32_t typeIndex)
{
    const RuntimeTypeRecord* t = typeIndex == kRuntimeTypeIndexUnset ? nullptr : GetTypeByRuntimeTypeIndex(typeIndex);
    return t != nullptr ? t->className : "";
}
}

void SetGameObjectComponentListEditor(const GameObjectComponentListEditor* editor)
{
    s_Editor = editor;
}

// The first Transform found is kept and later ones are folded into it. A list that needed merging
// still answers false although one transform is left, because found counts what was there at the
// start.
bool EnsureSingleTransform(GameObject& gameObject)
{
    int kept = -1;
    int found = 0;
    bool mixed = false;
    for (size_t i = 0; i < gameObject.GetComponentCount();)
    {
        Zeruz::Component* c = gameObject.ComponentAt(i);
        if (c == nullptr || !c->Is<Transform>())
        {
            ++i;
            continue;
        }
        ++found;
        if (kept < 0)
        {
            kept = static_cast<int>(i++);
            continue;
        }
        // On a persistent object the answer is false before the first merge, so its list and tree
        // stay as they were.
        if (gameObject.IsPersistent())
            return false;
        Transform* keptTransform = static_cast<Transform*>(gameObject.ComponentAt(static_cast<size_t>(kept)));
        Transform* later = static_cast<Transform*>(c);
        // Transforms of the same class are merged without their pose, so the kept one stays in
        // place. After a mixed pair the same holds for later ones of either class.
        if (later->GetType() == keptTransform->GetType() || mixed)
        {
            MergeTransformInto(later, keptTransform, false);
            gameObject.DropComponentEntry(i);
            continue;
        }
        mixed = true;
        // Of a mixed pair the RectTransform survives and takes the plain transform's pose,
        // whichever comes first.
        if (keptTransform->Is<UI::RectTransform>())
        {
            MergeTransformInto(later, keptTransform, true);
            gameObject.DropComponentEntry(i);
            continue;
        }
        MergeTransformInto(keptTransform, later, true);
        // With kept 0 and i 1, dropping entry 0 moves the later one to index 0. i stays 1, which
        // is now the entry after it.
        gameObject.DropComponentEntry(static_cast<size_t>(kept));
        // The later one moved down by one and is the kept one now.
        kept = static_cast<int>(i) - 1;
    }
    if (found == 0)
    {
        ErrorOn(gameObject, "Transform component could not be found on game object. Adding one!");
        Transform* added = s_Editor != nullptr && s_Editor->addTransform != nullptr ? s_Editor->addTransform(gameObject) : nullptr;
        if (added == nullptr)
            return false;
        const TransformSceneInterface* scenes = GetTransformSceneInterface();
        RuntimeScene* last = scenes != nullptr && scenes->lastAddedScene != nullptr ? scenes->lastAddedScene() : nullptr;
        // Read before the move, because the notification needs the former scene as well as the new
        // one.
        RuntimeScene* former = added->GetScene();
        if (last != nullptr && last != former)
        {
            if (scenes->removeRootTransform != nullptr)
                scenes->removeRootTransform(added);
            if (scenes->addRootTransform != nullptr)
                scenes->addRootTransform(last, added);
            if (scenes->notifyGameObjectChangedScene != nullptr)
                scenes->notifyGameObjectChangedScene(&gameObject, last, former);
        }
        // An added transform counts as the single one, so the answer is true.
        found = 1;
        kept = gameObject.FindComponentIndex(added);
    }
    if (kept > 0 && s_Editor != nullptr && s_Editor->moveEntryToFront != nullptr)
        s_Editor->moveEntryToFront(gameObject, static_cast<size_t>(kept));
    return found == 1;
}

// The order of the steps matters: missing entries are gone before the later steps read each
// component, and the transform check runs on a list whose entries all belong to this object.
void RepairGameObjectComponents(GameObject& gameObject)
{
    if (s_Editor == nullptr || s_Editor->removeEntryQuietly == nullptr)
        return;
    // 1. Duplicates (two missing components count as the same).
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Zeruz::Component* c = gameObject.ComponentAt(i);
        // A missing component gets id 0, so several missing ones collapse into one entry here and
        // step 2 reports that one once.
        const int32_t id = c != nullptr ? c->GetInstanceID() : 0;
        for (size_t j = i + 1; j < gameObject.GetComponentCount();)
        {
            Zeruz::Component* other = gameObject.ComponentAt(j);
            const int32_t otherID = other != nullptr ? other->GetInstanceID() : 0;
            if (otherID != id)
            {
                ++j;
                continue;
            }
            const std::string m = std::string("Object ") + gameObject.GetClassName() + " (named '" + gameObject.GetName() + "') has multiple entries of the same "
                + CachedClassName(gameObject.ComponentTypeIndexAt(i)) + " component. Removing it!";
            ErrorOn(gameObject, m.c_str());
            s_Editor->removeEntryQuietly(gameObject, j);
        }
    }
    // 2. Components that are missing or can be neither found nor loaded.
    for (size_t i = 0; i < gameObject.GetComponentCount();)
    {
        Zeruz::Component* c = gameObject.ComponentAt(i);
        if (c != nullptr && Object::IsInstanceIDValid(c->GetInstanceID()))
        {
            ++i;
            continue;
        }
        ErrorOn(gameObject, "Component could not be loaded when loading game object. Cleaning up!");
        s_Editor->removeEntryQuietly(gameObject, i);
    }
    // 3. Cached classes.
    if (s_Editor->refreshEntryTypes != nullptr)
        s_Editor->refreshEntryTypes(gameObject);
    // 4. Ownership.
    for (size_t i = 0; i < gameObject.GetComponentCount();)
    {
        // No null test is needed, since step 2 removed the missing components.
        Zeruz::Component* c = gameObject.ComponentAt(i);
        if (c->GetGameObjectPtr() == &gameObject)
        {
            ++i;
            continue;
        }
        if (c->GetGameObjectPtr() == nullptr)
        {
            std::string m = std::string("Component (") + c->GetClassName() + ") has a broken GameObject reference. Fixing!";
            ErrorOn(gameObject, m.c_str());
            c->SetGameObjectInternal(&gameObject);
            ++i;
            continue;
        }
        // The component keeps its other owner; only this list's entry goes.
        std::string m = std::string("Component (") + c->GetClassName() + ") added to multiple GameObjects! Removing it!";
        ErrorOn(gameObject, m.c_str());
        s_Editor->removeEntryQuietly(gameObject, i);
    }
    // 5. Exactly one Transform-kind component.
    if (!EnsureSingleTransform(gameObject))
        ErrorOn(gameObject, gameObject.IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                                                      : "GameObject has multiple Transform components! Merged into single one.");
}
