/*
 * Tests a box against the player's thrown shots on every Tick and reports a hit to a delegate and
 * to the level's main actor. Init gives the object a sphere that encloses the box, and Reset and
 * Tick work out from the current level frame whether the zone is armed. Tick clears the last hit
 * value before it tests, so the value lives from the hit until the next Tick. A hit either calls
 * Fire at once or, in a zone with a priority, only sets m_bPending and leaves the call to the
 * runner. Fire then runs the base behaviour, the handler and the main actor, in that order.
 */
#include "game/actors/ThrowTargetZone.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

#include "game/actors/LevelActor.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/input/GameInput.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

void ThrowTargetZoneHandler::Invoke(int32_t value)
{
    // The delegate call takes its arguments by address, so the slot points at the parameter
    // itself, which lives until the call returns.
    void* slots[2] = {&value, nullptr};
    Z::Delegates::Invoke(this, slots);
}

void ThrowTargetZone::Ctor()
{
    m_iStartFrame = 0;
    m_iEndFrame = kDefaultEndFrame;
    m_bRepeatable = true;
    m_bHideOnHit = false;
    m_bRearm = false;
    m_iPoints = 100;
    m_iHitValue = 0;
}

// A delegate of another type is refused before it is taken for a handler.
static ThrowTargetZoneHandler* AsHitHandler(System::Delegate* handler)
{
    // The class must match exactly, and the static_cast below makes no check of its own. A null
    // handler passes through as null.
    if (handler != nullptr && handler->rt_class != rt::ClassOf<ThrowTargetZoneHandler>())
        Z::Api::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<ThrowTargetZoneHandler*>(handler);
}

void ThrowTargetZone::AddHitHandler(Ref<System::Delegate> handler)
{
    // The type check runs while the arguments are evaluated, so a refused handler never reaches
    // the exchange. The last argument chooses between adding (true) and removing (false).
    Z::Delegates::ExchangeField(m_hHit, AsHitHandler(handler.Get()), true);
}

void ThrowTargetZone::RemoveHitHandler(Ref<System::Delegate> handler)
{
    Z::Delegates::ExchangeField(m_hHit, AsHitHandler(handler.Get()), false);
}

bool ThrowTargetZone::IsInWindow()
{
    // With the default window of 0 to 28800, frame 28800 is still armed and frame 28801 is not. A
    // start above the end gives a window that never arms.
    const int32_t frame = PlayerProximity::s_iFrame;
    return m_iStartFrame <= frame && frame <= m_iEndFrame;
}

void ThrowTargetZone::Init()
{
    // The base runs first, so the kind set next is the one that stands when Init returns.
    TriggerZone::Init();
    m_iKind = kZoneKind;
    Ref<Z::SphereCollider> sphere = m_hGameObject->GetComponent<Z::SphereCollider>();
    // A sphere already on the object is reused, so a second Init does not add another.
    if (sphere == nullptr)
        sphere = m_hGameObject->AddComponent<Z::SphereCollider>();
    m_hSphere = sphere;
    // An object without a box gets the sphere of an empty one.
    const Z::Vector3 centre = m_hBox != nullptr ? m_hBox->get_center() : Z::Vector3(0.0f, 0.0f, 0.0f);
    const Z::Vector3 size = m_hBox != nullptr ? m_hBox->get_size() : Z::Vector3(0.0f, 0.0f, 0.0f);
    sphere->set_center(centre);
    // The radius is the whole diagonal, not half of it: a box of 3 by 4 by 0 gives 5 + 128 = 133,
    // and an object without a box gets 128.
    sphere->set_radius(size.get_magnitude() + kSphereMargin);
}

void ThrowTargetZone::Reset()
{
    TriggerZone::Reset();
    // Worked out here as well, so the armed state is right before the first Tick after a reset.
    m_bArmed = IsInWindow();
}

void ThrowTargetZone::Fire()
{
    TriggerZone::Fire();
    // Tick does not test a zone whose m_bFired is set, so clearing it after the base has fired is
    // what allows another hit. Either flag is enough, and m_bRepeatable is on by default.
    if (m_bRepeatable || m_bRearm)
        m_bFired = false;
    if (m_hHit != nullptr)
        m_hHit->Invoke(m_iHitValue);
    // The handler has been called by now, so a missing session or runner only keeps the hit from
    // the main actor.
    Ref<GameSessionState> session = Services::GetSession(false);
    if (session == nullptr || session->m_hRunner == nullptr)
        return;
    if (Ref<LevelActor> main = session->m_hRunner->GetLevelComponent(); main != nullptr)
        main->OnTriggerVolume(get_transform(), m_iHitValue);
}

void ThrowTargetZone::Tick(float, float)
{
    using P = PlayerProximity;
    // These are cleared before the early return, so an inactive or suspended zone shows neither an
    // old value nor a pending hit. A hit that waits for the runner must be fired before the next
    // Tick, or its value is back to 0.
    m_iHitValue = 0;
    m_bPending = false;
    m_bArmed = IsInWindow();
    // A zone without its box has nothing to test against.
    if (!m_bInitialised || m_hBox == nullptr || !m_hGameObject->get_activeInHierarchy() || P::s_bChecksSuspended || P::s_hPlayer == nullptr)
        return;
    Ref<Z::Transform> t = get_transform();
    const Z::Vector3 centre = t->get_position() + t->get_rotation() * m_hBox->get_center();
    Ref<GameInput> input = Services::m_hInput;
    if (input != nullptr && input->IsRingRunning() && m_bArmed && !m_bFired && m_hBox->get_enabled() && P::s_hPlayer->CanTriggerZones())
    {
        // The hit test receives the address of m_iHitValue, which is how Fire comes to have the
        // value to pass on.
        m_bHitBox = P::s_hPlayer->HitTestShots(m_hBox, m_bHideOnHit, &m_iHitValue);
        if (m_bHitBox)
        {
            // A zone with a priority waits for the runner's choice.
            if (m_iPriority != 0)
                m_bPending = true;
            else
                Fire();
        }
    }
    // Stored after the hit handling, so code called from Fire does not yet find this Tick's centre
    // in the field.
    m_vCurrentCentre = centre;
}
}  // namespace Game

void Game::ThrowTargetZone::rt_Describe(rt::ClassBuilder<ThrowTargetZone>& b)
{
    // The window, flags and points are described as ordinary fields. The hit value and the handler
    // exist only at run time and are kept out of the serialized data.
    b.Ctor<&ThrowTargetZone::Ctor>()
        .Field("m_iStartFrame", &ThrowTargetZone::m_iStartFrame)
        .Field("m_iEndFrame", &ThrowTargetZone::m_iEndFrame)
        .Field("m_bRepeatable", &ThrowTargetZone::m_bRepeatable)
        .Field("m_bHideOnHit", &ThrowTargetZone::m_bHideOnHit)
        .Field("m_bRearm", &ThrowTargetZone::m_bRearm)
        .Field("m_iPoints", &ThrowTargetZone::m_iPoints)
        .Field("m_iHitValue", &ThrowTargetZone::m_iHitValue, rt::kFieldNotSerialized)
        .Field("m_hHit", &ThrowTargetZone::m_hHit, rt::kFieldNotSerialized);
}

ZERUZ_REGISTER(Game::ThrowTargetZoneHandler)
ZERUZ_REGISTER(Game::ThrowTargetZone)
