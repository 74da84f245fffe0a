// The reflection probes as the deferred reflections read them.
#include "Runtime/Camera/DeferredReflectionProbeSource.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RenderLoops/DeferredReflectionProbes.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A null texture falls back to the black cube. If that is missing too, the ID and dimension are
// written as 0, so a probe left over from earlier use never keeps its old cube. The decode values
// are copied as given either way, so the caller must pass ones that suit the fallback.
void SetCube(DeferredReflectionProbe& p, Texture* texture, const DecodeValues& decode)
{
    if (texture == nullptr)
        texture = GetBlackCubeTexture();
    p.textureID = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID(false)) : 0;
    p.dimension = texture != nullptr ? static_cast<int32_t>(texture->GetDimension()) : 0;
    for (int i = 0; i < 4; ++i)
        p.decode[i] = decode.v[i];
}

// Appends to out without clearing it, and adds nothing when there is no manager.
void CollectProbes(std::vector<DeferredReflectionProbe>& out)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr)
        return;
    for (ReflectionProbe* probe : manager->GetProbes())
    {
        // Card probes hold no cube.
        if (probe == nullptr || probe->m_Type != ReflectionProbe::kTypeCube)
            continue;
        DeferredReflectionProbe p;
        p.centre = probe->GetBoxCenter();
        p.extents = probe->GetBoxExtents();
        // Without a game object or a Transform the position keeps its default, and the probe is
        // still added.
        if (GameObject* go = probe->GetGameObjectPtr())
            if (Transform* t = go->QueryComponent<Transform>())
                p.position = t->GetPosition();
        p.blendDistance = probe->m_BlendDistance;
        p.importance = probe->m_Importance;
        p.boxProjection = probe->m_BoxProjection;
        SetCube(p, dynamic_cast<Texture*>(Object::IDToPointer(probe->GetTexture())), probe->GetDecodeValues());
        out.push_back(p);
    }
}

bool DefaultReflection(DeferredReflectionProbe& out)
{
    // Start from a fresh record, so no box, blend or position from the caller's earlier use
    // remains.
    out = DeferredReflectionProbe();
    ReflectionProbes* manager = GetReflectionProbes();
    // Starts as true, and a missing manager or a black default both take the fallback below.
    bool black = true;
    Texture* texture = manager != nullptr ? manager->GetDefaultReflectionTexture(black) : nullptr;
    if (manager == nullptr || black)
    {
        // The record is filled even though the result is false, so a caller that ignores the
        // result still reads a complete cube entry.
        SetCube(out, nullptr, GetProbeTextureDecodeValues(nullptr, 1.0f));
        return false;
    }
    SetCube(out, texture, manager->GetDefaultReflectionDecodeValues(texture));
    return true;
}
} // namespace

void InstallDeferredReflectionProbeSource()
{
    DeferredReflectionProbeHooks& hooks = GetDeferredReflectionProbeHooks();
    hooks.collect = &CollectProbes;
    hooks.defaultReflection = &DefaultReflection;
}

void UninstallDeferredReflectionProbeSource()
{
    // Assigning a default-constructed set replaces both hooks at once.
    GetDeferredReflectionProbeHooks() = DeferredReflectionProbeHooks{};
}
