// Data components of the game's scenes: construction defaults only; the
// scenes give their values and no code here reads them.
#pragma once
#include <cstdint>

#include "game/actors/TuningData.h"

namespace Game
{
// Ctor is an ordinary method, not a C++ constructor: the defaults exist only once it has been
// called on the object.
struct SceneLabel : ZeruzEngine::MonoBehaviour
{
    Ref<System::String> m_sText;
    int32_t m_iOrder;
    void Ctor();
    // The strings give the assembly, namespace and class name under which the runtime files the
    // type.
    ZERUZ_CLASS(SceneLabel, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SceneLabel");
};

// The Ctor starts with a grid of 20 by 20 and all four scales at 1.
struct SceneTuningA : ZeruzEngine::MonoBehaviour
{
    int32_t m_iColumns, m_iRows;
    int32_t m_iFirst;
    float m_fScaleA, m_fScaleB, m_fScaleC, m_fScaleD;
    float m_fWidth, m_fHeight;
    float m_fOffset;
    float m_fSize;
    float m_fSpacing;
    float m_fRatio;
    void Ctor();
    ZERUZ_CLASS(SceneTuningA, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SceneTuningA");
};

struct SceneTuningB : ZeruzEngine::MonoBehaviour
{
    CurveRef m_hRiseA, m_hRiseB;
    CurveRef m_hCurveA;
    CurveRef m_hFallA, m_hFallB, m_hFallC;
    CurveRef m_hCurveB;
    CurveRef m_hRiseC;
    Ref<ZeruzEngine::GameObject> m_hTarget;
    float m_fWeightA;
    CurveRef m_hFallD, m_hFallE;
    float m_fWeightB;
    CurveRef m_hRiseD, m_hRiseE;
    float m_fMin, m_fMax;
    int32_t m_iSteps;
    ZeruzEngine::Color m_cA, m_cB;
    int32_t m_iFlags;
    // Holds eight white entries after Ctor; code that indexes it should go by the array's own
    // length, since a scene may supply another.
    Ref<rt::Array<ZeruzEngine::Color>> m_hPalette;
    Ref<List<Ref<ZeruzEngine::GameObject>>> m_hListA, m_hListB;
    void Ctor();
    ZERUZ_CLASS(SceneTuningB, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "SceneTuningB");
};
}  // namespace Game
