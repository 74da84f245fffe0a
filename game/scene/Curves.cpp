#include "game/scene/Curves.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
Ref<Z::AnimationCurve> EmptyCurve()
{
    return rt::New<Z::AnimationCurve>();
}

// One channel of the colours as keys on linear segments.
void FillChannel(Z::AnimationCurve* curve, rt::Array<Z::Color>* colors, float step, float Z::Color::*channel)
{
    const int32_t n = colors->get_Length();
    Ref<Z::KeyframeArray> keys = rt::NewArray<Z::Keyframe>(n);
    for (int32_t i = 0; i < n; ++i)
        (*keys)[i] = Z::Keyframe(static_cast<float>(i) * step, (*colors)[i].*channel);
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        Z::Keyframe& a = (*keys)[i];
        Z::Keyframe& b = (*keys)[i + 1];
        const float slope = (b.m_Value - a.m_Value) / (b.m_Time - a.m_Time);
        a.m_OutTangent = slope;
        b.m_InTangent = slope;
    }
    curve->set_keys(keys);
}
}  // namespace

void CurveXYZ::Ctor()
{
    m_hX = EmptyCurve();
    m_hY = EmptyCurve();
    m_hZ = EmptyCurve();
}

void CurveRGBA::Ctor()
{
    m_hR = EmptyCurve();
    m_hG = EmptyCurve();
    m_hB = EmptyCurve();
    m_hA = EmptyCurve();
}

Z::Color CurveRGBA::Evaluate(float t)
{
    return Z::Color(m_hR->Evaluate(t), m_hG->Evaluate(t), m_hB->Evaluate(t), m_hA->Evaluate(t));
}

void CurveRGBA::SetFromColors(Ref<rt::Array<Z::Color>> colors, float step)
{
    FillChannel(m_hR.Get(), colors.operator->(), step, &Z::Color::r);
    FillChannel(m_hG.Get(), colors.Get(), step, &Z::Color::g);
    FillChannel(m_hB.Get(), colors.Get(), step, &Z::Color::b);
    FillChannel(m_hA.Get(), colors.Get(), step, &Z::Color::a);
}
}  // namespace Game

ZERUZ_REGISTER(Game::CurveXYZ)
ZERUZ_REGISTER(Game::CurveRGBA)
