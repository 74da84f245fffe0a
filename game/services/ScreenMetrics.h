// The screen size turned into the numbers every game layout uses: the 16:9
// view inside the screen, scales against a 1920 x 1080 reference, half
// extents in reference units, the letterbox band, and the resolutions the
// settings offer.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct ScreenResolution : System::Object
{
    int32_t m_iWidth;
    int32_t m_iHeight;
    Ref<System::String> m_hName;

    void Ctor();
    void Ctor(int32_t width, int32_t height, Ref<System::String> name);
    ZERUZ_CLASS(ScreenResolution, System::Object, "Game.dll", "Game", "ScreenResolution")
    {
        b.Field("m_iWidth", &ScreenResolution::m_iWidth)
            .Field("m_iHeight", &ScreenResolution::m_iHeight)
            .Field("m_hName", &ScreenResolution::m_hName);
    }
};

struct ScreenMetrics : System::Object
{
    // 16/9 and 9/16 as the floats the layouts use.
    static constexpr float kAspect = 1.7777778f;
    static constexpr float kInverseAspect = 0.5625f;
    static constexpr float kReferenceWidth = 1920.0f;
    static constexpr float kReferenceHeight = 1080.0f;
    // Wider screens than this are not offered.
    static constexpr float kMaxOfferedAspect = 2.35f;
    // The settings show five entries around the current one.
    static constexpr int32_t kMinOffered = 5;

    int32_t m_iScreenWidth;
    int32_t m_iScreenHeight;
    int32_t m_iViewWidth;
    int32_t m_iViewHeight;
    float m_fRenderScale;
    float m_fUiScale;
    float m_fAspectFactor;
    float m_fRefHalfHeight;
    float m_fHeightStretch;
    int32_t m_iRefHalfWidth;
    int32_t m_iRefHalfHeight;
    float m_fLetterboxOffset;
    int32_t m_iPostEffectMode;
    Ref<List<Ref<ScreenResolution>>> m_hResolutions;
    // The game view's displacement goes to global shader values instead of
    // the game-view material; off by default.
    bool m_bGlobalDisplacement;
    // Counts the measurements: a consumer keeps the count it last followed,
    // so that it sees a change whichever consumer measured it first.
    int32_t m_iChangeCount;

    void Ctor();
    // Recomputes when the screen size changed since the last measurement.
    bool Refresh();
    // Measures, then tells whether the values changed since SEEN, the count
    // the caller last followed, which it updates.
    bool TakeChange(int32_t& seen);
    int32_t GetChangeCount() { return m_iChangeCount; }
    void Recompute();
    void BuildResolutionList();
    int32_t FindResolution(int32_t width, int32_t height);
    // Wraps around in both directions.
    Ref<ScreenResolution> GetResolution(int32_t index);
    int32_t GetResolutionCount() { return m_hResolutions->get_Count(); }
    static bool IsAllowedAspect(int32_t width, int32_t height);
    ZeruzEngine::Vector2 OffsetToViewport(float x, float y);
    ZeruzEngine::Vector2 PixelsToViewport(float x, float y);
    static ZeruzEngine::Vector2 ReferencePixelsToViewport(float x, float y);

    int32_t GetScreenWidth() { return m_iScreenWidth; }
    void SetScreenWidth(int32_t v) { m_iScreenWidth = v; }
    int32_t GetScreenHeight() { return m_iScreenHeight; }
    void SetScreenHeight(int32_t v) { m_iScreenHeight = v; }
    int32_t GetViewWidth() { return m_iViewWidth; }
    void SetViewWidth(int32_t v) { m_iViewWidth = v; }
    int32_t GetViewHeight() { return m_iViewHeight; }
    void SetViewHeight(int32_t v) { m_iViewHeight = v; }
    float GetRenderScale() { return m_fRenderScale; }
    void SetRenderScale(float v) { m_fRenderScale = v; }
    float GetUiScale() { return m_fUiScale; }
    void SetUiScale(float v) { m_fUiScale = v; }
    float GetAspectFactor() { return m_fAspectFactor; }
    void SetAspectFactor(float v) { m_fAspectFactor = v; }
    float GetRefHalfHeight() { return m_fRefHalfHeight; }
    void SetRefHalfHeight(float v) { m_fRefHalfHeight = v; }
    float GetHeightStretch() { return m_fHeightStretch; }
    void SetHeightStretch(float v) { m_fHeightStretch = v; }
    int32_t GetRefHalfWidth() { return m_iRefHalfWidth; }
    void SetRefHalfWidth(int32_t v) { m_iRefHalfWidth = v; }
    int32_t GetRefHalfHeightInt() { return m_iRefHalfHeight; }
    void SetRefHalfHeightInt(int32_t v) { m_iRefHalfHeight = v; }
    float GetLetterboxOffset() { return m_fLetterboxOffset; }
    void SetLetterboxOffset(float v) { m_fLetterboxOffset = v; }
    int32_t GetPostEffectMode() { return m_iPostEffectMode; }
    void SetPostEffectMode(int32_t v) { m_iPostEffectMode = v; }
    bool UsesGlobalDisplacement() { return m_bGlobalDisplacement; }
    void SetGlobalDisplacement(bool on) { m_bGlobalDisplacement = on; }

    ZERUZ_CLASS(ScreenMetrics, System::Object, "Game.dll", "Game", "ScreenMetrics")
    {
        b.Field("m_iScreenWidth", &ScreenMetrics::m_iScreenWidth, rt::kFieldPrivate)
            .Field("m_iScreenHeight", &ScreenMetrics::m_iScreenHeight, rt::kFieldPrivate)
            .Field("m_iViewWidth", &ScreenMetrics::m_iViewWidth, rt::kFieldPrivate)
            .Field("m_iViewHeight", &ScreenMetrics::m_iViewHeight, rt::kFieldPrivate)
            .Field("m_fRenderScale", &ScreenMetrics::m_fRenderScale, rt::kFieldPrivate)
            .Field("m_fUiScale", &ScreenMetrics::m_fUiScale, rt::kFieldPrivate)
            .Field("m_fAspectFactor", &ScreenMetrics::m_fAspectFactor, rt::kFieldPrivate)
            .Field("m_fRefHalfHeight", &ScreenMetrics::m_fRefHalfHeight, rt::kFieldPrivate)
            .Field("m_fHeightStretch", &ScreenMetrics::m_fHeightStretch, rt::kFieldPrivate)
            .Field("m_iRefHalfWidth", &ScreenMetrics::m_iRefHalfWidth, rt::kFieldPrivate)
            .Field("m_iRefHalfHeight", &ScreenMetrics::m_iRefHalfHeight, rt::kFieldPrivate)
            .Field("m_fLetterboxOffset", &ScreenMetrics::m_fLetterboxOffset, rt::kFieldPrivate)
            .Field("m_iPostEffectMode", &ScreenMetrics::m_iPostEffectMode, rt::kFieldPrivate)
            .Field("m_hResolutions", &ScreenMetrics::m_hResolutions, rt::kFieldPrivate)
            .Field("m_bGlobalDisplacement", &ScreenMetrics::m_bGlobalDisplacement, rt::kFieldPrivate)
            .Field("m_iChangeCount", &ScreenMetrics::m_iChangeCount, rt::kFieldPrivate)
            .Method<&ScreenMetrics::Refresh>("Refresh")
            .Method<&ScreenMetrics::Recompute>("Recompute")
            .Method<&ScreenMetrics::BuildResolutionList>("BuildResolutionList")
            .Method<&ScreenMetrics::FindResolution>("FindResolution")
            .Method<&ScreenMetrics::GetResolution>("GetResolution")
            .Method<&ScreenMetrics::IsAllowedAspect>("IsAllowedAspect");
    }
};
}  // namespace Game
