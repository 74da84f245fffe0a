// The character's side of the level's timed elements: held poses, the two
// hold countdowns and the timed height move.
#include "game/character/Character.h"
#include "game/levelobjects/LevelObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void Character::Attach(bool keepOffset, Ref<Z::Transform> anchor, Ref<HeldPose> pose, bool, float time)
{
    m_fHoldTime = time;
    m_hHoldAnchor = anchor;
    m_bHoldFollowsAnchor = false;
    m_hHoldDriver = nullptr;
    if (anchor)
    {
        // A level object under the anchor is driven by the pose update and
        // followed; the controlled player keeps the frame it was given.
        if (Ref<LevelObject> driver = anchor->get_gameObject()->GetComponent<LevelObject>())
        {
            m_hHoldDriver = driver;
            m_bHoldFollowsAnchor = m_iIndex != 0;
        }
        m_vHoldPosition = anchor->get_position();
        m_vHoldUp = anchor->get_up();
        m_vHoldForward = anchor->get_forward();
    }
    else if (pose)
    {
        m_vHoldPosition = pose->position;
        m_vHoldUp = pose->up;
        m_vHoldForward = pose->forward;
    }
    else
    {
        m_vHoldPosition = m_vTrackPosition;
        m_vHoldUp = GetTrackUp();
        m_vHoldForward = m_vForward;
    }
    m_bHoldKeepsOffset = keepOffset;
    m_vHoldOffset = pose && keepOffset ? pose->offset : V3();
}

void Character::ExtendHoldB(float t)
{
    if (!IsPoseHeld())
    {
        Attach(false, nullptr, nullptr, false, t);
        return;
    }
    m_fHoldTime = std::max(m_fHoldTime, t);
}

void Character::StartRise(Curve curve, float to, float duration)
{
    m_hRiseCurve = curve;
    m_fRiseFrom = m_fHeightOffset;
    m_fRiseTo = to;
    m_fRiseDuration = duration;
    m_fRiseTime = 0.0f;
    m_bRising = true;
}

void Character::BlendCueValue(bool immediate, float value, float time)
{
    if (immediate)
        SetTargetHeightOffset(value, true);
    else
        StartRise(nullptr, value, time);
}
}  // namespace Game
