// The level select's best score: up to seven digit quads of the HUD prefab
// from a ten-column, four-row number atlas, centred on the holder, with a
// colour, an alpha, a scale and an offset the front end animates.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/menu/MenuDigitCounter.h"
#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"

namespace Game
{
struct LevelSelectScoreDisplay : System::Object
{
    static constexpr int32_t kDigits = 7;
    static constexpr int32_t kRows = 4;
    static constexpr int32_t kTextureEntry = 7;
    static constexpr int32_t kColorEntry = 16;
    static constexpr const char kRootName[] = "LevelSelectScore";
    static constexpr const char kHolderName[] = "Digits";

    int32_t m_value;
    float m_fAlpha;
    ZeruzEngine::Color m_color;
    Ref<SceneNode> m_hRoot;
    Ref<SceneNode> m_hDigitHolder;
    int32_t m_row;
    float m_fSpacing;
    Ref<rt::Array<Ref<SceneNode>>> m_hDigits;

    static inline Ref<rt::Array<int32_t>> s_digits;
    // The tunables' level select digit record; defaults until the front
    // end hands over its tunables.
    static inline Ref<MenuDigitSettings> s_hSettings;

    void Ctor(Ref<ZeruzEngine::GameObject> parent);
    void SetActive(bool active);
    bool IsActive();
    void SetValue(int32_t value);
    int32_t GetValue() { return m_value; }
    void SetRow(int32_t row);
    void SetColor(float r, float g, float b, float a);
    void SetAlpha(float a);
    float GetAlpha() { return m_fAlpha; }
    void SetScale(float s);
    void SetOffset(float dx, float dy);
    ZeruzEngine::Vector3 GetLeadingDigitPosition(float dx, float dy);
    ZeruzEngine::Vector3 GetUnitsDigitPosition(float dx, float dy);
    static Ref<MenuDigitSettings> GetSettings();

    ZERUZ_CLASS(LevelSelectScoreDisplay, System::Object, "Game.dll", "Game", "LevelSelectScoreDisplay");

private:
    void Render(int32_t value);
    void ApplyColor();
};

// The name the front end uses for the same class.
using ScoreDigitDisplay = LevelSelectScoreDisplay;
}  // namespace Game
