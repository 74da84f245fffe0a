// Shows a second camera's picture on an object of the scene: the source
// camera draws into a render texture sized from the settings, the texture
// goes on the display object's own material, and an overlay camera that
// draws one layer only shows over it while the view is on.  Switching off
// gives the source camera back exactly what it had at set-up.
#pragma once
#include <cstdint>

#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/CommandBuffer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/RenderTexture.h"

namespace Game
{
struct LevelActor;

struct RenderTextureSettings : System::Object
{
    int32_t m_iWidth;
    int32_t m_iHeight;
    bool m_bScaleWithScreen;
    ZeruzEngine::Vector2 m_vOffsetA;
    ZeruzEngine::Vector2 m_vOffsetB;
    // The source camera's background after the settings change.
    ZeruzEngine::Color m_cBackground;

    void Ctor();
    ZERUZ_CLASS(RenderTextureSettings, System::Object, "Game.dll", "Game", "RenderTextureSettings");
};

struct RenderTextureView : System::Object
{
    static constexpr const char* kOverlayName = "Render Texture Overlay";
    static constexpr const char* kTextureName = "Render Texture View";
    static constexpr const char* kOffsetAProperty = "_ViewOffsetA";
    static constexpr const char* kOffsetBProperty = "_ViewOffsetB";
    static constexpr const char* kOffsetKeyword = "VIEW_OFFSET";
    // Layer 19 only: what the level draws over the picture.
    static constexpr int32_t kOverlayMask = 0x80000;
    static constexpr int32_t kMinSize = 64;
    static constexpr int32_t kDepthBits = 24;
    // Above this the two offsets count as set.
    static constexpr float kOffsetEpsilon = 0.001f;

    rt::Ref<RenderTextureSettings> m_hSettings;
    rt::Ref<ZeruzEngine::Camera> m_hSourceCamera;
    rt::Ref<ZeruzEngine::Camera> m_hOverlayCamera;
    rt::Ref<ZeruzEngine::Material> m_hDisplayMaterial;
    rt::Ref<ZeruzEngine::RenderTexture> m_hTexture;
    float m_fSavedDepth;
    ZeruzEngine::Color m_cSavedBackground;
    int32_t m_iSavedClearFlags;
    // -1 not given yet, 0 off, 1 on.
    int32_t m_iKeywordState;
    bool m_bActive;
    // The owner's screen-change hook calls OnScreenChanged.
    rt::Ref<LevelActor> m_hOwner;
    bool m_bRefreshPending;

    void Ctor(rt::Ref<RenderTextureSettings> settings);
    void Setup(rt::Ref<LevelActor> owner, rt::Ref<ZeruzEngine::GameObject> display, rt::Ref<ZeruzEngine::Camera> source);
    void Activate();
    void Deactivate();
    void Release();
    void OnScreenChanged();
    void Refresh();
    void UpdateMaterial();
    static void SetKeyword(int32_t& state, int32_t wanted, rt::Ref<System::String> keyword,
                           rt::Ref<ZeruzEngine::Material> material);
    float GetOrthoSize();
    rt::Ref<RenderTextureSettings> GetSettings() { return m_hSettings; }
    void EnsureTexture();

    // The names the level scripts use.
    void Bind(rt::Ref<LevelActor> owner, rt::Ref<ZeruzEngine::GameObject> display, rt::Ref<ZeruzEngine::Camera> source)
    {
        Setup(owner, display, source);
    }
    // The refresh waits for the next Update.
    void MarkDirty() { m_bRefreshPending = true; }
    void Update();
    void UpdateSize() { Refresh(); }

    ZERUZ_CLASS(RenderTextureView, System::Object, "Game.dll", "Game", "RenderTextureView");

private:
    void CreateOverlayCamera();
    static float HalfScreenHeight();
};

// Clears the depth buffer after everything else its camera draws.
struct DepthClearBuffer : ZeruzEngine::MonoBehaviour
{
    static constexpr const char* kBufferName = "Clear Depth";

    rt::Ref<ZeruzEngine::Camera> m_hCamera;
    rt::Ref<ZeruzEngine::Rendering::CommandBuffer> m_hBuffer;

    void Awake();
    void OnDestroy();
    ZERUZ_CLASS(DepthClearBuffer, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DepthClearBuffer");
};
}  // namespace Game
