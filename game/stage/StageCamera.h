// The camera rig of the free-roaming stage scenes: the view the director
// asks for (field of view, orbit about the pivot, offset, tilt and an idle
// sway), the wrapped main camera easing towards it while rendering into a
// texture of the 16:9 view size, the camera zones that blend the view by
// the pivot's distance, the authored camera shots and the character
// markers that place each slot's actor.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"

namespace Game
{
struct GameViewEffects;

struct StageCameraView : System::Object
{
    float m_fFov;
    ZeruzEngine::Vector3 m_orbit;
    ZeruzEngine::Vector3 m_offset;
    ZeruzEngine::Vector3 m_tilt;
    float m_fSwayIntensity;
    ZeruzEngine::Vector3 m_swayAmplitude;

    void Ctor();
    void CopyFrom(Ref<StageCameraView> other);
    // Euler angles blend as plain numbers: 350 and 10 halfway give 180.
    void LerpTo(Ref<StageCameraView> other, float t);
    ZERUZ_CLASS(StageCameraView, System::Object, "Game.dll", "Game", "StageCameraView");
};

struct StageCamera : System::Object
{
    static constexpr const char kTargetName[] = "StageCameraTarget";
    // Below this frame time the sway holds still (a 120 Hz frame).
    static constexpr float kSwayMinStep = 0.008333334f;
    static constexpr int32_t kCullingLayers[4] = {0x1, 0x400, 0x800, 0x8000};
    static constexpr int32_t kFormatARGB32 = 0;
    static constexpr int32_t kDepthBits = 24;
    static constexpr const char* kGlobalNames[11] = {"_StagePalette",     "_StagePaletteB", "_StagePaletteBlend", "_StageFogDensity",
                                                     "_StageFogStart",    "_StageFogEnd",   "_StageFogFalloff",   "_StageFogTexture",
                                                     "_StageFogMask",     "_StageFogValue", "_StageTint"};
    static constexpr const char* kTextureResources[2] = {"Textures/StageNoise", "Textures/StageGradient"};
    static constexpr const char* kTextureGlobals[2] = {"_StageNoiseTex", "_StageGradientTex"};

    ZeruzEngine::Vector3 m_swayFrom;
    ZeruzEngine::Vector3 m_swayTo;
    ZeruzEngine::Vector3 m_swayElapsed;
    ZeruzEngine::Vector3 m_unused;
    ZeruzEngine::Vector3 m_swayCurrent;
    ZeruzEngine::Vector3 m_swayDuration;
    Ref<GameViewEffects> m_hEffects;
    Ref<ZeruzEngine::Camera> m_hCamera;
    Ref<ZeruzEngine::RenderTexture> m_hTarget;
    Ref<SceneNode> m_hNode;

    void Ctor(Ref<ZeruzEngine::GameObject> go);
    void ResetSway();
    Ref<ZeruzEngine::Camera> GetCamera() { return m_hCamera; }
    Ref<ZeruzEngine::Transform> GetTransform() { return m_hNode->m_hTransform; }
    Ref<ZeruzEngine::RenderTexture> GetTarget() { return m_hTarget; }
    void UpdateSway(float dt, float intensity, ZeruzEngine::Vector3 amplitude);
    void Update(Ref<StageCameraView> view, float dt, ZeruzEngine::Vector3 pivot);
    void OnSceneStart() {}
    void OnSceneEnd() {}
    ZERUZ_CLASS(StageCamera, System::Object, "Game.dll", "Game", "StageCamera");

private:
    static void LoadTextures();
};

struct StageCameraZone : ZeruzEngine::MonoBehaviour
{
    float m_fHeight;
    Ref<ZeruzEngine::AnimationCurve> m_hWeightCurve;
    Ref<StageCameraView> m_hView;

    void Ctor();
    float GetWeight(ZeruzEngine::Vector3 point);
    ZERUZ_CLASS(StageCameraZone, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "StageCameraZone");
};

struct StageCameraShot : ZeruzEngine::MonoBehaviour
{
    float m_fFov;
    float m_fBlendIn;
    float m_fBlendOut;
    float m_fHold;

    void Ctor();
    float GetLength() { return m_fBlendIn + m_fHold + m_fBlendOut; }
    ZERUZ_CLASS(StageCameraShot, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "StageCameraShot");
};

// Places the character of one slot (0 the player) in a stage scene.
struct StageCharacterMarker : ZeruzEngine::MonoBehaviour
{
    int32_t m_slot;

    void Ctor() { m_slot = 0; }
    ZERUZ_CLASS(StageCharacterMarker, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "StageCharacterMarker");
};
}  // namespace Game
