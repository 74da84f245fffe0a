// The wave section's actor: the height field the player rides on (two
// travelling waves strongest around the player plus a static relief read
// once from a texture's alpha into a byte grid), the tilt of a body resting
// on it, and the per-frame upload of the same values to the water
// renderers so that the drawn water and the height the game uses agree.
#pragma once
#include <cstdint>

#include "game/actors/LevelActor.h"
#include "game/scene/RendererPropertyBlock.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
struct LevelProp;
struct SceneNode;

// A prop the runner spawned that floats on the wave surface; a nested one
// sits one level deeper and is turned back against its parent's yaw.
struct FloatingProp : System::Object
{
    bool m_bNested;
    Ref<LevelProp> m_hProp;
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZERUZ_CLASS(FloatingProp, System::Object, "Game.dll", "Game", "FloatingProp");
};

// A decoration that floats on the wave surface: its rest pose taken at
// set-up and the smoothed surface tilt put on top of the rest rotation.
struct FloatingDecoration : System::Object
{
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZeruzEngine::Vector3 m_vRestPosition;
    ZeruzEngine::Quaternion m_qRestRotation;
    ZeruzEngine::Quaternion m_qTilt;
    void Ctor();
    ZERUZ_CLASS(FloatingDecoration, System::Object, "Game.dll", "Game", "FloatingDecoration");
};

struct WaveRideActor : LevelActor
{
    // The shader-id table's entries of the surface values, in upload order.
    static constexpr int32_t kFirstWaterEntry = 23;
    static constexpr int32_t kLastWaterEntry = 39;
    // Far enough that every query point lies outside the relief rectangle.
    static constexpr float kNoZone = -100000.0f;
    // How far the water meshes' bounds grow so displaced water is never culled.
    static constexpr float kBoundsGrowXZ = 100.0f;
    static constexpr float kBoundsGrowY = 200.0f;

    Ref<ZeruzEngine::AnimationCurve> m_hPhaseCurve;
    float m_fWaveRadius;
    float m_fAmplitudeA;
    float m_fFrequencyAX;
    float m_fFrequencyAZ;
    float m_fAmplitudeB;
    float m_fFrequencyBX;
    float m_fFrequencyBZ;
    Ref<ZeruzEngine::Texture2D> m_hHeightTexture;
    Ref<ZeruzEngine::Material> m_hWaterMaterial;
    Ref<ZeruzEngine::Material> m_hWaterMaterialB;
    Ref<ZeruzEngine::Material> m_hWaterMaterialC;
    Ref<ZeruzEngine::Material> m_hWaterMaterialD;
    int32_t m_iGridWidth;
    int32_t m_iGridHeight;
    Ref<rt::Array<uint8_t>> m_hHeightGrid;
    ZeruzEngine::Vector3 m_vZoneHalfSize;
    ZeruzEngine::Vector3 m_vZoneForward;
    ZeruzEngine::Vector3 m_vZoneRight;
    ZeruzEngine::Vector3 m_vZoneCentre;
    Ref<RendererPropertyBlock> m_hWaterBlock;
    int32_t m_iActiveZone;
    Ref<rt::Array<Ref<ZeruzEngine::Transform>>> m_hZones;
    int32_t m_iNearFinish;
    float m_fNearFinishDistance;
    float m_fPull;
    float m_fCloseness;
    Ref<rt::Array<ZeruzEngine::Vector3>> m_hFinishPoints;

    void Ctor();

    float GetSurfaceHeight(ZeruzEngine::Vector3 point, float phase, ZeruzEngine::Vector3 centre);
    float ComputeSurfaceHeight(ZeruzEngine::Vector3 point, float phase, float amplitudeA, float amplitudeB, ZeruzEngine::Vector3 centre,
                               ZeruzEngine::Vector3 zoneCentre, ZeruzEngine::Vector3 zoneForward, ZeruzEngine::Vector3 zoneRight,
                               float reliefScale, float halfLength, float halfWidth);
    // Euler angles in degrees (pitch, 0, roll) of a body resting at the
    // point with the given unit axes.
    ZeruzEngine::Vector3 GetSurfaceTiltAngles(ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 forward, ZeruzEngine::Vector3 right,
                                              float phase, ZeruzEngine::Vector3 centre);
    ZeruzEngine::Quaternion GetSurfaceTilt(ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 forward, ZeruzEngine::Vector3 right, float phase,
                                           ZeruzEngine::Vector3 centre);
    float GetSurfaceSlope(ZeruzEngine::Vector3 point, ZeruzEngine::Vector3 offset, float phase, ZeruzEngine::Vector3 centre);
    // Reads the relief texture's alpha once; later calls keep the grid.
    void BuildHeightGrid();
    float SampleHeightGrid(int32_t column, int32_t row);

    // Makes the water block and adds every renderer drawn with one of the
    // water materials; each mesh's bounds grow once however many renderers
    // share it.  Renderers without a mesh stay out.
    void CollectWaterRenderers(Ref<rt::Array<Ref<ZeruzEngine::Renderer>>> renderers);
    bool IsWaterMaterial(Ref<ZeruzEngine::Material> material);
    // The first active zone places the relief rectangle; with none the
    // rectangle moves far away and keeps its axes and size.
    void PlaceReliefZone();
    // The lateral pull toward the first finish point within the pull radius
    // of the root (horizontally), faded out once the root has passed it on z
    // and zero while the root is within a unit of it on x; pull and
    // closeness follow their targets at 8 per second.  Returns the pull.
    float UpdateFinishPull(float dt, ZeruzEngine::Vector3 root, float pullRadius, float launchRadius);
    // Writes the frame's surface values into the water block and pushes it.
    void UploadSurface(float phase, ZeruzEngine::Vector3 centre, ZeruzEngine::Vector3 body);

    // --- riding: the seek, the body tilt, the launch path, the props on the
    // body and the floating decorations.
    static constexpr const char kLaunchState[] = "WaveLaunch";
    static constexpr const char* kMountParameters[3] = {"Lean", "Steer", "Speed"};
    Ref<ZeruzEngine::GameObject> m_hRidePropObject;
    float m_fTiltSpeed;
    float m_fSectionValue;
    Ref<ZeruzEngine::Transform> m_hHandTarget;
    int32_t m_iWaveEndFrame;
    Ref<ZeruzEngine::Component> m_hMountProp;
    int32_t m_iMountFrame;
    bool m_bSnapHeightPending;
    ZeruzEngine::Quaternion m_qBodyTilt;
    float m_fLaunchTime;
    bool m_bLaunched;
    ZeruzEngine::Vector3 m_vLaunchTarget;
    Ref<List<Ref<FloatingProp>>> m_hFloatingProps;
    Ref<List<Ref<FloatingDecoration>>> m_hFloatingDecorations;
    Ref<ZeruzEngine::Animator> m_hRidePropAnimator;
    Ref<ZeruzEngine::Material> m_hRidePropMaterial;
    Ref<ZeruzEngine::Animator> m_hMountAnimator;
    // Stand-ins for what the level's settings and the wave tunables give:
    // the blend away from the wave (0 full wave, 1 none), the launch reach
    // and its travel and height over seconds, and the pull's reach.
    float m_fWaveBlend;
    float m_fLaunchRadius;
    Ref<ZeruzEngine::AnimationCurve> m_hLaunchTravelCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hLaunchHeightCurve;

    float m_fPullRadius;
    // The camera's lift and push by the closeness to a finish point, and the
    // player track's lift by its distance over the pull radius.
    Ref<ZeruzEngine::AnimationCurve> m_hCameraCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hPlayerLiftCurve;
    float m_fCameraLiftScale;
    float m_fCameraPushScale;
    void OnTracksUpdated(Ref<TrackedObject> cameraTrack, Ref<TrackedObject> playerTrack) override;

    // A coloured copy of the named quad prefab under the parent at the local
    // pose, its mesh its own (sunk half a unit with the flag) and every
    // vertex coloured; kept out of saved scenes.
    static constexpr const char kColouredMeshPrefab[] = "Quad";
    Ref<SceneNode> CreateColouredMeshNode(Ref<ZeruzEngine::GameObject> parent, Ref<System::String> name, bool sink, ZeruzEngine::Vector3 position,
                                          ZeruzEngine::Vector3 scale, ZeruzEngine::Color colour);

    // The fixed names the set-up searches the level's scene for.
    static constexpr const char kZoneTag[] = "WaveZone";
    static constexpr const char kFinishPointName[] = "WaveFinish";
    static constexpr const char kFloatingPropsName[] = "WaveFloatingProps";
    static constexpr const char kDecorationsName[] = "WaveDecorations";

    void Init(Ref<LevelRunner> runner) override;
    void OnSeek() override { Restart(); }
    // Before the players move: the height and the ride mode hold for this
    // frame's move, and a seek's snapped height lands before it.
    void TickEarly(float dt, float levelTime) override
    {
        UpdateSurface(dt, levelTime);
        UpdateSectionState(levelTime);
    }
    void Tick(float dt, float levelTime) override { UpdateAlignment(dt, levelTime); }
    void TickAfterPlayers(float dt, float levelTime) override { UpdateRiding(dt, levelTime); }
    void OnCharacterAnimation(int32_t kind, int32_t stateHash, int32_t crossFade, float time) override;
    void Restart();
    void UpdateRiding(float dt, float t);
    // The relief zone, the player's height on the surface and its pull
    // toward a finish point while the wave lasts, the ride modes' timeline
    // and the water's upload.
    void UpdateSurface(float dt, float t);
    // The snapped height after a seek and the nested props' yaw undone.
    void UpdateAlignment(float dt, float t);
    // The wave section's flag and value, every frame.
    void UpdateSectionState(float t);
    // Set-up's decorations: every child of the parent, at its rest pose.
    void CollectDecorations(Ref<ZeruzEngine::Transform> parent);
    // Set-up's floating props: the parent's children the runner spawned,
    // then those one level down under the children it did not.
    void CollectFloatingProps(Ref<ZeruzEngine::Transform> parent);
    // Set-up's scene search under the runner's anchors: the relief zones
    // by tag, the water renderers and the finish points by name.
    void CollectAnchoredObjects(Ref<ZeruzEngine::Transform> first, Ref<ZeruzEngine::Transform> second);
    // The props' Animators and the ride prop's material.
    void FindProps();
    // The frame's wave phase and centre (player 0's reference node).
    float PhaseAt(float t) { return m_hPhaseCurve->Evaluate(t); }
    ZeruzEngine::Vector3 SurfaceCentre();

    ZERUZ_CLASS(WaveRideActor, LevelActor, "Game.dll", "Game", "WaveRideActor");
};
}  // namespace Game
