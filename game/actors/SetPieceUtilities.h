// Small pieces the level's set pieces use: a zone that restarts the run
// when the player reaches it inside a window of level frames, a box that
// gathers listed meshes' renderers and merges them into one mesh, and a
// damped spring on a value in 0..1.
#pragma once
#include <cstdint>

#include "game/probes/TriggerZone.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
struct RestartZone : TriggerZone
{
    // Obstacle-style contact with the player.
    static constexpr int32_t kPlayerTestKind = 2;
    alignas(8) int32_t m_iFirstFrame;
    int32_t m_iLastFrame;
    // Above 0 the zone offers the restart with this key, once.
    float m_fOfferKey;
    bool m_bSoft;
    int32_t m_iRestartId;
    bool m_bHit;

    void Ctor();
    void Init() override;
    void Reset() override;
    void Tick(float dt, float levelTime) override;
    void Fire() override;
    bool InWindow();
    ZERUZ_CLASS(RestartZone, TriggerZone, "Game.dll", "Game", "RestartZone");
};

struct MeshCombineVolume : ZeruzEngine::MonoBehaviour
{
    // Only renderers of this material when set.
    Ref<ZeruzEngine::Material> m_hMaterial;
    Ref<List<Ref<ZeruzEngine::Mesh>>> m_hMeshes;

    void Ctor() { m_hMeshes = rt::New<List<Ref<ZeruzEngine::Mesh>>>(); }
    ZeruzEngine::Bounds GetBounds();
    bool Accepts(Ref<ZeruzEngine::Renderer> renderer);
    void Collect(Ref<List<Ref<ZeruzEngine::Renderer>>> renderers);
    void RemoveMissing();
    void DestroyFound(Ref<ZeruzEngine::Object> object);
    ZERUZ_CLASS(MeshCombineVolume, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MeshCombineVolume");
};

struct SpringValue : System::Object
{
    float m_fMass;
    float m_fStiffness;
    float m_fDamping;
    float m_fRest;
    float m_fPosition;
    float m_fVelocity;
    float m_fOutputScale;

    void Init(float outputScale, float mass, float stiffness, float damping, float rest);
    void Reset();
    float GetOffset() { return (m_fPosition - m_fRest) * m_fOutputScale; }
    void PushUp(float amount);
    void PushDown(float amount);
    void Step(float delta);
    ZERUZ_CLASS(SpringValue, System::Object, "Game.dll", "Game", "SpringValue");
};
}  // namespace Game
