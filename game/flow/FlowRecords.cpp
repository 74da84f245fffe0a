/*
 * Allocates the arrays of an overlay effect set and describes the session's small records to the
 * runtime. Each rt_Describe ties a field's name to its member, and where one is listed, the
 * constructor to use; the registrations at the end then name each class. The strings and the
 * members must be kept in step by hand, so a field added to a record in the header needs its own
 * entry here to be described.
 */
#include "game/flow/FlowRecords.h"

namespace Game
{
// All eight arrays get the same length, and an index means the same variant in each. GetCount
// reads only the durations, so an array of another length would break that count for the rest.
// With n = 3 the valid indices are 0 to 2.
void OverlayFxSet::Ctor(int32_t n)
{
    m_hDurations = rt::NewArray<float>(n);
    m_hCurvesA = rt::NewArray<Ref<ZeruzEngine::AnimationCurve>>(n);
    m_hCurvesB = rt::NewArray<Ref<ZeruzEngine::AnimationCurve>>(n);
    m_hCameraCurves = rt::NewArray<Ref<ZeruzEngine::AnimationCurve>>(n);
    m_hTextures = rt::NewArray<Ref<ZeruzEngine::Texture>>(n);
    m_hSizes = rt::NewArray<float>(n);
    m_hSizeCurves = rt::NewArray<Ref<ZeruzEngine::AnimationCurve>>(n);
    m_hColourRamps = rt::NewArray<Ref<CurveRGBA>>(n);
}

void OverlayFxSet::rt_Describe(rt::ClassBuilder<OverlayFxSet>& b)
{
    // Ctor is overloaded, so the cast is needed to pick the version without arguments. An object
    // built through this entry therefore has one variant, as that version calls Ctor(1).
    b.Ctor<static_cast<void (OverlayFxSet::*)()>(&OverlayFxSet::Ctor)>()
        .Field("m_hDurations", &OverlayFxSet::m_hDurations)
        .Field("m_hCurvesA", &OverlayFxSet::m_hCurvesA)
        .Field("m_hCurvesB", &OverlayFxSet::m_hCurvesB)
        .Field("m_hCameraCurves", &OverlayFxSet::m_hCameraCurves)
        .Field("m_hTextures", &OverlayFxSet::m_hTextures)
        .Field("m_hSizes", &OverlayFxSet::m_hSizes)
        .Field("m_hSizeCurves", &OverlayFxSet::m_hSizeCurves)
        .Field("m_hColourRamps", &OverlayFxSet::m_hColourRamps);
}

void RunResult::rt_Describe(rt::ClassBuilder<RunResult>& b)
{
    // No constructor is listed, since RunResult declares none; ScreenMarker and ButtonPromptDef
    // are described the same way.
    b.Field("m_iScore", &RunResult::m_iScore).Field("m_iSeconds", &RunResult::m_iSeconds).Field("m_iFlags", &RunResult::m_iFlags);
}

void ScreenMarker::rt_Describe(rt::ClassBuilder<ScreenMarker>& b)
{
    b.Field("m_fDelay", &ScreenMarker::m_fDelay)
        .Field("m_iKind", &ScreenMarker::m_iKind)
        .Field("m_iId", &ScreenMarker::m_iId)
        .Field("m_vPosition", &ScreenMarker::m_vPosition)
        .Field("m_hTarget", &ScreenMarker::m_hTarget);
}

void ButtonPromptDef::rt_Describe(rt::ClassBuilder<ButtonPromptDef>& b)
{
    b.Field("m_iWindowFrame", &ButtonPromptDef::m_iWindowFrame)
        .Field("m_iPixelX", &ButtonPromptDef::m_iPixelX)
        .Field("m_iPixelY", &ButtonPromptDef::m_iPixelY)
        .Field("m_bRelative", &ButtonPromptDef::m_bRelative)
        .Field("m_fRelativeX", &ButtonPromptDef::m_fRelativeX)
        .Field("m_fRelativeY", &ButtonPromptDef::m_fRelativeY)
        .Field("m_iMarkerDelayFrames", &ButtonPromptDef::m_iMarkerDelayFrames)
        .Field("m_iTargetKind", &ButtonPromptDef::m_iTargetKind)
        .Field("m_iPlayerIndex", &ButtonPromptDef::m_iPlayerIndex)
        .Field("m_hTarget", &ButtonPromptDef::m_hTarget)
        .Field("m_hBoneName", &ButtonPromptDef::m_hBoneName)
        .Field("m_hIntensityCurve", &ButtonPromptDef::m_hIntensityCurve)
        .Field("m_hPressCurve", &ButtonPromptDef::m_hPressCurve)
        .Field("m_hPlayerIndices", &ButtonPromptDef::m_hPlayerIndices)
        .Field("m_hAnimatorParameters", &ButtonPromptDef::m_hAnimatorParameters);
}

void FlowTargetRecord::rt_Describe(rt::ClassBuilder<FlowTargetRecord>& b)
{
    // Ctor has a single version here, so its address needs no cast. It sets the slot to -1, which
    // keeps a new record apart from one using slot 0.
    b.Ctor<&FlowTargetRecord::Ctor>()
        .Field("m_hTarget", &FlowTargetRecord::m_hTarget)
        .Field("m_iSlot", &FlowTargetRecord::m_iSlot)
        .Field("m_vOffset", &FlowTargetRecord::m_vOffset);
}

void FlowAnchorRecord::rt_Describe(rt::ClassBuilder<FlowAnchorRecord>& b)
{
    b.Ctor<&FlowAnchorRecord::Ctor>()
        .Field("m_hTarget", &FlowAnchorRecord::m_hTarget)
        .Field("m_iSlot", &FlowAnchorRecord::m_iSlot)
        .Field("m_vOffset", &FlowAnchorRecord::m_vOffset)
        .Field("m_iCount", &FlowAnchorRecord::m_iCount);
}
}  // namespace Game

// These stand outside the namespace, so the class names are written in full.
ZERUZ_REGISTER(Game::OverlayFxSet)
ZERUZ_REGISTER(Game::RunResult)
ZERUZ_REGISTER(Game::ScreenMarker)
ZERUZ_REGISTER(Game::FlowTargetRecord)
ZERUZ_REGISTER(Game::FlowAnchorRecord)
ZERUZ_REGISTER(Game::ButtonPromptDef)
