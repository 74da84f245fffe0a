/*
 * Fires a series of cue events by level time and keeps attached props turned towards the player or
 * a point beside it. TickEarly advances m_iCue, which OnPropAttached reads to decide how a new
 * prop is placed and aimed. Props and their aim sides sit in two parallel lists: attaching adds to
 * both, detaching only blanks the prop, and Tick removes the blank entry from both.
 */
#include "game/actors/FacingPropsActor.h"

#include "game/character/Character.h"
#include "game/flow/FrameTime.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"

namespace Game
{
namespace Z = ZeruzEngine;
using Z::Vector3;

namespace
{
const Vector3 kWorldUp(0.0f, 1.0f, 0.0f);

// Falls back to the world's x axis when the player has no root node.
Vector3 RightOf(Ref<Character> player)
{
    Ref<SceneNode> root = player->GetRootNode();
    return root != nullptr ? root->m_hTransform->get_right() : Vector3(1.0f, 0.0f, 0.0f);
}
}  // namespace

void FacingPropsActor::Ctor()
{
    m_iCue = m_iSideCount = 0;
    m_hProps = rt::New<List<Ref<Z::Transform>>>();
    m_hAimSides = rt::New<List<int32_t>>();
}

// A seek to the first cue frame or later counts all cues as played, so none fires late. A side
// count of 6 lies past the shifted placements.
void FacingPropsActor::OnSeek()
{
    const bool past = FrameTime::ToFrames(m_hRunner->GetLevelTime(false)) >= s_iCueFrames[0];
    m_iCue = past ? kCueCount : 0;
    m_iSideCount = past ? 6 : 0;
}

void FacingPropsActor::TickEarly(float, float levelTime)
{
    // The count is tested first so the frame table is not read past its end. One cue fires per
    // tick, so overdue cues follow on later ticks.
    if (m_iCue >= kCueCount || FrameTime::ToFrames(levelTime) < s_iCueFrames[m_iCue])
        return;
    Ref<GameSessionState> session = GetSession();
    session->TriggerLevelEvent(kCueEvent);
    // After the increment below these two cues leave m_iCue at 2 or 4, the values for which
    // OnPropAttached places props to the sides.
    if (m_iCue == 1 || m_iCue == 3)
        session->TriggerLevelEvent(kOddCueEvent);
    ++m_iCue;
}

void FacingPropsActor::Tick(float, float)
{
    Ref<Character> player = GetSession()->GetPlayerByIndex(0);
    for (int32_t i = 0; i < m_hProps->get_Count();)
    {
        // A destroyed prop compares equal to null; the same index is then
        // visited again so the next one is not skipped.
        Ref<Z::Transform> prop = m_hProps->get_Item(i);
        if (prop == nullptr)
        {
            // Both lists must lose the same index, or later props would take their neighbour's aim
            // side.
            m_hProps->RemoveAt(i);
            m_hAimSides->RemoveAt(i);
            continue;
        }
        if (player != nullptr)
        {
            Vector3 target = player->GetRootPosition();
            const int32_t side = m_hAimSides->get_Item(i);
            if (side != kAimPlayer)
                target = target + RightOf(player) * (side == kAimLeft ? -kSideSpan : kSideSpan);
            prop->LookAt(target, kWorldUp);
        }
        ++i;
    }
}

void FacingPropsActor::OnPropAttached(int32_t propId, Ref<Z::GameObject> prop, bool)
{
    Ref<Character> player = GetSession()->GetPlayerByIndex(0);
    if (prop == nullptr || player == nullptr)
        return;
    Ref<Z::Transform> t = prop->get_transform();
    if (propId == kLeftProp || propId == kRightProp)
    {
        Vector3 p = player->GetRootPosition();
        Ref<GameSessionState> session = GetSession();
        session->TriggerLevelEvent(kPlacedEvent);
        int32_t side = kAimPlayer;
        // The prop is moved before LookAt, since its direction depends on its position. The side
        // stored here makes Tick aim at the same offset point on later frames.
        if (m_iCue == 2 || m_iCue == 4)
        {
            session->TriggerLevelEvent(kSidePlacedEvent);
            const Vector3 r = RightOf(player);
            const float sign = propId == kRightProp ? 1.0f : -1.0f;
            t->set_position(t->get_position() + Vector3(0.0f, -kDrop, 0.0f) + r * (kShift * sign));
            side = propId == kRightProp ? kAimRight : kAimLeft;
            p = p + r * (kSideSpan * sign);
        }
        m_hProps->Add(t);
        m_hAimSides->Add(side);
        t->LookAt(p, kWorldUp);
    }
    else if (propId == kSidePropA || propId == kSidePropB)
    {
        Vector3 at = player->GetRootPosition();
        const Vector3 r = RightOf(player);
        // Counts 0 to 5 give centre, left, right, centre, left, right; later ones stay at the
        // centre. These props are not listed, so Tick does not turn them.
        if (m_iSideCount == 1 || m_iSideCount == 4)
            at = at + r * -kSideSpan;
        else if (m_iSideCount == 2 || m_iSideCount == 5)
            at = at + r * kSideSpan;
        t->set_position(at);
        ++m_iSideCount;
    }
}

void FacingPropsActor::OnPropDetached(Ref<Z::GameObject> prop)
{
    if (prop == nullptr)
        return;
    Ref<Z::Transform> t = prop->get_transform();
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
        if (m_hProps->get_Item(i) == t)
        {
            // Blanking instead of removing keeps the two lists aligned until the next Tick.
            m_hProps->set_Item(i, nullptr);
            return;
        }
}
}  // namespace Game

void Game::FacingPropsActor::rt_Describe(rt::ClassBuilder<FacingPropsActor>& b)
{
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Ctor<&FacingPropsActor::Ctor>()
        .Field("m_iCue", &FacingPropsActor::m_iCue, run)
        .Field("m_iSideCount", &FacingPropsActor::m_iSideCount, run)
        .Field("m_hProps", &FacingPropsActor::m_hProps, run)
        .Field("m_hAimSides", &FacingPropsActor::m_hAimSides, run);
}

ZERUZ_REGISTER(Game::FacingPropsActor)
