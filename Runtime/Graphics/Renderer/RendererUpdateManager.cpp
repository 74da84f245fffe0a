#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
const uint32_t kRendererUpdateKinds = KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale) |
    KindBit(kTransformChangeRendererMark);
}

AABB TransformAABB(const AABB& local, const Matrix4x4f& m)
{
    AABB out;
    out.center = m.MultiplyPoint3(local.center);
    const Vector3f& e = local.extent;
    out.extent.x = std::fabs(m.Get(0, 0)) * e.x + std::fabs(m.Get(0, 1)) * e.y + std::fabs(m.Get(0, 2)) * e.z;
    out.extent.y = std::fabs(m.Get(1, 0)) * e.x + std::fabs(m.Get(1, 1)) * e.y + std::fabs(m.Get(1, 2)) * e.z;
    out.extent.z = std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z;
    return out;
}

int RendererUpdateManager::RegisterRendererType(int rendererType, RendererUpdateFunction update, RendererFinishFunction finish,
    RendererSingleUpdateFunction single)
{
    TypeEntry& t = m_Types[rendererType];
    // Without the dispatcher yet (classes set up before the engine's
    // start-up records ran), the system is taken when the first renderer
    // of the kind arrives.
    t.systemPending = GetTransformChangeDispatch() == nullptr;
    if (t.system < 0 && !t.systemPending)
        t.system = GetTransformChangeDispatch()->RegisterSystem(GetRendererTypeName(rendererType), kRendererUpdateKinds);
    t.update = update;
    t.finish = finish;
    t.single = single;
    return t.system;
}

void RendererUpdateManager::UnregisterRendererType(int rendererType)
{
    TypeEntry& t = m_Types[rendererType];
    if (t.system >= 0 && GetTransformChangeDispatch() != nullptr)
        GetTransformChangeDispatch()->UnregisterSystem(t.system);
    t = TypeEntry();
}

void RendererUpdateManager::SetPreUpdateCallback(int rendererType, RendererPreUpdateFunction callback)
{
    m_Types[rendererType].preUpdate = callback;
}

void RendererUpdateManager::AddRenderer(Renderer& renderer)
{
    TypeEntry& t = m_Types[renderer.GetRendererType()];
    if (t.systemPending && GetTransformChangeDispatch() != nullptr)
    {
        t.systemPending = false;
        t.system = GetTransformChangeDispatch()->RegisterSystem(GetRendererTypeName(renderer.GetRendererType()), kRendererUpdateKinds);
    }
    if (t.system < 0 || renderer.GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = renderer.GetGameObject().QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    GetTransformChangeDispatch()->SetSystemInterested(transform->GetTransformAccess(), t.system, true);
    ++t.registered;
    MarkDirty(renderer);
}

void RendererUpdateManager::RemoveRenderer(Renderer& renderer, GameObject* gameObject)
{
    TypeEntry& t = m_Types[renderer.GetRendererType()];
    if (t.system < 0 || gameObject == nullptr)
        return;
    Transform* transform = gameObject->QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    // Another renderer of the same kind on the game object keeps the interest.
    GameObject& go = *gameObject;
    bool otherOfKind = false;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Renderer* other = dynamic_cast<Renderer*>(go.ComponentAt(i));
        if (other != nullptr && other != &renderer && other->IsInScene() && other->GetRendererType() == renderer.GetRendererType())
            otherOfKind = true;
    }
    if (!otherOfKind)
        GetTransformChangeDispatch()->SetSystemInterested(transform->GetTransformAccess(), t.system, false);
    if (t.registered > 0)
        --t.registered;
}

void RendererUpdateManager::MarkDirty(Renderer& renderer)
{
    const TypeEntry& t = m_Types[renderer.GetRendererType()];
    if (t.system < 0 || renderer.GetGameObjectPtr() == nullptr)
        return;
    Transform* transform = renderer.GetGameObject().QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    TransformAccess a = transform->GetTransformAccess();
    const uint64_t bit = 1ull << t.system;
    MarkSubtreeChanged(a.hierarchy, static_cast<int32_t>(a.index), bit, 0);
    GetTransformChangeDispatch()->QueueHierarchy(a.hierarchy);
}

bool RendererUpdateManager::IsDirty(const Renderer& renderer) const
{
    const TypeEntry& t = m_Types[renderer.GetRendererType()];
    if (t.system < 0 || renderer.GetGameObjectPtr() == nullptr)
        return false;
    Transform* transform = renderer.GetGameObject().QueryComponent<Transform>();
    if (transform == nullptr)
        return false;
    TransformAccess a = transform->GetTransformAccess();
    return (a.hierarchy->changed[a.index] & (1ull << t.system)) != 0;
}

void RendererUpdateManager::UpdateRendererIfDirty(Renderer& renderer)
{
    const TypeEntry& t = m_Types[renderer.GetRendererType()];
    if (t.single == nullptr || !IsDirty(renderer))
        return;
    Transform* transform = renderer.GetGameObject().QueryComponent<Transform>();
    TransformAccess a = transform->GetTransformAccess();
    a.hierarchy->changed[a.index] &= ~(1ull << t.system);
    t.single(renderer, m_PassNumber);
}

void RendererUpdateManager::SweepCallback(void* userData, unsigned, const TransformAccess* accesses, const uint64_t* changedMasks, unsigned count)
{
    RendererUpdateManager& m = *static_cast<RendererUpdateManager*>(userData);
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        const TypeEntry& t = m.m_Types[type];
        if (t.system < 0 || t.update == nullptr)
            continue;
        const uint64_t bit = 1ull << t.system;
        // Runs of accesses changed for this kind go to its update in one call.
        TransformAccess run[kTransformChangedBatchSize];
        unsigned n = 0;
        for (unsigned i = 0; i < count; ++i)
            if ((changedMasks[i] & bit) != 0 && n < kTransformChangedBatchSize)
                run[n++] = accesses[i];
        if (n > 0)
            t.update(m.m_Passes[type], run, n);
    }
}

void RendererUpdateManager::UpdateAll()
{
    ++m_PassNumber;
    uint64_t systems = 0;
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        TypeEntry& t = m_Types[type];
        if (t.system < 0)
            continue;
        if (t.preUpdate != nullptr)
            t.preUpdate();
        systems |= 1ull << t.system;
        RendererUpdatePass& pass = m_Passes[type];
        pass.passNumber = m_PassNumber;
        pass.deferred.resize(t.registered);
        pass.deferredCount.store(0, std::memory_order_relaxed);
    }
    if (systems == 0)
        return;
    GetTransformChangeDispatch()->FindChangedTransforms(systems, &SweepCallback, this, nullptr);
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        TypeEntry& t = m_Types[type];
        if (t.system < 0)
            continue;
        RendererUpdatePass& pass = m_Passes[type];
        if (t.finish != nullptr)
            t.finish(pass);
        // Kept for the next pass: no allocation per pass once it has grown.
        pass.deferred.clear();
    }
}

namespace
{
RendererSkinningHook s_RendererSkinningHook = nullptr;
}

void SetSkinningHook(RendererSkinningHook hook)
{
    s_RendererSkinningHook = hook;
}

RendererSkinningHook GetSkinningHook()
{
    return s_RendererSkinningHook;
}

RendererUpdateManager& GetRendererUpdateManager()
{
    static RendererUpdateManager s_Manager;
    return s_Manager;
}
