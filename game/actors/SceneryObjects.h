// Level-bound scenery helpers: plain level objects (not actors) that the
// runner initialises, seeks and ticks with the rest of its list.
#pragma once
#include <cstdint>

#include "game/levelobjects/LevelObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
struct LevelTrack;

// Puts its transform back to an authored local pose at start and on every
// seek.  The scale defaults to zero, so a pose must be authored in full.
struct LocalPoseRestorer : LevelObject
{
    ZeruzEngine::Vector3 m_vLocalPosition;
    ZeruzEngine::Vector3 m_vLocalScale;
    ZeruzEngine::Quaternion m_qLocalRotation;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { ApplyPose(); }
    void ApplyPose();
    ZERUZ_CLASS(LocalPoseRestorer, LevelObject, "Game.dll", "Game", "LocalPoseRestorer");
};

// Steps every mesh filter below it through one mesh list, a mesh per change
// of the level frame, each filter from its own random start.
struct MeshFlipbook : LevelObject
{
    Ref<List<Ref<ZeruzEngine::Mesh>>> m_hMeshes;
    Ref<rt::Array<Ref<ZeruzEngine::MeshFilter>>> m_hFilters;
    Ref<rt::Array<int32_t>> m_iIndices;
    int32_t m_iLastStep;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void Tick(float dt, float levelTime) override;
    ZERUZ_CLASS(MeshFlipbook, LevelObject, "Game.dll", "Game", "MeshFlipbook");
};

// Rides the level's default track at a constant rate from its start frame
// (backwards before it), beside and above the track by its offsets.
struct TrackFollower : LevelObject
{
    float m_fStartDistance;
    float m_fLateral;
    float m_fHeight;
    float m_fSpeed;
    int32_t m_iStartFrame;
    ZeruzEngine::Vector3 m_vRotationOffset;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<LevelTrack> m_hTrack;

    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override;
    void Tick(float dt, float levelTime) override;
    float Distance(float t);
    void Sample(float d, ZeruzEngine::Vector3* position, ZeruzEngine::Quaternion* rotation);
    void Place(bool smooth, float d, float k);
    ZERUZ_CLASS(TrackFollower, LevelObject, "Game.dll", "Game", "TrackFollower");
};

// Advances the particle systems below it by the level's own delta time, so
// they follow pauses and seeks; the first step after a seek restarts them.
struct ParticleStepper : LevelObject
{
    Ref<ZeruzEngine::GameObject> m_hObject;
    Ref<rt::Array<Ref<ZeruzEngine::ParticleSystem>>> m_hSystems;
    bool m_bRestart;

    void Ctor();
    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { m_bRestart = true; }
    void Tick(float dt, float levelTime) override;
    ZERUZ_CLASS(ParticleStepper, LevelObject, "Game.dll", "Game", "ParticleStepper");
};
}  // namespace Game
