#include "game/levelobjects/LevelElement.h"

#include "game/flow/LevelRunner.h"
#include "game/services/LevelCue.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
void LevelElement::Ctor(Ref<LevelRunner> runner, bool linked, float time)
{
    m_hRunner = runner;
    m_bLinked = linked;
    m_fTime = time;
    m_fActivationTime = linked ? kNever : time;
    m_iMode = kNoMode;
    m_iSlot = -1;
}

void LevelElement::AttachToCue(Ref<LevelCue> cue)
{
    if (!m_bLinked)
        m_hCue = cue;
}

void CheckpointMarker::Ctor()
{
    trackPosition = LevelElement::kNever;
    modelState = -1;
    rigState = -1;
    poseIndex = -1;
    sectionForward = ZeruzEngine::Vector3{0.0f, 0.0f, 1.0f};
}
}  // namespace Game

void Game::LevelElement::rt_Describe(rt::ClassBuilder<LevelElement>& b)
{
    b.Field("m_hRunner", &LevelElement::m_hRunner, rt::kFieldPrivate)
        .Field("m_bLinked", &LevelElement::m_bLinked, rt::kFieldPrivate)
        .Field("m_fTime", &LevelElement::m_fTime, rt::kFieldPrivate)
        .Field("m_fActivationTime", &LevelElement::m_fActivationTime, rt::kFieldPrivate)
        .Field("m_iMode", &LevelElement::m_iMode, rt::kFieldPrivate)
        .Field("m_iSlot", &LevelElement::m_iSlot, rt::kFieldPrivate)
        .Field("m_iValueA", &LevelElement::m_iValueA, rt::kFieldPrivate)
        .Field("m_iValueB", &LevelElement::m_iValueB, rt::kFieldPrivate)
        .Field("m_bFlag", &LevelElement::m_bFlag, rt::kFieldPrivate)
        .Field("m_bFlagB", &LevelElement::m_bFlagB, rt::kFieldPrivate)
        .Field("m_fValue", &LevelElement::m_fValue, rt::kFieldPrivate)
        .Field("m_fValueB", &LevelElement::m_fValueB, rt::kFieldPrivate)
        .Field("m_fDuration", &LevelElement::m_fDuration, rt::kFieldPrivate)
        .Field("m_fEnd", &LevelElement::m_fEnd, rt::kFieldPrivate)
        .Field("m_vVector", &LevelElement::m_vVector, rt::kFieldPrivate)
        .Field("m_vPoint", &LevelElement::m_vPoint, rt::kFieldPrivate)
        .Field("m_hTransform", &LevelElement::m_hTransform, rt::kFieldPrivate)
        .Field("m_hCurve", &LevelElement::m_hCurve, rt::kFieldPrivate)
        .Field("m_hInts", &LevelElement::m_hInts, rt::kFieldPrivate)
        .Field("m_hCue", &LevelElement::m_hCue, rt::kFieldPrivate)
        .Field("m_hOverlay", &LevelElement::m_hOverlay, rt::kFieldPrivate);
}

void Game::ElementOverlay::rt_Describe(rt::ClassBuilder<ElementOverlay>& b)
{
    b.Field("m_iStateA", &ElementOverlay::m_iStateA)
        .Field("m_iStateB", &ElementOverlay::m_iStateB)
        .Field("m_iStateC", &ElementOverlay::m_iStateC)
        .Field("m_iStateD", &ElementOverlay::m_iStateD)
        .Field("m_bFlagA", &ElementOverlay::m_bFlagA)
        .Field("m_bFlagB", &ElementOverlay::m_bFlagB)
        .Field("m_fValueA", &ElementOverlay::m_fValueA)
        .Field("m_fValueB", &ElementOverlay::m_fValueB)
        .Field("m_fValueC", &ElementOverlay::m_fValueC)
        .Field("m_fValueD", &ElementOverlay::m_fValueD)
        .Field("m_vSize", &ElementOverlay::m_vSize)
        .Field("m_vPointA", &ElementOverlay::m_vPointA)
        .Field("m_vPointB", &ElementOverlay::m_vPointB)
        .Field("m_vScreenA", &ElementOverlay::m_vScreenA)
        .Field("m_vScreenB", &ElementOverlay::m_vScreenB)
        .Field("m_vScreenC", &ElementOverlay::m_vScreenC);
}

void Game::CheckpointMarker::rt_Describe(rt::ClassBuilder<CheckpointMarker>& b)
{
    b.Ctor<&CheckpointMarker::Ctor>()
        .Field("eventId", &CheckpointMarker::eventId)
        .Field("time", &CheckpointMarker::time)
        .Field("byDistance", &CheckpointMarker::byDistance)
        .Field("trackPosition", &CheckpointMarker::trackPosition)
        .Field("hasAltOffsets", &CheckpointMarker::hasAltOffsets)
        .Field("altLateral", &CheckpointMarker::altLateral)
        .Field("altSecondary", &CheckpointMarker::altSecondary)
        .Field("hasSpeedOverride", &CheckpointMarker::hasSpeedOverride)
        .Field("overrideA", &CheckpointMarker::overrideA)
        .Field("overrideB", &CheckpointMarker::overrideB)
        .Field("overrideC", &CheckpointMarker::overrideC)
        .Field("savedLateral", &CheckpointMarker::savedLateral)
        .Field("savedSecondary", &CheckpointMarker::savedSecondary)
        .Field("savedSectionAngle", &CheckpointMarker::savedSectionAngle)
        .Field("hasAnimStates", &CheckpointMarker::hasAnimStates)
        .Field("modelState", &CheckpointMarker::modelState)
        .Field("modelStateTime", &CheckpointMarker::modelStateTime)
        .Field("rigState", &CheckpointMarker::rigState)
        .Field("rigStateTime", &CheckpointMarker::rigStateTime)
        .Field("poseIndex", &CheckpointMarker::poseIndex)
        .Field("sectionForward", &CheckpointMarker::sectionForward);
}

ZERUZ_REGISTER(Game::LevelElement)
ZERUZ_REGISTER(Game::CheckpointMarker)
ZERUZ_REGISTER(Game::ElementOverlay)
