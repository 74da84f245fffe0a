#include "Runtime/Transform/TransformReplacement.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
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

void MergeTransformInto(Transform* src, Transform* dst, bool copyPose)
{
    const TransformSceneInterface* scenes = GetTransformSceneInterface();
    Transform* srcRoot = src->GetParent() != nullptr ? RootOf(src) : nullptr;
    Transform* dstRoot = dst->GetParent() != nullptr ? RootOf(dst) : nullptr;
    ReleaseHierarchy(RootOf(src));
    if (dst->GetHierarchyUnchecked() != nullptr)
        ReleaseHierarchy(RootOf(dst));
    const Vector3f position = src->GetLocalPosition();
    const Quaternionf rotation = src->GetLocalRotation();
    const Vector3f scale = src->GetLocalScale();

    RuntimeScene* srcScene = RootOf(src)->GetScene();
    RuntimeScene* dstScene = RootOf(dst)->GetScene();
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
        if (dst->GetParent() != nullptr)
            RemoveChildEntry(p, src);
        else
        {
            Transform** entry = Transform::FindChildEntry(p, src);
            if (entry != p->GetChildrenInternal().end())
                *entry = dst;
            if (scenes != nullptr && scenes->removeRootTransform != nullptr && dst->GetSceneRootNode().IsLinked())
                scenes->removeRootTransform(dst);
            dst->SetParentPointerInternal(p);
        }
    }
    for (Transform* child : src->GetChildren())
    {
        if (Transform::FindChildEntry(dst, child) != dst->GetChildrenInternal().end())
            continue;
        child->SetParentPointerInternal(dst);
        dst->GetChildrenInternal().push_back(child);
    }
    src->GetChildrenInternal().clear();

    RebuildHierarchyFromTree(dst);
    for (Transform* root : {srcRoot, dstRoot})
        if (root != nullptr && root->GetHierarchyUnchecked() == nullptr)
            RebuildHierarchyFromTree(root);
    if (src->GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(src);

    if (copyPose)
    {
        dst->SetLocalPosition(position);
        dst->SetLocalRotation(rotation);
        dst->SetLocalScale(scale);
        if (dst->Is<UI::RectTransform>())
            static_cast<UI::RectTransform*>(dst)->SetAnchoredPosition(Vector2f(position.x, position.y));
    }
}

void SubstituteTransform(GameObject& gameObject, Transform* newTransform)
{
    if (gameObject.GetComponentCount() == 0 || gameObject.ComponentAt(0) == nullptr || !gameObject.ComponentAt(0)->Is<Transform>())
        return;
    Transform* old = static_cast<Transform*>(gameObject.ComponentAt(0));
    if (old->GetHierarchyUnchecked() == nullptr)
        RebuildHierarchyFromTree(old);
    old->WaitForFence();
    const TransformSceneInterface* scenes = GetTransformSceneInterface();

    if (Transform* p = old->GetParent())
    {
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
    old->GetChildrenInternal().swap(newTransform->GetChildrenInternal());
    for (Transform* child : newTransform->GetChildren())
        child->SetParentPointerInternal(newTransform);

    const TransformAccess slot = old->GetTransformAccessUnchecked();
    slot.hierarchy->transform[slot.index] = newTransform;
    newTransform->SetHierarchyInternal(slot.hierarchy, slot.index);
    old->SetHierarchyInternal(nullptr, 0);
    old->SetGameObjectInternal(nullptr);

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
    RecomputeTypeInterest(newTransform);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->DispatchSingle(slot.hierarchy, static_cast<int32_t>(slot.index), kHierarchyChangeReplaced);
}
