/*
 * Logs what a level's player drivers have done, reading their results without changing them. A
 * seek only raises a flag; the next TickLast sees it, writes the one-off animator and held cue
 * lines, clears it and goes on to the line written on each tick. That line joins fixed positions
 * with a variable tail for the pop-in objects and pieces. References that are not set are
 * tolerated: their part is left out or logged as a default vector.
 */
#include "game/demo/DemoDriverProbe.h"

#include <string>

#include "game/character/Character.h"
#include "game/character/PlayerAnimDriver.h"
#include "game/demo/DemoLog.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelElement.h"
#include "game/scene/SceneNode.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoDriverProbe::OnSeekCompleted()
{
    LevelActor::OnSeekCompleted();
    // The drivers reset on the same call; their animators are read once
    // they have stepped.
    m_bSeeked = true;
}

// The first parameter, the time step, is unnamed because only the level time is logged.
void DemoDriverProbe::TickLast(float, float levelTime)
{
    const int32_t frame = Z::Time::get_frameCount();
    // This comes before the partner check, so a seek is reported even when the slot is empty.
    // Several seeks before one tick still give a single report, taken from the state after the
    // last.
    if (m_bSeeked)
        LogAnimators(frame), LogHeldCues(frame);
    m_bSeeked = false;
    // With no player in the slot the frame gets no position line at all.
    Ref<Character> partner = GetSession()->GetPlayerByIndex(kPartnerSlot);
    if (partner == nullptr)
        return;
    const Z::Vector3 p = partner->GetRootNode()->m_hTransform->get_position();
    const Z::Vector3 body = partner->GetBodyTransform()->get_position();
    // An unset reference logs a default vector, so the line keeps the same columns either way.
    const Z::Vector3 copy = m_hPoseCopy != nullptr ? m_hPoseCopy->get_position() : Z::Vector3();
    const Z::Vector3 carried = m_hCarried != nullptr ? m_hCarried->get_position() : Z::Vector3();
    std::string pops;
    // The parent is tested in the loop condition, so without one the loop adds nothing. Inactive
    // children are skipped but keep their index: if child 0 is inactive, the first entry reads
    // "pop 1".
    for (int32_t i = 0; m_hPopParent != nullptr && i < m_hPopParent->get_childCount(); ++i)
    {
        Ref<Z::Transform> child = m_hPopParent->GetChild(i);
        if (!child->get_gameObject()->get_activeSelf())
            continue;
        char part[160];
        std::snprintf(part, sizeof part, " pop %d y=%.9g scale=%.9g", static_cast<int>(i), DemoLogNumber(child->get_localPosition().y),
                      DemoLogNumber(child->get_localScale().x));
        pops += part;
    }
    // Unlike the pop-in objects, pieces are logged whether active or not, so a piece's number and
    // its place in the line stay fixed while the child list does.
    for (int32_t i = 0; m_hPieceParent != nullptr && i < m_hPieceParent->get_childCount(); ++i)
    {
        char part[96];
        std::snprintf(part, sizeof part, " piece %d scale=%.9g", static_cast<int>(i), DemoLogNumber(m_hPieceParent->GetChild(i)->get_localScale().x));
        pops += part;
    }
    DemoLogF(kDemoDriverLogPrefix, "frame %d level=%.9g partner %.9g %.9g %.9g body %.9g %.9g %.9g copy %.9g %.9g %.9g carried %.9g %.9g %.9g loop=%.9g%s",
             static_cast<int>(frame), DemoLogNumber(levelTime), DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z), DemoLogNumber(body.x),
             DemoLogNumber(body.y), DemoLogNumber(body.z), DemoLogNumber(copy.x), DemoLogNumber(copy.y), DemoLogNumber(copy.z), DemoLogNumber(carried.x),
             DemoLogNumber(carried.y), DemoLogNumber(carried.z), DemoLogNumber(partner->m_fRigLoopVolume), pops.c_str());
}

void DemoDriverProbe::LogAnimators(int32_t frame)
{
    if (m_hAnimRoot == nullptr)
        return;
    // Passing true takes in animators on inactive objects too, so an animator's number does not
    // shift when scenery is switched on or off.
    Ref<rt::Array<Ref<Z::Animator>>> animators = m_hAnimRoot->get_gameObject()->GetComponentsInChildren<Z::Animator>(true);
    for (int32_t i = 0; i < animators->get_Length(); ++i)
    {
        const Z::AnimatorStateInfo info = animators->data()[i]->GetCurrentAnimatorStateInfo(0);
        // States are compared by the hash of their short name, without the layer's name; loop=1
        // means layer 0 is in the state named by kChildState.
        const bool loop = info.get_shortNameHash() == PlayerAnimDriver::AnimatorHash(PlayerAnimDriver::kChildState);
        DemoLogF(kDemoDriverLogPrefix, "animator %d frame %d loop=%d time=%.9g", static_cast<int>(i), static_cast<int>(frame), loop ? 1 : 0,
                 DemoLogNumber(info.get_normalizedTime()));
    }
}

// The number logged is the element's index in the runner's array, counting null entries and
// elements of other modes, so it can be matched to the level's own list. No runner or no array
// logs nothing.
void DemoDriverProbe::LogHeldCues(int32_t frame)
{
    Ref<rt::Array<Ref<LevelElement>>> elements = m_hRunner != nullptr ? m_hRunner->m_hElements : nullptr;
    for (int32_t i = 0; elements != nullptr && i < elements->get_Length(); ++i)
        if (LevelElement* e = elements->data()[i].Get(); e != nullptr && e->GetMode() == kHeldCueMode)
            DemoLogF(kDemoDriverLogPrefix, "held cue %d frame %d duration=%.9g", static_cast<int>(i), static_cast<int>(frame),
                     DemoLogNumber(e->m_fDuration));
}
}  // namespace Game

void Game::DemoDriverProbe::rt_Describe(rt::ClassBuilder<DemoDriverProbe>& b)
{
    // The seek flag is registered as not serialized: it is only meaningful between a seek and the
    // next tick, and Ctor starts it false.
    b.Ctor<&DemoDriverProbe::Ctor>()
        .Field("m_hPopParent", &DemoDriverProbe::m_hPopParent)
        .Field("m_hAnimRoot", &DemoDriverProbe::m_hAnimRoot)
        .Field("m_hPoseCopy", &DemoDriverProbe::m_hPoseCopy)
        .Field("m_hPieceParent", &DemoDriverProbe::m_hPieceParent)
        .Field("m_hCarried", &DemoDriverProbe::m_hCarried)
        .Field("m_bSeeked", &DemoDriverProbe::m_bSeeked, rt::kFieldPrivate | rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::DemoDriverProbe)
