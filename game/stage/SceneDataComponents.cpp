/*
 * Gives three scene components their starting values and describes them to the runtime. Each type
 * follows the same path: its registration leads to rt_Describe, which names a Ctor and binds the
 * fields to strings, and the Ctor then fills in the defaults. Fields a Ctor doesn't assign stay as
 * the allocation left them. The curves, lists and palette are objects behind references, so the
 * Ctor has to create them before use.
 */
#include "game/stage/SceneDataComponents.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Builds a new two-key curve over times 0 to 1 on each call, so no two fields share keys.
// Ramp(1.0f, 0.0f) holds 1 at time 0 and 0 at time 1.
CurveRef Ramp(float from, float to)
{
    CurveRef c = rt::New<Z::AnimationCurve>();
    c->AddKey(Z::Keyframe(0.0f, from));
    c->AddKey(Z::Keyframe(1.0f, to));
    return c;
}
}  // namespace

void SceneLabel::Ctor()
{
    m_sText = rt::NewString("");
}

// m_iFirst, m_fOffset and m_fSpacing get no value here.
void SceneTuningA::Ctor()
{
    m_iColumns = 20;
    m_iRows = 20;
    m_fScaleA = m_fScaleB = m_fScaleC = m_fScaleD = 1.0f;
    m_fWidth = 96.0f;
    m_fHeight = 128.0f;
    m_fSize = 128.0f;
    m_fRatio = 0.35f;
}

// m_hTarget and m_iFlags get no value here; the target object has to come from the scene.
void SceneTuningB::Ctor()
{
    m_hRiseA = Ramp(0.0f, 1.0f);
    m_hRiseB = Ramp(0.0f, 1.0f);
    m_hCurveA = TuningCurves::Empty();
    m_hFallA = Ramp(1.0f, 0.0f);
    m_hFallB = Ramp(1.0f, 0.0f);
    m_hFallC = Ramp(1.0f, 0.0f);
    m_hCurveB = TuningCurves::Empty();
    m_hRiseC = Ramp(0.0f, 1.0f);
    m_fWeightA = 1.0f;
    m_hFallD = Ramp(1.0f, 0.0f);
    m_hFallE = Ramp(1.0f, 0.0f);
    m_fWeightB = 1.0f;
    m_hRiseD = Ramp(0.0f, 1.0f);
    m_hRiseE = Ramp(0.0f, 1.0f);
    m_fMin = 0.25f;
    m_fMax = 2.0f;
    m_iSteps = 3;
    m_cA = Z::Color::get_black();
    m_cB = Z::Color::get_black();
    m_hPalette = rt::NewArray<Z::Color>(8);
    // The bound repeats the length given to NewArray, so the two have to change together.
    for (int32_t i = 0; i < 8; ++i)
        m_hPalette->data()[i] = Z::Color::get_white();
    // Two separate empty lists, so adding to one leaves the other alone.
    m_hListA = rt::New<List<Ref<Z::GameObject>>>();
    m_hListB = rt::New<List<Ref<Z::GameObject>>>();
}
}  // namespace Game

void Game::SceneLabel::rt_Describe(rt::ClassBuilder<SceneLabel>& b)
{
    // Each string is the name the runtime knows the field by. A renamed member needs its string
    // kept or changed deliberately.
    b.Ctor<&SceneLabel::Ctor>()
        .Field("m_sText", &SceneLabel::m_sText)
        .Field("m_iOrder", &SceneLabel::m_iOrder);
}

void Game::SceneTuningA::rt_Describe(rt::ClassBuilder<SceneTuningA>& b)
{
    b.Ctor<&SceneTuningA::Ctor>()
        .Field("m_iColumns", &SceneTuningA::m_iColumns)
        .Field("m_iRows", &SceneTuningA::m_iRows)
        .Field("m_iFirst", &SceneTuningA::m_iFirst)
        .Field("m_fScaleA", &SceneTuningA::m_fScaleA)
        .Field("m_fScaleB", &SceneTuningA::m_fScaleB)
        .Field("m_fScaleC", &SceneTuningA::m_fScaleC)
        .Field("m_fScaleD", &SceneTuningA::m_fScaleD)
        .Field("m_fWidth", &SceneTuningA::m_fWidth)
        .Field("m_fHeight", &SceneTuningA::m_fHeight)
        .Field("m_fOffset", &SceneTuningA::m_fOffset)
        .Field("m_fSize", &SceneTuningA::m_fSize)
        .Field("m_fSpacing", &SceneTuningA::m_fSpacing)
        .Field("m_fRatio", &SceneTuningA::m_fRatio);
}

void Game::SceneTuningB::rt_Describe(rt::ClassBuilder<SceneTuningB>& b)
{
    // A field added to the struct stays unknown to the runtime until it is bound in this chain
    // too.
    b.Ctor<&SceneTuningB::Ctor>()
        .Field("m_hRiseA", &SceneTuningB::m_hRiseA)
        .Field("m_hRiseB", &SceneTuningB::m_hRiseB)
        .Field("m_hCurveA", &SceneTuningB::m_hCurveA)
        .Field("m_hFallA", &SceneTuningB::m_hFallA)
        .Field("m_hFallB", &SceneTuningB::m_hFallB)
        .Field("m_hFallC", &SceneTuningB::m_hFallC)
        .Field("m_hCurveB", &SceneTuningB::m_hCurveB)
        .Field("m_hRiseC", &SceneTuningB::m_hRiseC)
        .Field("m_hTarget", &SceneTuningB::m_hTarget)
        .Field("m_fWeightA", &SceneTuningB::m_fWeightA)
        .Field("m_hFallD", &SceneTuningB::m_hFallD)
        .Field("m_hFallE", &SceneTuningB::m_hFallE)
        .Field("m_fWeightB", &SceneTuningB::m_fWeightB)
        .Field("m_hRiseD", &SceneTuningB::m_hRiseD)
        .Field("m_hRiseE", &SceneTuningB::m_hRiseE)
        .Field("m_fMin", &SceneTuningB::m_fMin)
        .Field("m_fMax", &SceneTuningB::m_fMax)
        .Field("m_iSteps", &SceneTuningB::m_iSteps)
        .Field("m_cA", &SceneTuningB::m_cA)
        .Field("m_cB", &SceneTuningB::m_cB)
        .Field("m_iFlags", &SceneTuningB::m_iFlags)
        .Field("m_hPalette", &SceneTuningB::m_hPalette)
        .Field("m_hListA", &SceneTuningB::m_hListA)
        .Field("m_hListB", &SceneTuningB::m_hListB);
}

ZERUZ_REGISTER(Game::SceneLabel)
ZERUZ_REGISTER(Game::SceneTuningA)
ZERUZ_REGISTER(Game::SceneTuningB)
