// The characters of a stage scene.  Each character marker's object is
// re-parented under a root node and a turning pivot, remembers its pose,
// has its animator parameters reset and is updated once per frame by the
// director; slot 0 is walked by the player camera-relative, kept on the
// ground by a downward ray and slid along walls by five short probes.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Geometry.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace ZeruzEngine
{
struct RaycastHit;
}

namespace Game
{
struct CharacterModel;
struct StageDirector;

struct StageActor : System::Object
{
    static constexpr const char kPivotName[] = "StagePivot";
    // The animator's floats and layers a reset clears.
    static constexpr const char* kResetFloats[3] = {"Speed", "Turn", "Lean"};
    static constexpr const char kGestureLayer[] = "Gesture";
    static constexpr const char kWalkLayer[] = "Walk";

    int32_t m_slot;
    float m_fSpeedFactor;
    ZeruzEngine::Vector2 m_inputScale;
    Ref<SceneNode> m_hNode;
    bool m_visible;
    Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> m_hRenderers;
    Ref<SceneNode> m_hBody;
    Ref<SceneNode> m_hPivot;
    Ref<TransformState> m_hInitialPose;
    Ref<CharacterModel> m_hModel;

    void Ctor();
    void Ctor(int32_t slot, Ref<ZeruzEngine::GameObject> marker);
    virtual void Reset();
    virtual void Update(Ref<StageDirector> director, float dt);
    void SetVisible(bool visible);

    Ref<SceneNode> GetNode() { return m_hNode; }
    Ref<SceneNode> GetBody() { return m_hBody; }
    Ref<ZeruzEngine::Transform> GetPivotTransform() { return m_hPivot->m_hTransform; }
    Ref<CharacterModel> GetModel() { return m_hModel; }
    void SetModel(Ref<CharacterModel> model) { m_hModel = model; }
    bool IsVisible() { return m_visible; }
    void SetSpeedFactor(float f) { m_fSpeedFactor = f; }
    void SetInputScale(ZeruzEngine::Vector2 s) { m_inputScale = s; }
    ZeruzEngine::Vector3 GetPosition();
    // The model's anchors; without a model (or anchor) the node's position.
    ZeruzEngine::Vector3 GetModelAnchorPosition();
    ZeruzEngine::Vector3 GetModelSecondAnchorPosition();
    ZERUZ_CLASS(StageActor, System::Object, "Game.dll", "Game", "StageActor");
};

struct StagePlayerActor : StageActor
{
    static constexpr const char kTurnParameter[] = "Turn";
    static constexpr const char kSpeedParameter[] = "Speed";
    static constexpr const char kGroundLayer[] = "StageGround";
    static constexpr float kDeadZone = 0.1f;
    static constexpr float kMaxCoast = 0.5f;
    static constexpr float kWalkSpeed = 2.1f;
    static constexpr float kCoastFactor = 0.3f;
    static constexpr float kGroundRise = 1.0f;
    static constexpr float kGroundReach = 2.0f;
    static constexpr float kWallHeight = 0.5f;
    static constexpr float kWallReach = 0.4f;
    static constexpr float kWallAngles[5] = {0.0f, -30.0f, 30.0f, -60.0f, 60.0f};

    ZeruzEngine::Vector2 m_smoothedInput;
    float m_fCoastSpeed;
    ZeruzEngine::Vector3 m_moveDirection;
    ZeruzEngine::Vector3 m_facing;
    ZeruzEngine::Plane m_facingPlane;
    // Resolved once: the ground layer's mask (at construction) and the
    // animator's parameter hashes (at the first frame with an animator).
    int32_t m_groundMask;
    int32_t m_turnHash;
    int32_t m_speedHash;
    bool m_hashesReady;

    void Ctor();
    void Ctor(int32_t slot, Ref<ZeruzEngine::GameObject> marker);
    void Reset() override;
    void Update(Ref<StageDirector> director, float dt) override;
    void Move(ZeruzEngine::Vector3 offset);
    // One frame of walking with the given input axes, relative to the
    // camera's forward vector; the animator's turn value is returned.
    float Walk(ZeruzEngine::Vector3 cameraForward, float dt, ZeruzEngine::Vector2 input);
    ZERUZ_CLASS(StagePlayerActor, StageActor, "Game.dll", "Game", "StagePlayerActor");

private:
    void SetPosition(ZeruzEngine::Vector3 p);
    void InitCaches();
    static int32_t GroundMask();
};
}  // namespace Game
