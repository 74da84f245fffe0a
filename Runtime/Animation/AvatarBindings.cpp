/*
 * Pairs the skeleton nodes of an avatar with the transforms below a root, by CRC-32 hashes of
 * slash separated paths, and builds the value storage for one skeleton. Both Bind functions first
 * flatten the hierarchy with CollectTransformBindings, then fill an AvatarTransformBindings from
 * that walk and register a destruction callback on each bound transform. The callback nulls the
 * slots that hold the dying transform, so readers must expect null slots. The Destroy functions
 * need the allocator that was given to the matching create call.
 */
#include "Runtime/Animation/AvatarBindings.h"

#include <cstring>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Transform/Transform.h"

namespace animation
{
namespace
{
// Runs with the binding set as user data. The arrays keep their size and order and only the
// matching slots become null, so node indices stay valid after a transform dies.
void OnBoundObjectDestroyed(void* userData, Object* sender, int eventKind)
{
    if (eventKind != kDidDestroyObjectEvent)
        return;
    AvatarTransformBindings* b = static_cast<AvatarTransformBindings*>(userData);
    for (uint64_t i = 0; i < b->nodeCount; ++i)
        if (b->nodeTransforms != nullptr && b->nodeTransforms[i] == sender)
            b->nodeTransforms[i] = nullptr;
    for (uint64_t i = 0; i < b->childBindingCount; ++i)
        if (b->childBindings[i].transform == sender)
            b->childBindings[i].transform = nullptr;
}

// Skips null slots, so neither registration nor removal of callbacks touches a transform that was
// destroyed. nodeTransforms stays null with a nodeCount of 0 in sets made by
// BindRootChildTransforms.
template<class Visit>
void ForEachBoundTransform(AvatarTransformBindings& b, Visit visit)
{
    for (uint64_t i = 0; i < b.nodeCount; ++i)
        if (b.nodeTransforms != nullptr && b.nodeTransforms[i] != nullptr)
            visit(b.nodeTransforms[i]);
    for (uint64_t i = 0; i < b.childBindingCount; ++i)
        if (b.childBindings[i].transform != nullptr)
            visit(b.childBindings[i].transform);
}

void RegisterBindingCallbacks(AvatarTransformBindings& b)
{
    ForEachBoundTransform(b, [&b](Transform* t) {
        if (!Object::HasEventCallback(t, &OnBoundObjectDestroyed, &b))
            Object::AddEventCallback(t, &OnBoundObjectDestroyed, &b);
    });
}

AvatarTransformBindings* NewBindings(RuntimeBaseAllocator& alloc)
{
    return new (alloc.Allocate(sizeof(AvatarTransformBindings), alignof(AvatarTransformBindings))) AvatarTransformBindings();
}
}  // namespace

void CollectTransformBindings(Transform& transform, uint32_t crcRegister, std::vector<TransformBindingEntry>& out,
    const kinema::AvatarConstant& avatar, bool nameList)
{
    // The register holds the CRC before its final inversion, so the hash of the path so far is its
    // complement: 0xFFFFFFFF at the root gives 0.
    const uint32_t hash = ~crcRegister;
    int32_t node = -1;
    if (nameList)
    {
        // The first equal hash wins, and the index counts into the name list, not into the
        // skeleton.
        for (uint32_t i = 0; i < avatar.m_SkeletonNameIDCount; ++i)
            if (avatar.m_SkeletonNameIDArray[i] == hash)
            {
                node = int32_t(i);
                break;
            }
    }
    else if (const kinema::skeleton::Skeleton* s = avatar.m_AvatarSkeleton.Get())
        node = kinema::skeleton::SkeletonFindNode(s, hash);
    out.push_back(TransformBindingEntry{hash, &transform, node});
    for (size_t i = 0; i < transform.GetChildCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        // Each child extends its own copy of the parent's register, so siblings do not affect one
        // another. The root adds no slash: Hips below it hashes as Hips, and Spine below that as
        // Hips/Spine.
        uint32_t r = crcRegister;
        if (r != 0xFFFFFFFFu)
        {
            const uint8_t slash = '/';
            Crc32Update(&r, &slash, &slash + 1);
        }
        const char* name = child->GetName();
        Crc32Update(&r, reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + std::strlen(name));
        CollectTransformBindings(*child, r, out, avatar, nameList);
    }
}

AvatarTransformBindings* BindHumanSkeletonTransforms(Transform& root, const kinema::AvatarConstant& avatar, RuntimeBaseAllocator& alloc)
{
    std::vector<TransformBindingEntry> walk;
    CollectTransformBindings(root, 0xFFFFFFFFu, walk, avatar, false);
    AvatarTransformBindings* b = NewBindings(alloc);
    GameObject* go = root.GetGameObjectPtr();
    b->rootObjectID = go != nullptr ? go->GetInstanceID() : 0;
    const kinema::skeleton::Skeleton* s = avatar.m_AvatarSkeleton.Get();
    if (s != nullptr && s->m_Count != 0)
    {
        b->nodeCount = s->m_Count;
        b->nodeTransforms = static_cast<Transform**>(alloc.Allocate(sizeof(Transform*) * s->m_Count, alignof(Transform*)));
        std::memset(static_cast<void*>(b->nodeTransforms), 0, sizeof(Transform*) * s->m_Count);
        b->defaultPose = kinema::skeleton::CreateSkeletonPose(s, alloc);

        // Wanted: the first human node with its ancestors, then every node
        // a human node maps to.  Marked slots hold a sentinel until bound.
        std::vector<uint8_t> wanted(s->m_Count, 0);
        const int32_t* human = avatar.m_HumanSkeletonIndexArray.Get();
        const uint32_t humanCount = avatar.m_HumanSkeletonIndexCount;
        // With human[0] = 3 and the parent chain 3, 1, 0, the nodes 3, 1 and 0 are marked; the
        // other human nodes are marked without their ancestors. An entry of -1 has no skeleton
        // node and is skipped.
        if (humanCount != 0 && human[0] != -1)
            for (int32_t n = human[0]; n != -1; n = s->m_Node[n].m_ParentId)
                wanted[uint32_t(n)] = 1;
        for (uint32_t i = 0; i < humanCount; ++i)
            if (human[i] != -1)
                wanted[uint32_t(human[i])] = 1;
        for (const TransformBindingEntry& e : walk)
            if (e.nodeIndex != -1 && wanted[uint32_t(e.nodeIndex)] == 1)
            {
                b->nodeTransforms[e.nodeIndex] = e.transform;
                // A filled slot no longer counts as wanted, so the first transform in the
                // depth-first walk keeps it when two siblings share a path.
                wanted[uint32_t(e.nodeIndex)] = 2;
            }
        for (uint32_t i = 0; i < s->m_Count; ++i)
        {
            Transform* t = b->nodeTransforms[i];
            if (t == nullptr)
                continue;
            // The default pose takes the local position and rotation that the bound transforms
            // have at bind time. Scale is not read here, and unbound nodes keep what
            // CreateSkeletonPose gave them.
            const Vector3f p = t->GetLocalPosition();
            const Quaternionf q = t->GetLocalRotation();
            kinema::xform& x = b->defaultPose->m_X[i];
            x.t = kinema::float3(p.x, p.y, p.z);
            x.q = kinema::float4(q.x, q.y, q.z, q.w);
        }
    }
    RegisterBindingCallbacks(*b);
    return b;
}

AvatarTransformBindings* BindRootChildTransforms(Transform& root, const kinema::AvatarConstant& avatar, RuntimeBaseAllocator& alloc)
{
    std::vector<TransformBindingEntry> walk;
    CollectTransformBindings(root, 0xFFFFFFFFu, walk, avatar, true);
    AvatarTransformBindings* b = NewBindings(alloc);
    std::vector<ChildTransformBinding> kept;
    const kinema::skeleton::Skeleton* s = avatar.m_AvatarSkeleton.Get();
    for (const TransformBindingEntry& e : walk)
    {
        if (e.transform->GetParent() != &root)
            continue;
        // Both indices start as the name list match. A child without a match, {-1, -1}, whose mesh
        // root bone is skeleton node 5 becomes {-1, 5} and is kept; without such a bone it is
        // dropped.
        ChildTransformBinding c{e.transform, e.nodeIndex, e.nodeIndex};
        // A skinned child is driven through its mesh's root bone.
        GameObject* go = e.transform->GetGameObjectPtr();
        const SkinnedMeshRenderer* skin = go != nullptr ? go->QueryComponent<SkinnedMeshRenderer>() : nullptr;
        const Mesh* mesh = skin != nullptr ? skin->GetMesh() : nullptr;
        if (mesh != nullptr && s != nullptr && mesh->GetRootBoneNameHash() != 0)
        {
            const int32_t bone = kinema::skeleton::SkeletonFindNode(s, mesh->GetRootBoneNameHash());
            if (bone != -1)
                c.boneNodeIndex = bone;
        }
        if (c.boneNodeIndex != -1)
            kept.push_back(c);
    }
    if (!kept.empty())
    {
        b->childBindingCount = kept.size();
        b->childBindings = static_cast<ChildTransformBinding*>(alloc.Allocate(sizeof(ChildTransformBinding) * kept.size(), alignof(ChildTransformBinding)));
        std::memcpy(static_cast<void*>(b->childBindings), kept.data(), sizeof(ChildTransformBinding) * kept.size());
    }
    RegisterBindingCallbacks(*b);
    return b;
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* b, RuntimeBaseAllocator& alloc)
{
    if (b == nullptr)
        return;
    // Callbacks go first: this walk reads the arrays freed below, and a callback left behind would
    // later write into freed memory.
    ForEachBoundTransform(*b, [b](Transform* t) { Object::RemoveEventCallback(t, &OnBoundObjectDestroyed, b); });
    alloc.Deallocate(b->nodeTransforms);
    alloc.Deallocate(b->childBindings);
    kinema::skeleton::DestroySkeletonPose(b->defaultPose, alloc);
    alloc.Deallocate(b);
}
SkeletonValueBinding* CreateSkeletonValueBinding(void* owner, const kinema::ValueArrayConstant* source, uint32_t valueCount,
    const OffsetPtr<kinema::skeleton::Skeleton>& skeleton, RuntimeBaseAllocator& alloc)
{
    SkeletonValueBinding* b = new (alloc.Allocate(sizeof(SkeletonValueBinding), alignof(SkeletonValueBinding))) SkeletonValueBinding();
    b->owner = owner;
    const kinema::skeleton::Skeleton* s = skeleton.Get();
    if (s != nullptr && s->m_Count >= 1)
    {
        b->nodeValueIndices = static_cast<kinema::TransformIndex*>(alloc.Allocate(sizeof(kinema::TransformIndex) * s->m_Count, alignof(kinema::TransformIndex)));
        for (uint32_t i = 0; i < s->m_Count; ++i)
            new (&b->nodeValueIndices[i]) kinema::TransformIndex();
    }
    // The value array is created from the clone, so the clone must exist first and both describe
    // the same declarations.
    b->valueConstant = kinema::CloneValueArrayConstant(source, valueCount, alloc);
    b->values = kinema::CreateValueArray(b->valueConstant, alloc);
    return b;
}

void DestroySkeletonValueBinding(SkeletonValueBinding* b, RuntimeBaseAllocator& alloc)
{
    if (b == nullptr)
        return;
    // The values are released before the constant they were created from. The owner is only
    // stored, so it is not freed here.
    kinema::DestroyValueArray(b->values, alloc);
    kinema::DestroyValueArrayConstant(b->valueConstant, alloc);
    alloc.Deallocate(b->nodeValueIndices);
    alloc.Deallocate(b);
}
}  // namespace animation
