// Components and records of authored tuning values only: the game's other
// parts read their fields; the constructors give a new instance's values.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace ZeruzEngine
{
// A forward declaration is enough because the header only names the type inside a Ref; code that
// reads a texture's members has to include the full definition.
struct Texture2D;
}

namespace Game
{
using CurveRef = Ref<ZeruzEngine::AnimationCurve>;

// The three curve shapes new tuning values start with.
struct TuningCurves
{
    // Keys (0, 1) and (1, 1), flat tangents.
    static CurveRef FlatOne();
    // Keys (0, 0) and (1, 1), tangents 1.
    static CurveRef Linear();
    static CurveRef Empty();
};

// Ctor is an ordinary method and not a C++ constructor, so an object made by plain C++
// construction does not hold the start values until Ctor has run. The same goes for the other
// types below.
struct ColourCurveTuning : ZeruzEngine::MonoBehaviour
{
    float m_fRange;
    ZeruzEngine::Color m_cColourA, m_cColourB, m_cColourC, m_cColourD;
    float m_fMix;
    // The curves are fourteen separate references in two groups of seven, not an array. Code
    // cannot index them, so a new curve has to be added by name wherever the set is gone through.
    CurveRef m_hCurveA1, m_hCurveA2, m_hCurveA3, m_hCurveA4, m_hCurveA5, m_hCurveA6, m_hCurveA7;
    ZeruzEngine::Vector2 m_vPivot;
    CurveRef m_hCurveB1, m_hCurveB2, m_hCurveB3, m_hCurveB4, m_hCurveB5, m_hCurveB6, m_hCurveB7;
    void Ctor();
    ZERUZ_CLASS(ColourCurveTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ColourCurveTuning");
};

struct MotionTuning : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Vector2 m_vScale;
    CurveRef m_hResponseCurve;
    ZeruzEngine::Vector2 m_vRangeA, m_vRangeB, m_vFactors, m_vScaleB;
    // Both modes are plain integers with no enum behind them here, so the compiler will not flag a
    // reader that lacks a case for a new value.
    int32_t m_iModeA;
    float m_fWeightA;
    float m_fValueA;
    // Each range is a pair in one Vector2. Nothing in the type keeps x at or below y, so an edit
    // has to keep the order that the readers of the pair rely on.
    ZeruzEngine::Vector2 m_vRangeC, m_vRangeD, m_vRangeE, m_vRangeF, m_vRangeG, m_vRangeH, m_vRangeI, m_vRangeJ, m_vRangeK, m_vRangeL, m_vRangeM;
    ZeruzEngine::Vector2 m_vScaleC;
    int32_t m_iModeB;
    float m_fWeightB;
    ZeruzEngine::Vector2 m_vRangeN, m_vRangeO, m_vRangeP;
    float m_fValueB;
    ZeruzEngine::Vector2 m_vRangeQ, m_vRangeR, m_vRangeS, m_vRangeT;
    float m_fValueC;
    float m_fValueD;
    bool m_bEnabled;
    void Ctor();
    ZERUZ_CLASS(MotionTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "MotionTuning");
};

struct FrameCurveTuning : ZeruzEngine::MonoBehaviour
{
    int32_t m_iFrameA, m_iFrameB, m_iFrameC;
    CurveRef m_hCurveA1;
    ZeruzEngine::Vector2 m_vPairA;
    CurveRef m_hCurveA2, m_hCurveA3, m_hCurveA4, m_hCurveA5, m_hCurveA6;
    ZeruzEngine::Vector2 m_vPairB;
    CurveRef m_hCurveB1, m_hCurveB2, m_hCurveB3, m_hCurveB4, m_hCurveB5;
    void Ctor();
    ZERUZ_CLASS(FrameCurveTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "FrameCurveTuning");
};

struct ValuePairTuning : ZeruzEngine::MonoBehaviour
{
    float m_fValueA, m_fValueB;
    Ref<System::String> m_sNameA, m_sNameB;
    void Ctor();
    ZERUZ_CLASS(ValuePairTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ValuePairTuning");
};

struct ListTuning : ZeruzEngine::MonoBehaviour
{
    // There are two levels of reference: the list may be null and so may an entry in it, and each
    // needs its own check.
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hListA;
    ZeruzEngine::Vector2 m_vPairA;
    float m_fValueA;
    // These counts stand apart from the lists' own lengths. Nothing here ties them together, so do
    // not use them as bounds when indexing a list.
    int32_t m_iCountA, m_iCountB;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hListB, m_hListC;
    void Ctor();
    ZERUZ_CLASS(ListTuning, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ListTuning");
};

// Derives from System::Object rather than MonoBehaviour, so it is plain data reached through
// references and not a component on a game object. It has to be declared before CurveTrackRecord,
// which names it in a field.
struct NamedValueTuningRecord : System::Object
{
    Ref<System::String> m_sName;
    float m_fValueA, m_fValueB;
    void Ctor();
    ZERUZ_CLASS(NamedValueTuningRecord, System::Object, "Game.dll", "Game", "NamedValueTuningRecord");
};

struct CurveTrackRecord : System::Object
{
    int32_t m_iKind;
    float m_fStep;
    CurveRef m_hCurve0, m_hCurve1, m_hCurve2, m_hCurve3, m_hCurve4, m_hCurve5, m_hCurve6, m_hCurve7, m_hCurve8;
    int32_t m_iCount;
    // The entries are references: a record put into two lists is one shared object, and a change
    // made through one list shows in the other.
    Ref<List<Ref<NamedValueTuningRecord>>> m_hItems;
    void Ctor();
    ZERUZ_CLASS(CurveTrackRecord, System::Object, "Game.dll", "Game", "CurveTrackRecord");
};

// Authored settings of the level actors.
struct PanelLayoutSettings : ZeruzEngine::MonoBehaviour
{
    int32_t m_iCount;
    Ref<System::String> m_sLabel;
    ZeruzEngine::Vector2 m_vSizeA, m_vSizeB, m_vSizeC;
    float m_fScale;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hItemsA;
    ZeruzEngine::Vector2 m_vSizeD, m_vSizeE, m_vSizeF;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hItemsB;
    ZeruzEngine::Vector2 m_vRangeA, m_vRangeB, m_vRangeC, m_vRangeD;
    float m_fLimit;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hItemsC;
    void Ctor();
    ZERUZ_CLASS(PanelLayoutSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "PanelLayoutSettings");
};

struct ViewScaleSettings : ZeruzEngine::MonoBehaviour
{
    ZeruzEngine::Vector2 m_vScale, m_vMargin;
    float m_fValue0, m_fValue1, m_fValue2, m_fValue3, m_fValue4, m_fValue5, m_fValue6, m_fValue7;
    void Ctor();
    ZERUZ_CLASS(ViewScaleSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ViewScaleSettings");
};

struct ObjectRegistry : ZeruzEngine::MonoBehaviour
{
    // Nothing here pairs the two lists, so the same index in both does not mean a matching texture
    // and prefab.
    Ref<List<Ref<ZeruzEngine::Texture2D>>> m_hTextures;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hPrefabs;
    void Ctor();
    ZERUZ_CLASS(ObjectRegistry, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "ObjectRegistry");
};

struct LevelColourCurveSettings : ZeruzEngine::MonoBehaviour
{
    Ref<System::String> m_sNameA, m_sNameB, m_sNameC, m_sNameD;
    float m_fBlend;
    ZeruzEngine::Color m_cBase;
    CurveRef m_hCurveA, m_hCurveB;
    ZeruzEngine::Color m_cA, m_cB, m_cC, m_cD;
    CurveRef m_hCurveC, m_hCurveD, m_hCurveE, m_hCurveF, m_hCurveG;
    float m_fStep;
    CurveRef m_hCurveH;
    // Each slot is itself a reference, so a set that is present can still hold null curves.
    Ref<rt::Array<CurveRef>> m_hCurveSetA;
    Ref<rt::Array<CurveRef>> m_hCurveSetB;
    void Ctor();
    ZERUZ_CLASS(LevelColourCurveSettings, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelColourCurveSettings");
};
}  // namespace Game
