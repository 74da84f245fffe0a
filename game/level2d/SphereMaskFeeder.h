// Hands a sphere that follows a reference transform (the target, or the
// component's own) to the materials of a list of renderers through one
// shared property block, so their shaders can mask or reveal by it.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/MaterialPropertyBlock.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct SphereMaskFeeder : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kCentreProperty[] = "_SphereMaskCentre";
    static constexpr const char kRadiusProperty[] = "_SphereMaskRadius";

    Ref<ZeruzEngine::Transform> target;
    Ref<List<Ref<ZeruzEngine::Renderer>>> renderers;
    float radiusFactor;
    Ref<ZeruzEngine::Transform> m_hOwnTransform;
    ZeruzEngine::Vector4 m_vCentre;
    float m_fScale;

    // Shared by every feeder; made with the ids on first use.
    static inline Ref<ZeruzEngine::MaterialPropertyBlock> s_hBlock;
    static inline int32_t s_iCentreId = -1;
    static inline int32_t s_iRadiusId = -1;

    void Ctor();
    void Awake() { CacheTransform(); }
    void Update() { Refresh(); }
    void CacheTransform();
    void Refresh();
    void UpdateCentre();
    void ApplyToRenderers();
    ZERUZ_CLASS(SphereMaskFeeder, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SphereMaskFeeder");
};
}  // namespace Game
