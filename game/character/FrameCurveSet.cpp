/*
 * Sets the starting values of a curve bundle and describes it and two inspector attributes to the
 * runtime's class registry, which reaches their fields and constructors through these
 * descriptions.
 */
#include "game/character/FrameCurveSet.h"

#include "game/character/InspectorAttributes.h"

namespace Game
{
namespace Z = ZeruzEngine;

void FrameCurveSet::Ctor()
{
    m_fTimeStep = 1.0f / 60.0f;
    // Each instance gets curves of its own, so adding keys to one bundle does not change another,
    // and readers find an empty curve rather than null.
    m_hCurveA = rt::New<Z::AnimationCurve>();
    m_hCurveB = rt::New<Z::AnimationCurve>();
    m_hCurveC = rt::New<Z::AnimationCurve>();
    m_hCurveD = rt::New<Z::AnimationCurve>();
}
}  // namespace Game

void Game::FrameCurveSet::rt_Describe(rt::ClassBuilder<FrameCurveSet>& b)
{
    b.Ctor<&FrameCurveSet::Ctor>()
        .Flags(rt::kClassSerializable)
        .Field("m_fTimeStep", &FrameCurveSet::m_fTimeStep)
        .Field("m_hCurveA", &FrameCurveSet::m_hCurveA)
        .Field("m_hCurveB", &FrameCurveSet::m_hCurveB)
        .Field("m_hCurveC", &FrameCurveSet::m_hCurveC)
        .Field("m_hCurveD", &FrameCurveSet::m_hCurveD);
}

void Game::InspectorOrderAttribute::rt_Describe(rt::ClassBuilder<InspectorOrderAttribute>& b)
{
    b.Ctor<&InspectorOrderAttribute::Ctor>();
}

void Game::InspectorLabelAttribute::rt_Describe(rt::ClassBuilder<InspectorLabelAttribute>& b)
{
    using Bare = void (InspectorLabelAttribute::*)();
    using Labelled = void (InspectorLabelAttribute::*)(Ref<System::String>);
    // The constructor is overloaded, so its name alone is ambiguous as a template argument. The
    // typed constants pick one overload each: without a label, and with one.
    constexpr Bare bare = &InspectorLabelAttribute::Ctor;
    constexpr Labelled labelled = &InspectorLabelAttribute::Ctor;
    b.Ctor<bare>();
    b.Ctor<labelled>();
    b.Field("m_hLabel", &InspectorLabelAttribute::m_hLabel);
}

ZERUZ_REGISTER(Game::FrameCurveSet)
ZERUZ_REGISTER(Game::InspectorOrderAttribute)
ZERUZ_REGISTER(Game::InspectorLabelAttribute)
