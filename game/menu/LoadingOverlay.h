// The loading overlay on a camera object: a backdrop in a camera's
// background colour, a panel (icon and two spinning rings tinted by a
// looping colour ramp) that slides in and out, and a progress bar shown
// during the first load only.  Callers show it, feed it a percentage, ask
// it to finish and poll its state; it fades itself on its per-frame call.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
struct AnimationCurve;
struct Camera;
struct Material;
struct Renderer;
struct Texture2D;
struct Transform;
}  // namespace ZeruzEngine

namespace Game
{
struct CurveRGBA;
struct RendererPropertyBlock;

struct LoadingOverlay : ZeruzEngine::MonoBehaviour
{
    // What GetState reports.
    enum State : int32_t { kHidden = 0, kAppearing = 1, kWaiting = 2, kFinishing = 3, kFinished = 4 };
    // The children's slots, found by name at start.
    enum Slot : int32_t { kContent = 0, kIcon = 1, kBackdrop = 2, kSpinnerA = 3, kSpinnerB = 4, kBarFill = 5, kBarBack = 6, kSlotCount = 7 };
    static constexpr const char* kChildNames[kSlotCount] = {"Content", "Icon", "Backdrop", "SpinnerA", "SpinnerB", "BarFill", "BarBack"};

    static constexpr float kAppearTime = 0.2f;
    static constexpr float kPanelFadeStart = 0.15f, kPanelFadeLength = 0.2f;
    static constexpr float kBarFadeInStart = 0.2f, kBarFadeInLength = 0.1f;
    static constexpr float kBarFadeOutStart = 0.1f, kBarFadeOutLength = 0.1f, kBarFillTime = 0.1f;
    static constexpr float kFinishTime = 0.5f;
    static constexpr float kMaxDelta = 1.0f / 60.0f;
    static constexpr float kSpinDegreesPerSecond = -900.0f;
    // The layout's reference lines and the panel's place in them.
    static constexpr float kReferenceLines = 1080.0f, kPanelRight = 220.0f, kPanelBottom = 140.0f;

    int32_t m_slideDistance;
    Ref<ZeruzEngine::AnimationCurve> m_hSlideInCurve;
    Ref<ZeruzEngine::AnimationCurve> m_hSlideOutCurve;
    Ref<ZeruzEngine::Texture2D> m_hRampTexture;
    float m_fShownTime;
    float m_fFinishTime;
    Ref<ZeruzEngine::Transform> m_hContent;
    Ref<ZeruzEngine::Transform> m_hIcon;
    Ref<ZeruzEngine::Transform> m_hBackdrop;
    Ref<ZeruzEngine::Transform> m_hSpinnerA;
    Ref<ZeruzEngine::Transform> m_hSpinnerB;
    bool m_barEnabled;
    float m_fProgress;
    float m_fProgressAtFinish;
    Ref<ZeruzEngine::Transform> m_hBarFill;
    Ref<ZeruzEngine::Transform> m_hBarBack;
    ZeruzEngine::Vector3 m_contentBase;
    ZeruzEngine::Vector3 m_barBase;
    ZeruzEngine::Vector3 m_barBaseScale;
    Ref<CurveRGBA> m_hRamp;
    Ref<ZeruzEngine::Material> m_hBackdropMaterial;
    Ref<ZeruzEngine::Material> m_hBarFillMaterial;
    Ref<ZeruzEngine::Material> m_hBarBackMaterial;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hFadeRenderers;
    Ref<List<Ref<ZeruzEngine::Renderer>>> m_hBarRenderers;
    Ref<RendererPropertyBlock> m_hBlock;
    bool m_shown;
    bool m_fadeRenderersOn;
    bool m_autoHide;
    Ref<ZeruzEngine::Camera> m_hTargetCamera;
    Ref<ZeruzEngine::Camera> m_hCamera;

    // Child name to slot, built on first use.
    static inline Ref<Dictionary<Ref<System::String>, int32_t>> s_hChildSlots;

    void Ctor();
    void Start();
    void Update();
    void Show(Ref<ZeruzEngine::Camera> target);
    void Hide();
    void Finish(bool autoHide);
    void SetProgress(float percent);
    int32_t GetState();
    void SetFadeRenderersEnabled(bool on);
    // The colour the icon, rings and bar fill take at the current time.
    ZeruzEngine::Color CurrentColour(float alpha);
    ZERUZ_CLASS(LoadingOverlay, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LoadingOverlay");

private:
    void ApplyVisuals();
    void FillSlot(int32_t slot, Ref<ZeruzEngine::Transform> t);
};
}  // namespace Game
