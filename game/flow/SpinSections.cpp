// Spin sections and trigger zones along the main track: entering a section
// fixes its centre and axis off the track, and the zones weigh in and out
// as the main character passes them.
#include <limits>

#include "game/actors/LevelActor.h"
#include "game/character/Character.h"
#include "game/character/Player.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunRecords.h"
#include "game/levelobjects/LevelTrack.h"
#include "game/services/GameTunables.h"
#include "game/services/LevelTrigger.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "game/flow/GameSessionState.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void LevelRunner::UpdateSection(float p)
{
    if (m_hTrack == nullptr || m_hTrackSections == nullptr)
        return;
    const float s = m_hTrack->GetTimeScale();
    Z::Vector3 up;
    if (m_iActiveSection == -1)
    {
        TrackSection* found = nullptr;
        for (int32_t i = 0; i < m_hTrackSections->get_Count() && found == nullptr; ++i)
            if (TrackSection* c = m_hTrackSections->get_Item(i).Get(); c->m_fStart <= p && p <= c->m_fEnd)
                found = c, m_iActiveSection = i;
        if (found == nullptr)
            return;
        m_bSectionReversed = found->m_bReverse;
        // A radius of 0 becomes the smallest positive float; 720 over so
        // small a circumference overflows, so the scale is held at the
        // largest finite float to keep the angles finite.
        m_fSectionRadius = found->m_fRadius + Z::Mathf::Epsilon;
        m_fSectionCircumference = m_fSectionRadius * 6.2831855f;
        const float largest = std::numeric_limits<float>::max();
        m_fSpinScale = Z::Mathf::Clamp((m_bSectionReversed ? -720.0f : 720.0f) / m_fSectionCircumference * found->m_fSpeedFactor, -largest, largest);
        const float u = found->m_fStart / s;
        m_vSectionOffset = m_hTrack->EvaluatePosition(u);
        m_vSectionForward = m_hTrack->EvaluateRotationA(u);
        up = m_hTrack->EvaluateRotationB(u);
    }
    else
    {
        const float u = p / s;
        m_vSectionOffset = m_hTrack->EvaluatePosition(u);
        m_vSectionForward = m_hTrack->EvaluateForward(u);
        up = m_hTrack->EvaluateUp(u);
    }
    // The main player's placement moves the centre with it across the
    // track (its own track frame's sideways and upward parts), never along.
    if (m_hPlayerSnapshot != nullptr)
    {
        const Z::Vector3 placement = m_hPlayerSnapshot->placementOffset;
        const Z::Vector3 o = Z::Quaternion::LookRotation(m_vSectionForward, up) * Z::Vector3(placement.x, placement.y, 0.0f);
        m_vSectionOffset.x += o.x;
        m_vSectionOffset.y += o.y;
    }
    // The centre sits a radius off the track, above it for a reversed
    // section and below it otherwise.
    m_vSectionOffset = m_bSectionReversed ? m_vSectionOffset + up * m_fSectionRadius : m_vSectionOffset - up * m_fSectionRadius;
}

void LevelRunner::UpdateSpin(float spinInput, float dt)
{
    if (m_iActiveSection == -1 || m_bSectionEnding || Services::GetSession(false)->IsRestarting())
        return;
    const float r = spinInput * m_fSpinScale;
    m_fSectionAngle += r;
    if (m_fSectionAngle > 180.0f)
        m_fSectionAngle -= 360.0f;
    else if (m_fSectionAngle < -180.0f)
        m_fSectionAngle += 360.0f;
    m_fSectionAngleShown = m_fSectionAngle;
    const float v = r + m_fSpinVelocity;
    m_fSpinVelocity = v + dt * v * -16.0f;
    // A slowed spin or a change of direction starts the count of a full
    // turn again.
    if (Z::Mathf::Abs(m_fSpinVelocity) < m_fSpinScale * 0.3f || (r < 0.0f && m_fSpinAccum > 0.0f) || (r > 0.0f && m_fSpinAccum < 0.0f))
        m_fSpinAccum = 0.0f;
    m_fSpinAccum += r;
    if (Z::Mathf::Abs(m_fSpinAccum) > 360.0f)
    {
        const int32_t direction = m_fSpinAccum > 0.0f ? 1 : -1;
        m_fSpinAccum = 0.0f;
        Ref<PresentationTunables> presentation = Services::GetTunables()->GetPresentationTunables();
        if (presentation != nullptr && presentation->m_bSpinEvents)
            GetSession()->OnLevelEvent3(7, direction, 0);
    }
}

void LevelRunner::ResetSectionState()
{
    m_iActiveSection = -1;
    m_bSectionReversed = m_bSectionEnding = false;
    m_fSectionRadius = m_fSpinAccum = m_fSectionAngle = m_fSectionAngleShown = m_fSpinScale = m_fSpinVelocity = 0.0f;
    m_vSectionOffset = Z::Vector3(0.0f, 0.0f, 0.0f);
    m_vSectionForward = Z::Vector3(0.0f, 0.0f, 1.0f);
    for (Z::GameObject* anchor : {m_hAnchorA.Get(), m_hAnchorB.Get()})
        if (Ref<Z::GameObject>(anchor) != nullptr)
        {
            anchor->get_transform()->set_localPosition(Z::Vector3(0.0f, 0.0f, 0.0f));
            anchor->get_transform()->set_localRotation(Z::Quaternion::get_identity());
        }
}

void LevelRunner::ApplySectionRotation(Ref<Z::Transform> transform, bool useExtra, bool addExtra, float extra)
{
    if (m_iActiveSection == -1)
        return;
    const float c = GetSectionAngle();
    const float angle = useExtra ? (addExtra ? c + extra : extra) : c;
    transform->RotateAround(m_vSectionOffset, m_vSectionForward, angle);
}

void LevelRunner::ResetTriggerZones()
{
    if (m_hTriggerZones == nullptr)
        return;
    for (int32_t i = 0; i < m_hTriggerZones->get_Count(); ++i)
    {
        TriggerZoneRecord* zone = m_hTriggerZones->get_Item(i).Get();
        zone->m_bInside = false;
        zone->m_fWeight = 0.0f;
        zone->m_iNameHash = zone->m_sName == nullptr || zone->m_sName->get_Length() == 0 ? -1 : Z::Animator::StringToHash(zone->m_sName.Get());
    }
}

float LevelRunner::UpdateTriggerZones(Ref<Character> character, int32_t passThrough, float dt, float p, float l)
{
    float factor = 1.0f, sumA = 0.0f, sumB = 0.0f;
    bool any = false;
    const float step = 4.0f * dt;
    const bool scripted = character.Get() != nullptr && character->IsScriptedStateActive();
    for (int32_t i = 0; m_hTriggerZones != nullptr && i < m_hTriggerZones->get_Count(); ++i)
    {
        TriggerZoneRecord* zone = m_hTriggerZones->get_Item(i).Get();
        const bool inside = !scripted && zone->Contains(p, l);
        if (inside != zone->m_bInside)
        {
            zone->m_bInside = inside;
            if (m_hLevelComponent != nullptr && zone->m_iNameHash != -1)
                m_hLevelComponent->OnZoneChanged(zone->m_iNameHash, inside);
        }
        zone->m_fWeight = Z::Mathf::Clamp01(zone->m_fWeight + (inside ? step : -step));
        if (inside)
            sumA += zone->m_fAddA, sumB += zone->m_fAddB, any = true;
        factor *= Z::Mathf::Lerp(1.0f, zone->m_fFactor, zone->m_fWeight);
    }
    if (character.Get() == nullptr)
        return factor;
    // The product is the player's shake scale of this frame, set rather
    // than multiplied, so a zone left fades back to the full shake.
    if (Player* player = rt::Cast<Player>(character).Get())
    {
        player->SetInZone(any);
        player->SetShakeScale(false, factor);
    }
    character->ApplyZoneValues(passThrough, dt, sumA, sumB);
    return factor;
}
void LevelRunner::UpdateSlotRail(int32_t slot, Ref<Character> c, float distance)
{
    if (slot == 0 || c->m_hTrack == nullptr)
        return;
    const float s = c->m_hTrack->GetTimeScale(), w = s * distance;
    for (int32_t i = 0; i < m_hRailSegments->get_Count(); ++i)
    {
        RailSegment* segment = m_hRailSegments->get_Item(i).Get();
        if (segment->m_fStart > w || w > segment->m_fEnd)
            continue;
        for (int32_t e = 0; e < m_hPlayers->get_Count(); ++e)
            if (LevelPlayerEntry* entry = m_hPlayers->get_Item(e).Get(); entry->m_iSlot == slot)
            {
                if (entry->m_iValue == 0)
                    break;
                c->EnterRail(entry->m_iValue, c->m_hTrack->EvaluatePosition(segment->m_fStart / s), c->m_hTrack->EvaluateDirection(segment->m_fStart / s));
                return;
            }
        break;
    }
    c->LeaveRail(0);
}

void LevelRunner::UpdateMainRail(Ref<Character> c, float position)
{
    // A switch would choose the side by an active and a reverse flag, but a
    // switch effect keeps only its side and the switch's flag, so none
    // chooses: the lateral offset does.
    const int32_t direction = 0;
    RailSegment* segment = nullptr;
    for (int32_t i = 0; i < m_hRailSegments->get_Count() && segment == nullptr; ++i)
        if (RailSegment* r = m_hRailSegments->get_Item(i).Get(); r->m_fStart - 20.0f <= position && position <= r->m_fEnd)
            segment = r;
    if (segment == nullptr)
    {
        c->LeaveRail(0);
        return;
    }
    // Once on the segment the character keeps the side it was given.
    if (direction == 0 && position >= segment->m_fStart)
        return;
    if (c->m_hTrack == nullptr)
        return;
    const float s = c->m_hTrack->GetTimeScale();
    const bool side = direction != 0 ? direction > 0 : c->GetLateralOffset(false) > 0.0f;
    c->EnterRail(side ? 1 : 0, c->m_hTrack->EvaluatePosition(segment->m_fStart / s), c->m_hTrack->EvaluateDirection(segment->m_fStart / s));
}
void LevelRunner::FollowMainTrack(Ref<Character> c, float dt, float x)
{
    UpdateTriggerZones(c, 0, dt, x, c->GetLateralOffset(false));
    UpdateMainRail(c, x);
    UpdateSection(x);
    if (m_iActiveSection == -1)
        return;
    // The section's last stretch turns the shown angle back to none.
    TrackSection* section = m_hTrackSections->get_Item(m_iActiveSection).Get();
    if (!m_bSectionEnding && x >= section->m_fEnd - section->m_fFadeLength)
    {
        m_bSectionEnding = true;
        m_fSectionAngleShown = m_fSectionAngle;
    }
    if (!m_bSectionEnding)
        return;
    if (x >= section->m_fEnd)
        ResetSectionState();
    else
        m_fSectionAngleShown = m_fSectionAngle * ObjectFactory::SineEase(1.0f - (x - (section->m_fEnd - section->m_fFadeLength)) / section->m_fFadeLength);
}
}  // namespace Game

ZERUZ_REGISTER(Game::TrackSection)
ZERUZ_REGISTER(Game::TriggerZoneRecord)
