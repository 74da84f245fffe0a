// A non-negative number of up to seven digits in the front end: a row of
// quads cut from a ten-column, two-row digit atlas under a holder, aligned
// to start at, end at or centre on the origin.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture.h"

namespace Game
{
struct PresentationTunables;
struct MenuScoreTunables;

// A digit row's quad size, spacing and atlas, as the tunables give them.
struct MenuDigitSettings : System::Object
{
    int32_t m_digitWidth;
    int32_t m_digitHeight;
    float m_fSpacing;
    Ref<ZeruzEngine::Texture> m_hTexture;

    // 64 x 96 quads 40 apart (the presentation record's defaults), no
    // atlas.
    void Ctor();
    // The score counter's quad size and spacing from the record.
    void ReadPresentation(PresentationTunables* p);
    // The level select's quad size, spacing and atlas from its record.
    void ReadLevelSelect(MenuScoreTunables* p);
    ZERUZ_CLASS(MenuDigitSettings, System::Object, "Game.dll", "Game", "MenuDigitSettings");
};

struct MenuDigitCounter : System::Object
{
    static constexpr int32_t kDigits = 7;
    static constexpr int32_t kColorEntry = 20;
    static constexpr int32_t kAlphaEntry = 11;
    // The front end's own digit quad, in the menu shader: the level HUD's
    // digit prefab has no menu colour or alpha to fade with.
    static constexpr const char kPrefabName[] = "frontend/scoredigit";
    static constexpr const char kHolderName[] = "Digits";

    int32_t m_value;
    float m_fAlpha;
    ZeruzEngine::Color m_color;
    Ref<ZeruzEngine::GameObject> m_hRoot;
    Ref<ZeruzEngine::GameObject> m_hHolder;
    ZeruzEngine::Vector3 m_rootBase;
    ZeruzEngine::Vector3 m_holderBase;
    int32_t m_alignment;
    float m_fSpacing;
    Ref<rt::Array<Ref<SceneNode>>> m_hDigits;

    static inline Ref<rt::Array<int32_t>> s_digits;
    static inline Ref<ZeruzEngine::GameObject> s_hDigitPrefab;
    // The digit settings, read from the presentation tunables when first
    // asked for (their defaults without a tunables service).
    static inline Ref<MenuDigitSettings> s_hSettings;

    void Ctor(Ref<ZeruzEngine::GameObject> parent, Ref<System::String> name, int32_t alignment, float x, float y);
    void SetValue(int32_t value, bool alternateRow);
    void ShowDigits(int32_t value, bool alternateRow);
    void SetColor(float r, float g, float b, float a);
    void SetAlpha(float a);
    ZeruzEngine::Color GetColor() { return m_color; }
    float GetAlpha() { return m_fAlpha; }
    void SetOffset(float x, float y);
    void SetScale(float k);
    void SetActive(bool active);
    float GetWidth();
    static Ref<MenuDigitSettings> GetSettings();

    ZERUZ_CLASS(MenuDigitCounter, System::Object, "Game.dll", "Game", "MenuDigitCounter");
};

// The name the front end uses for the same class.
using DigitDisplay = MenuDigitCounter;
}  // namespace Game
