/*
 * Carries out numbered actions attached to an animator state, on the character that owns the
 * animator. Init must come first, as it caches the model and rig that Fire relies on. Fire handles
 * the model's actions itself and offers other types to FireOnCharacter, which sets values on the
 * model's owner or raises level events in its session. Whatever neither of them takes goes on to
 * the base class, aimed at the rig's animator if the entry asks for it.
 */
#include "game/actors/CharacterStateActions.h"

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "game/character/CharacterParts.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/services/Services.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// A handle can outlive the engine object behind it, in which case its m_CachedPtr is null, so both
// are tested before use.
bool CharacterActionsAlive(Ref<Z::Object> o)
{
    return o != nullptr && o->m_CachedPtr != nullptr;
}
}  // namespace

void CharacterStateActions::Init(Ref<Z::Animator> animator)
{
    InitEntries(animator);
    // The model is expected on the same object as the animator. Without one the rig stays null
    // too, and the actions that need either do nothing or fall back.
    m_hModel = animator->GetComponent<CharacterModel>();
    m_hRig = CharacterActionsAlive(m_hModel) ? m_hModel->GetRig() : nullptr;
    // A layer weight of the rig's animator is looked up there.
    Ref<Z::Animator> rigAnimator = CharacterActionsAlive(m_hRig) ? m_hRig->GetAnimator() : nullptr;
    for (int32_t i = 0; i < m_hEntries->get_Count(); ++i)
    {
        StateActionEntry* e = m_hEntries->get_Item(i).Get();
        // Layer numbers belong to one animator, so an index found on the state's own animator
        // could name a different layer on the rig's. Without a live rig animator the entry keeps
        // the index it had, which suits the fallback in Fire.
        if (e->m_iActionType == 2 && e->m_bUseRigAnimator && CharacterActionsAlive(rigAnimator))
            e->m_iLayerIndex = rigAnimator->GetLayerIndex(e->m_hName.Get());
    }
}

// In the switch, a return means the action is used up, even if the part it needs is absent, while
// a break passes it to the base class. Type 13 without a model is thus dropped, but type 22
// without a character still reaches the base.
void CharacterStateActions::Fire(Ref<Z::Animator> animator, int32_t index, float late)
{
    StateActionEntry* e = m_hEntries->get_Item(index).Get();
    if (!e->m_bEnabled)
        return;
    Ref<Z::Animator> target = animator;
    // The choice matters only for the call at the end; the cases above it work on the model or
    // character directly. A missing rig falls back to the state's own animator.
    if (e->m_bUseRigAnimator && CharacterActionsAlive(m_hRig) && CharacterActionsAlive(m_hRig->GetAnimator()))
        target = m_hRig->GetAnimator();
    const bool hasModel = CharacterActionsAlive(m_hModel);
    Ref<Character> character = hasModel ? m_hModel->m_hOwner : nullptr;
    switch (e->m_iActionType)
    {
    case 12:
    {
        Ref<IKKit::BipedComponent> ik = hasModel ? m_hModel->GetIKComponent() : nullptr;
        if (!CharacterActionsAlive(ik))
            return;
        // Effector weights run from 0 to 1, so an entry value of 1.5 acts as 1.
        const float w = Z::Mathf::Clamp01(e->m_fValue);
        for (int32_t k = 0; k < e->m_hEffectors->get_Count(); ++k)
        {
            const int32_t limb = e->m_hEffectors->get_Item(k);
            // A limb number outside the solver's range is skipped, and the rest of the list is
            // still applied.
            if (limb < 0 || limb >= IKKit::kLimbCount)
                continue;
            Ref<IKKit::Effector> effector = ik->GetSolver()->GetEffector(limb);
            effector->positionWeight = effector->rotationWeight = w;
        }
        return;
    }
    case 22:
        // The shake goes to the character's own session; rumble requests do
        // nothing on this platform.
        if (character != nullptr)
        {
            Services::GetSession(character->IsAltSession())->AddCameraShake(false, e->m_fValue, e->m_fSecondValue);
            return;
        }
        break;
    case 24:
        // The value counts only with the flag set; otherwise the effect begins with 0.
        if (hasModel && CharacterActionsAlive(m_hModel->m_hFx))
            m_hModel->m_hFx->Begin(e->m_bFlag ? e->m_fValue : 0.0f);
        return;
    case 25:
        // The second value serves as a switch here: 1 gives true, while 0 and exactly 0.5 give
        // false. The first value again needs the flag.
        if (hasModel && CharacterActionsAlive(m_hModel->m_hFx))
            m_hModel->m_hFx->End(e->m_fSecondValue > 0.5f, e->m_bFlag ? e->m_fValue : 0.0f);
        return;
    case 13:
    case 14:
        if (hasModel)
        {
            if (e->m_iActionType == 13)
                m_hModel->EnableIKWeight();
            else
                m_hModel->DisableIKWeight();
        }
        return;
    case 31:
    case 32:
        // Types 31 and 32 are an on and off pair: 31 passes true, 32 false.
        if (hasModel)
            m_hModel->SetFlagA(e->m_iActionType == 31);
        return;
    case 51:
        if (hasModel)
            m_hModel->SetLimbsFrozen(e->m_bFlag);
        return;
    case 34:
        if (hasModel && CharacterActionsAlive(m_hModel->m_hAttachPoint))
            m_hModel->SetAttachParent(e->m_iIndexArgument != 0);
        return;
    case 35:
        if (hasModel)
            m_hModel->SetAttachPointActive(e->m_bFlag);
        return;
    default:
        // A false result means the type is not one of the character's, so the base class gets its
        // turn.
        if (character != nullptr && FireOnCharacter(character, index))
            return;
        break;
    }
    AnimatorStateActions::Fire(target, index, late);
}

// True means the type belongs here, not that something changed. With no session or an empty loop
// list it still returns true, which keeps Fire from handing the action to the base class as well.
bool CharacterStateActions::FireOnCharacter(Ref<Character> character, int32_t i)
{
    StateActionEntry* e = m_hEntries->get_Item(i).Get();
    Character* c = character.Get();
    switch (e->m_iActionType)
    {
    case 5:
        c->SetScaleC(e->m_fValue);
        return true;
    case 6:
        c->SetPoseScale(e->m_fValue);
        return true;
    case 15:
        c->SetFactorC(e->m_fValue);
        return true;
    case 16:
        c->SetWheelSpinScale(e->m_fValue);
        return true;
    case 44:
    case 45:
        c->SetFactor(e->m_iActionType == 44, e->m_fValue);
        return true;
    case 17:
        // Asks IsEntryOn for this entry instead of reading m_bFlag directly, as the other switches
        // here do, which is why the index is passed in.
        c->SetDetachModel(IsEntryOn(i));
        return true;
    case 37:
        c->SetNoBlink(e->m_bFlag);
        return true;
    case 42:
        c->SetIgnoreZones(e->m_bFlag);
        return true;
    case 43:
        c->SetZonesDisabled(e->m_bFlag);
        return true;
    case 46:
        c->SetFreezeSteerNode(e->m_bFlag);
        return true;
    case 26:
        c->SetModelEuler(e->m_vVector);
        return true;
    case 28:
        if (c->m_hLoopsD->get_Count() > 0)
            c->PlayNextLoopD();
        return true;
    case 33:
        c->StartSquash(e->m_bFlag, e->m_fValue);
        return true;
    case 36:
        // Sets the value on this character itself with true as the first argument, whereas type 23
        // passes false and goes through the session's player.
        c->SetPartValue(true, e->m_fValue);
        return true;
    case 39:
        c->SetFadeA(e->m_fValue);
        return true;
    case 40:
        c->SetFadeB(e->m_fValue);
        return true;
    case 23:
    {
        if (!Services::HasSession())
            return true;
        // The block of the session's player in this model's slot, which
        // need not be the character whose animator fired.
        Ref<Character> slot = c->GetSession()->GetPlayerByIndex(c->m_iIndex);
        if (slot != nullptr)
            slot->SetPartValue(false, e->m_fValue);
        return true;
    }
    case 7:
    case 9:
    {
        // Checked before GetSession is used; without a session the event is dropped and still
        // counts as handled.
        if (!Services::HasSession())
            return true;
        Ref<GameSessionState> session = c->GetSession();
        if (e->m_iActionType == 7)
            session->TriggerLevelEvent(e->m_iId);
        else
            session->ResetLevelEvent(e->m_iId);
        return true;
    }
    default:
        return false;
    }
}
}  // namespace Game

void Game::CharacterStateActions::rt_Describe(rt::ClassBuilder<CharacterStateActions>& b)
{
    // Both handles are found again by Init, so they are private run-time state and not saved with
    // the entries.
    constexpr uint32_t run = rt::kFieldPrivate | rt::kFieldNotSerialized;
    b.Field("m_hRig", &CharacterStateActions::m_hRig, run).Field("m_hModel", &CharacterStateActions::m_hModel, run);
}

ZERUZ_REGISTER(Game::CharacterStateActions)
