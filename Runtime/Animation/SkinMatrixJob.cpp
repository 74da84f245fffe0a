/*
 * Turns an animator's skeleton pose into one matrix per bone, written to the job record's output
 * array. GetAnimatorSkinningPose composes the nodes' local transforms into global ones and works
 * out the root node's rotation; AnimatorSkinMatrixJob then makes each bone's matrix world-space or
 * root-relative. When no pose can be had, the job logs an error and writes identities instead. A
 * record whose release field is set is deleted by the job, so its sender must not touch it
 * afterwards.
 */
#include "Runtime/Animation/SkinMatrixJob.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/kinema/avatarconstant.h"
#include "Runtime/Animation/kinema/xformmath.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Matrix4x4f SkinJobMatrixOf(const kinema::xform& x)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

Matrix4x4f SkinJobMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Forces the bottom row to 0 0 0 1, so the matrix handed out is affine whatever the products left
// there.
void SkinJobSetLastRow(Matrix4x4f& m)
{
    m.Get(3, 0) = 0.0f;
    m.Get(3, 1) = 0.0f;
    m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
}
}  // namespace

bool GetAnimatorSkinningPose(Animator& animator, int32_t rootNode, std::vector<kinema::xform>& global, kinema::float4& rootRotation)
{
    Avatar* avatar = animator.GetAvatar();
    const kinema::AvatarConstant* constant = avatar != nullptr ? avatar->GetAsset() : nullptr;
    if (constant == nullptr || constant->m_AvatarSkeleton.IsNull() || constant->m_DefaultPose.IsNull())
        return false;
    const kinema::skeleton::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    const kinema::skeleton::SkeletonPose* defaults = constant->m_DefaultPose.Get();
    const uint32_t count = skeleton->m_Count;
    // The copy below reads count entries, so a shorter default pose is refused; a shorter
    // evaluated pose merely falls back to the default one.
    if (count == 0 || defaults->m_Count < count)
        return false;
    // This step's evaluated pose when there is one, else the default pose.
    const kinema::skeleton::SkeletonPose* evaluated = animator.GetEvaluatedSkeletonLocalPose();
    const kinema::skeleton::SkeletonPose* source = evaluated != nullptr && evaluated->m_Count >= count ? evaluated : defaults;
    std::vector<kinema::xform> local(count);
    for (uint32_t i = 0; i < count; ++i)
        local[i] = source->m_X[i];
    // Node 0 takes the animator's world placement in place of its pose value, which carries the
    // nodes below it into world space. Without a Transform the pose's own node 0 stays.
    if (GameObject* go = animator.GetGameObjectPtr())
        if (Transform* t = go->QueryComponent<Transform>())
        {
            const Vector3f p = t->GetPosition();
            const Quaternionf q = t->GetRotation();
            const Vector3f s = t->GetWorldScaleLossy();
            local[0].t = kinema::float3(p.x, p.y, p.z);
            local[0].q = kinema::float4(q.x, q.y, q.z, q.w);
            local[0].s = kinema::float3(s.x, s.y, s.z);
        }
    // Parents come before their children.
    global.resize(count);
    // One forward pass is enough because global[parent] is finished before a child reads it. A
    // node whose parent is negative or not earlier in the array keeps its local transform, as a
    // root does.
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t parent = skeleton->m_Node[i].m_ParentId;
        global[i] = parent >= 0 && uint32_t(parent) < i ? kinema::math::xformMul(global[size_t(parent)], local[i]) : local[i];
    }
    // The root's rotation from its parents' local rotations.
    kinema::float4 q(0.0f, 0.0f, 0.0f, 1.0f);
    // Walks up from the root node, putting each parent on the left: for the chain 5, 2, 0 the
    // result is q0 * q2 * q5. An out-of-range rootNode starts at node 0.
    for (int32_t n = rootNode >= 0 && uint32_t(rootNode) < count ? rootNode : 0; n >= 0; n = skeleton->m_Node[n].m_ParentId)
        q = kinema::math::quatMul(local[size_t(n)].q, q);
    rootRotation = kinema::math::quatNormalize(q);
    return true;
}

void AnimatorSkinMatrixJob(SkinMatrixJobRecord* record)
{
    if (record == nullptr)
        return;
    Animator* animator = static_cast<Animator*>(record->animator);
    std::vector<kinema::xform> global;
    kinema::float4 rootRotation;
    const int32_t count = record->boneCount;
    Matrix4x4f* out = record->output;
    if (animator != nullptr && GetAnimatorSkinningPose(*animator, record->rootNode, global, rootRotation))
    {
        // Reported, not fatal: the matrices are still written.
        if ((reinterpret_cast<uintptr_t>(out) & 15) != 0)
            DebugStringToFile("Skin matrices must be 16-byte aligned", 0, __FILE__, __LINE__, kError, animator->GetInstanceID());
        Matrix4x4f inverseRoot;
        inverseRoot.SetIdentity();
        if (record->worldSpace == 0)
        {
            // The same fallback to node 0 as in GetAnimatorSkinningPose, so position and rotation
            // come from one node.
            const int32_t root = record->rootNode >= 0 && size_t(record->rootNode) < global.size() ? record->rootNode : 0;
            const kinema::float4 inv = kinema::math::quatConj(rootRotation);
            // The inverse of a rotation followed by a translation t rotates by inv and moves by
            // -(inv * t). An unrotated root at (0, 2, 0) gives (0, -2, 0), which brings a bone at
            // (0, 3, 0) to (0, 1, 0). The root's scale is not divided out.
            const kinema::float3 t = kinema::math::scale3(kinema::math::quatRotate(inv, global[size_t(root)].t), -1.0f);
            inverseRoot.SetTR(Vector3f(t.x, t.y, t.z), Quaternionf(inv.x, inv.y, inv.z, inv.w));
        }
        const Matrix4x4f* bindPoses = nullptr;
        // All or nothing: with fewer bind poses than bones none is applied, which keeps
        // bindPoses[i] in range.
        if (record->meshData != nullptr && record->meshData->bindPoses.size() >= size_t(count > 0 ? count : 0))
            bindPoses = record->meshData->bindPoses.data();
        for (int32_t i = 0; i < count; ++i)
        {
            // Bind poses and output go by bone, the global pose by skeleton node; a bone whose
            // node is out of range gets the identity.
            const int32_t node = record->boneIndices[i];
            Matrix4x4f m;
            if (node < 0 || size_t(node) >= global.size())
                m.SetIdentity();
            else if (record->worldSpace != 0)
                m = SkinJobMatrixOf(global[size_t(node)]);
            else
            {
                m = SkinJobMultiply(inverseRoot, SkinJobMatrixOf(global[size_t(node)]));
                if (bindPoses != nullptr)
                    m = SkinJobMultiply(m, bindPoses[i]);
            }
            SkinJobSetLastRow(m);
            out[i] = m;
        }
    }
    else
    {
        DebugStringToFile("no animated pose. thread failure.", 0, __FILE__, __LINE__, kError, animator != nullptr ? animator->GetInstanceID() : 0);
        for (int32_t i = 0; i < count; ++i)
            out[i].SetIdentity();
    }
    // Runs after a failed pose too, so the mesh data reference and the record are given up on both
    // paths.
    if (record->release != 0)
    {
        if (record->meshData != nullptr)
            record->meshData->Release();
        delete record;
    }
}
