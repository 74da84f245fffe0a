// The front end's widget containers and records: groups of widgets that
// animate together, pages, anchors that place a widget against a screen
// edge, the colour ramps built once, a resource holder and the small
// records whose meaning lies in the controller.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>
#include <limits>

#include "game/menu/LayeredMenuItem.h"
#include "game/menu/MenuQuad.h"
#include "game/menu/MenuTextLabel.h"
#include "game/menu/MenuTile.h"
#include "game/menu/MenuDigitCounter.h"
#include "game/frontend/MenuSongSettings.h"
#include "game/scene/Curves.h"
#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace ZeruzEngine
{
struct AudioSource;
struct AudioLowPassFilter;
}

namespace Game
{
struct MenuColorSet;

struct MenuGroup : System::Object
{
    static constexpr int32_t kNames = 20;

    Ref<List<Ref<LayeredMenuItem>>> m_hLayeredItems;
    Ref<List<Ref<MenuQuad>>> m_hQuads;
    Ref<List<Ref<MenuTextLabel>>> m_hLabels;
    Ref<List<Ref<MenuTile>>> m_hTiles;
    Ref<List<Ref<MenuQuad>>> m_hExtraQuads;
    Ref<List<Ref<MenuTextLabel>>> m_hExtraLabels;
    // The panel object, and what a page move hides on a locked-page
    // overlay with touch controls.
    Ref<SceneNode> m_hNode;
    Ref<List<Ref<MenuQuad>>> m_hMarkerSprites;
    Ref<List<Ref<MenuTextLabel>>> m_hButtonTexts;
    // The panel object's own colours, null when it has none.
    Ref<MenuColorSet> m_hColorSource;

    // The child names the controller sorts a section's widgets by.
    static const char* const kAnimatedNames[kNames];
    static const char* const kExtraNames[kNames];

    void Ctor();
    void Animate(float dt, float t, float progress, float scale);
    static void ScaleQuad(Ref<MenuQuad> quad, float k);
    static void AnimateLabel(Ref<MenuTextLabel> label, float dt, float scale);

    ZERUZ_CLASS(MenuGroup, System::Object, "Game.dll", "Game", "MenuGroup");
};

struct MenuPage : System::Object
{
    int32_t m_id;
    Ref<List<Ref<LayeredMenuItem>>> m_hLayeredItems;
    Ref<List<Ref<MenuQuad>>> m_hQuads;
    Ref<List<Ref<MenuTextLabel>>> m_hLabels;
    Ref<List<Ref<MenuTile>>> m_hTiles;
    Ref<rt::Array<Ref<System::Object>>> m_hObjectsA;
    Ref<rt::Array<Ref<System::Object>>> m_hObjectsB;
    Ref<rt::Array<Ref<System::Object>>> m_hItems;
    Ref<List<Ref<MenuQuad>>> m_hExtraQuads;
    Ref<List<Ref<MenuTextLabel>>> m_hExtraLabels;
    // A song page's record and score widgets, each null when the page has
    // none: its song settings, the best-score, clear-score and threshold
    // rows with their labels, the eight item icons and the marker dots.
    Ref<MenuSongSettings> m_hSettings;
    Ref<MenuDigitCounter> m_hBestDisplay;
    Ref<MenuDigitCounter> m_hClearDisplay;
    Ref<MenuTextLabel> m_hClearLabel;
    Ref<rt::Array<Ref<MenuTextLabel>>> m_hThresholdLabels;
    Ref<rt::Array<Ref<MenuDigitCounter>>> m_hThresholdDisplays;
    Ref<rt::Array<Ref<MenuQuad>>> m_hItemIcons;
    Ref<rt::Array<Ref<MenuQuad>>> m_hDots;
    // The page object, its arrows, caption and buttons, what a page move
    // hides, the song's preview source and its two ramps.
    Ref<SceneNode> m_hNode;
    Ref<MenuQuad> m_hSpriteA, m_hSpriteB;
    Ref<MenuTextLabel> m_hCaption;
    Ref<MenuQuad> m_hButtonSpriteA, m_hButtonSpriteB;
    Ref<List<Ref<MenuQuad>>> m_hMarkerSprites;
    Ref<List<Ref<MenuTextLabel>>> m_hButtonTexts;
    Ref<ZeruzEngine::AudioSource> m_hPreviewSource;
    Ref<CurveRGBA> m_hRampA, m_hRampB;
    // The low-pass filter on the page's music, closed while it is locked.
    Ref<ZeruzEngine::AudioLowPassFilter> m_hLowPass;
    // The page object's own colours (its base colour), null when it has none.
    Ref<MenuColorSet> m_hColorSource;

    void Ctor();
    ZERUZ_CLASS(MenuPage, System::Object, "Game.dll", "Game", "MenuPage");
};

struct MenuScreenAnchor : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kKeep = 0, kFromLow = 1, kFromHigh = 2;

    int32_t m_modeX;
    int32_t m_offsetX;
    int32_t m_modeY;
    int32_t m_offsetY;
    Ref<ZeruzEngine::Transform> m_hTransform;
    Ref<MenuQuad> m_hQuad;
    Ref<MenuTextLabel> m_hLabel;

    void Init();
    void Apply();

    ZERUZ_CLASS(MenuScreenAnchor, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuScreenAnchor");
};

struct MenuRampSet : System::Object
{
    static constexpr int32_t kRamps = 27;

    Ref<rt::Array<Ref<CurveRGBA>>> m_hRamps;
    bool m_built;

    void Ctor() { m_hRamps = rt::NewArray<Ref<CurveRGBA>>(kRamps); }
    // Slot i from ramp texture i (row 0, a key per pixel, uncached); a
    // missing texture leaves its slot empty.
    static Ref<MenuRampSet> Build(Ref<rt::Array<Ref<ZeruzEngine::Texture2D>>> rampTextures);
    Ref<CurveRGBA> Get(int32_t slot) { return (*m_hRamps)[slot]; }

    ZERUZ_CLASS(MenuRampSet, System::Object, "Game.dll", "Game", "MenuRampSet");
};

struct MenuResourceInstance : System::Object
{
    static constexpr const char kResourceName[] = "FrontEnd/MenuResources";
    Ref<ZeruzEngine::Object> m_hInstance;
    static Ref<MenuResourceInstance> Load();
    ZERUZ_CLASS(MenuResourceInstance, System::Object, "Game.dll", "Game", "MenuResourceInstance");
};

struct MenuSlotRecord : System::Object
{
    int64_t m_a, m_b, m_c;
    Ref<List<Ref<MenuTextLabel>>> m_hLabels;
    Ref<List<Ref<MenuTextLabel>>> m_hLabelsB;
    void Ctor();
    ZERUZ_CLASS(MenuSlotRecord, System::Object, "Game.dll", "Game", "MenuSlotRecord");
};

struct MenuLayoutPoints : System::Object
{
    Ref<rt::Array<ZeruzEngine::Vector2>> m_hFirst;
    Ref<rt::Array<ZeruzEngine::Vector2>> m_hSecond;
    void Ctor();
    ZERUZ_CLASS(MenuLayoutPoints, System::Object, "Game.dll", "Game", "MenuLayoutPoints");
};

struct MenuTextPair : System::Object
{
    Ref<System::String> m_hFirst;
    Ref<System::String> m_hSecond;
    void Ctor();
    ZERUZ_CLASS(MenuTextPair, System::Object, "Game.dll", "Game", "MenuTextPair");
};

struct MenuRectRecord : System::Object
{
    bool m_on;
    ZeruzEngine::Rect m_rect;
    void Ctor() { m_on = true; }
    ZERUZ_CLASS(MenuRectRecord, System::Object, "Game.dll", "Game", "MenuRectRecord");
};

struct MenuExtentRecord : System::Object
{
    float m_fA, m_fB;
    void Ctor() { m_fA = m_fB = std::numeric_limits<float>::max(); }
    ZERUZ_CLASS(MenuExtentRecord, System::Object, "Game.dll", "Game", "MenuExtentRecord");
};

struct MenuIdText : System::Object
{
    int32_t m_id;
    Ref<System::String> m_hText;
    int32_t m_a, m_b;
    void Ctor();
    void CopyFrom(Ref<MenuIdText> other);
    bool Same(Ref<MenuIdText> other);
    ZERUZ_CLASS(MenuIdText, System::Object, "Game.dll", "Game", "MenuIdText");
};

struct MenuIdFlagText : System::Object
{
    int32_t m_id;
    Ref<System::String> m_hText;
    bool m_flag;
    int32_t m_a;
    void Ctor();
    void CopyFrom(Ref<MenuIdFlagText> other);
    bool Same(Ref<MenuIdFlagText> other);
    ZERUZ_CLASS(MenuIdFlagText, System::Object, "Game.dll", "Game", "MenuIdFlagText");
};

// A panel's or page's colours: the tint its sprites and texts take and
// the background the display camera shows behind it.
struct MenuColorSet : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Color m_tintColor, m_backgroundColor;
    void Ctor();
    ZERUZ_CLASS(MenuColorSet, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuColorSet");
};

// Configured data the controller reads, in its declaration order; what
// each value means is the controller's.
struct MenuContentData : ZeruzEngine::MonoBehaviour
{
    static constexpr int32_t kTexts = 7;
    static constexpr int32_t kCurves = 10;

    int32_t m_first;
    Ref<List<Ref<System::Object>>> m_hEntries;
    int32_t m_second;
    Ref<System::String> m_hName;
    int32_t m_scoreA, m_scoreB, m_scoreC, m_scoreD, m_count;
    ZeruzEngine::Color m_accent;
    Ref<rt::Array<Ref<System::String>>> m_hTexts;
    ZeruzEngine::Vector2 m_pair;
    Ref<rt::Array<Ref<ZeruzEngine::AnimationCurve>>> m_hCurves;
    ZeruzEngine::Color m_shade;
    float m_fFactor;
    float m_fTimeA;
    int32_t m_modeA;
    Ref<System::String> m_hTextA;
    float m_fScaleA;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveA;
    float m_fTimeB;
    int32_t m_modeB;
    Ref<System::String> m_hTextB;
    float m_fScaleB;
    Ref<ZeruzEngine::AnimationCurve> m_hCurveB;

    void Ctor();
    ZERUZ_CLASS(MenuContentData, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MenuContentData");
};

// The names the front end uses for the same classes.
using WidgetGroup = MenuGroup;
using ScreenEdgeAnchor = MenuScreenAnchor;
using FrontEndRampSet = MenuRampSet;
}  // namespace Game
