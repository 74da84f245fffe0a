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
        .Field("m_hCue", &LevelElement::m_hCue, rt::kFieldPrivate);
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
