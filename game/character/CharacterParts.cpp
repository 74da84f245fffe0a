/*
 * Assembles a character from its model and its rig, and keeps its limbs on stored poses. The model
 * looks up its animator, IK component and base mesh once, then links to a rig, whose limb
 * attachment builds two sets of limb targets, one for each pose in a blend. When the limbs update,
 * the effector targets are placed first and the solver is then run by hand, so that order matters.
 * The remaining code edits the pose list, looks things up by name without raising when nothing
 * matches, and passes effect calls on to the rig.
 */
#include "game/character/CharacterParts.h"

#include <string>

#include "game/character/Character.h"
#include "game/character/CharacterFx.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Object.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Compares the text, not the references, so two separate strings with the same letters match; case
// counts. A null on either side never matches, not even another null.
bool NameIs(Ref<System::String> a, Ref<System::String> b)
{
    return a && b && rt::ToUtf8(a.Get()) == rt::ToUtf8(b.Get());
}

bool IsNullOrEmpty(Ref<System::String> s)
{
    return !s || s->get_Length() == 0;
}
}  // namespace

// --- limb poses ------------------------------------------------------------------

void LimbPose::Ctor()
{
    m_hName = rt::NewString("");
    m_hUsed = rt::NewArray<bool>(LimbAttachment::kLimbs);
    m_hParents = rt::NewArray<PartTransform>(LimbAttachment::kLimbs);
    m_vPositions = rt::NewArray<Z::Vector3>(LimbAttachment::kLimbs);
    m_qRotations = rt::NewArray<Z::Quaternion>(LimbAttachment::kLimbs);
}

void LimbPose::Ctor(Ref<LimbPose> source)
{
    // The plain constructor runs first to give the copy arrays of its own, which the loop then
    // fills. Editing the copy's placements leaves the source alone, though both refer to the same
    // parent transforms.
    Ctor();
    m_hName = rt::NewString((rt::ToUtf8(source->m_hName.Get()) + kCopySuffix).c_str());
    m_fValueA = source->m_fValueA;
    m_fValueB = source->m_fValueB;
    m_iValueC = source->m_iValueC;
    for (int32_t i = 0; i < LimbAttachment::kLimbs; ++i)
    {
        (*m_hUsed)[i] = (*source->m_hUsed)[i];
        (*m_hParents)[i] = (*source->m_hParents)[i];
        (*m_vPositions)[i] = (*source->m_vPositions)[i];
        (*m_qRotations)[i] = (*source->m_qRotations)[i];
    }
}

// A temporary object converts from world to local space: hung under the limb's parent and moved to
// the bone's world placement, its local position and rotation are the values to store. Unused
// limbs keep what they had.
void LimbPose::Capture(Ref<IKKit::BipedComponent> ik)
{
    Ref<Z::GameObject> probe = rt::New<Z::GameObject>(rt::NewString("LimbCapture"));
    Ref<Z::Transform> t = probe->get_transform();
    for (int32_t i = 0; i < LimbAttachment::kLimbs; ++i)
    {
        if (!(*m_hUsed)[i])
            continue;
        Ref<Z::Transform> bone = ik->GetSolver()->GetLimbMapping(i)->GetEndBone();
        t->SetParent((*m_hParents)[i], false);
        t->SetPositionAndRotation(bone->get_position(), bone->get_rotation());
        (*m_vPositions)[i] = t->get_localPosition();
        (*m_qRotations)[i] = t->get_localRotation();
    }
    // Removed at once, since an ordinary Destroy would leave the probe under the last used limb's
    // parent until the end of the frame.
    Z::Object::DestroyImmediate(probe.Get());
}

int32_t NameList::IndexOf(Ref<System::String> name)
{
    if (IsNullOrEmpty(name))
        return -1;
    for (int32_t i = 0; i < m_hNames->get_Count(); ++i)
        if (NameIs(m_hNames->get_Item(i), name))
            return i;
    return -1;
}

// --- limb attachment ----------------------------------------------------------------

void LimbAttachment::Ctor()
{
    m_hPoses = rt::New<List<Ref<LimbPose>>>();
    m_hTargetsA = rt::NewArray<PartTransform>(kLimbs);
    m_hTargetsB = rt::NewArray<PartTransform>(kLimbs);
    m_hEffectorTargets = rt::NewArray<PartTransform>(kLimbs);
}

Ref<rt::Array<Ref<System::String>>> LimbAttachment::LimbNames()
{
    if (!s_hLimbNames)
    {
        static const char* const kNames[kLimbs] = {"LeftHand", "RightHand", "LeftFoot", "RightFoot"};
        s_hLimbNames = rt::NewArray<Ref<System::String>>(kLimbs);
        for (int32_t i = 0; i < kLimbs; ++i)
            (*s_hLimbNames)[i] = rt::NewString(kNames[i]);
    }
    return s_hLimbNames;
}

void LimbAttachment::AddPose()
{
    m_hPoses->Add(rt::New<LimbPose>());
}

void LimbAttachment::DuplicatePose(int32_t i)
{
    // The copy goes right behind its source: duplicating pose 1 of 0 to 2 puts the copy at 2 and
    // moves the old pose 2 to 3.
    ListInsertAt(m_hPoses, i + 1, Ref<LimbPose>(rt::New<LimbPose>(m_hPoses->get_Item(i))));
}

void LimbAttachment::RemovePose(int32_t i)
{
    m_hPoses->RemoveAt(i);
}

void LimbAttachment::MovePoseUp(int32_t i)
{
    if (i == 0)
        return;
    // get_Item gives access to the slot itself, so assigning to it writes into the list; p holds
    // the first pose while its slot is overwritten.
    Ref<LimbPose> p = m_hPoses->get_Item(i);
    m_hPoses->get_Item(i) = m_hPoses->get_Item(i - 1);
    m_hPoses->get_Item(i - 1) = p;
}

void LimbAttachment::MovePoseDown(int32_t i)
{
    if (i + 1 == m_hPoses->get_Count())
        return;
    Ref<LimbPose> p = m_hPoses->get_Item(i);
    m_hPoses->get_Item(i) = m_hPoses->get_Item(i + 1);
    m_hPoses->get_Item(i + 1) = p;
}

int32_t LimbAttachment::IndexOfPose(Ref<System::String> name)
{
    if (IsNullOrEmpty(name))
        return -1;
    for (int32_t i = 0; i < m_hPoses->get_Count(); ++i)
        if (NameIs(m_hPoses->get_Item(i)->m_hName, name))
            return i;
    return -1;
}

Ref<rt::Array<Ref<System::String>>> LimbAttachment::GetPoseNames()
{
    Ref<rt::Array<Ref<System::String>>> names = rt::NewArray<Ref<System::String>>(m_hPoses->get_Count());
    for (int32_t i = 0; i < m_hPoses->get_Count(); ++i)
        (*names)[i] = m_hPoses->get_Item(i)->m_hName;
    return names;
}

void LimbAttachment::Setup(Ref<IKKit::BipedComponent> ik, PartTransform parent)
{
    m_hIK = ik;
    Ref<Z::Transform> holder = rt::New<Z::GameObject>(rt::NewString(kHolderName))->get_transform();
    holder->SetParent(parent, false);
    Ref<rt::Array<Ref<System::String>>> names = LimbNames();
    for (int32_t i = 0; i < kLimbs; ++i)
    {
        const std::string limb = rt::ToUtf8((*names)[i].Get());
        (*m_hTargetsA)[i] = rt::New<Z::GameObject>(rt::NewString((kTargetPrefixA + limb).c_str()))->get_transform();
        (*m_hTargetsB)[i] = rt::New<Z::GameObject>(rt::NewString((kTargetPrefixB + limb).c_str()))->get_transform();
        (*m_hTargetsA)[i]->SetParent(holder, false);
        (*m_hTargetsB)[i]->SetParent(holder, false);
    }
    // Without an IK component the targets still exist and poses can be applied, but Update returns
    // early.
    if (!ik)
        return;
    for (int32_t i = 0; i < kLimbs; ++i)
        (*m_hEffectorTargets)[i] = ik->GetSolver()->GetEffector(i)->target;
}

void LimbAttachment::ApplyPoseA(int32_t i)
{
    m_hPoseA = m_hPoses->get_Item(i);
    for (int32_t j = 0; j < kLimbs; ++j)
    {
        const bool used = (*m_hPoseA->m_hUsed)[j];
        if (m_hIK)
        {
            Ref<IKKit::Effector> e = m_hIK->GetSolver()->GetEffector(j);
            // Pose A alone decides the effector weights, 1 for a limb it uses and 0 for one it
            // doesn't; ApplyPoseB changes none.
            e->positionWeight = e->rotationWeight = used ? 1.0f : 0.0f;
        }
        // For a used limb the parent is set before the local position and rotation, because those
        // are stored relative to it. An unused limb's target stays where it was.
        if (!used)
            continue;
        (*m_hTargetsA)[j]->SetParent((*m_hPoseA->m_hParents)[j], true);
        (*m_hTargetsA)[j]->set_localPosition((*m_hPoseA->m_vPositions)[j]);
        (*m_hTargetsA)[j]->set_localRotation((*m_hPoseA->m_qRotations)[j]);
    }
}

void LimbAttachment::ApplyPoseB(int32_t i)
{
    m_hPoseB = m_hPoses->get_Item(i);
    for (int32_t j = 0; j < kLimbs; ++j)
    {
        if (!(*m_hPoseB->m_hUsed)[j])
            continue;
        (*m_hTargetsB)[j]->SetParent((*m_hPoseB->m_hParents)[j], true);
        (*m_hTargetsB)[j]->set_localPosition((*m_hPoseB->m_vPositions)[j]);
        (*m_hTargetsB)[j]->set_localRotation((*m_hPoseB->m_qRotations)[j]);
    }
}

void LimbAttachment::SetPoses(int32_t a, int32_t b, float blend)
{
    // Comparing poses instead of indices skips the reparenting when the same pair is set again
    // with a new blend, even after the list was reordered. Editing the current pose in place
    // doesn't count as a change.
    if (m_hPoses->get_Item(a).Get() != m_hPoseA.Get())
        ApplyPoseA(a);
    if (m_hPoses->get_Item(b).Get() != m_hPoseB.Get())
        ApplyPoseB(b);
    m_fBlend = blend;
}

void LimbAttachment::Update()
{
    if (!m_hIK || !m_hPoseA)
        return;
    for (int32_t i = 0; i < kLimbs; ++i)
    {
        Ref<IKKit::Effector> e = m_hIK->GetSolver()->GetEffector(i);
        Z::Vector3 position;
        Z::Quaternion rotation;
        // Pose B's limbs start from pose A's placement of the same limb.
        auto fromPoseA = [&] { return (*m_hPoseA->m_hParents)[i]->TransformPoint((*m_hPoseA->m_vPositions)[i]); };
        // The blend is done in world space, since the two poses may hang the same limb from
        // different parents.
        if (m_hPoseB && (*m_hPoseB->m_hUsed)[i])
        {
            const Z::Vector3 fromA = fromPoseA();
            const Z::Vector3 fromB = (*m_hPoseB->m_hParents)[i]->TransformPoint((*m_hPoseB->m_vPositions)[i]);
            // Blend 0 gives pose A and 1 gives pose B. With A at x = 2, B at x = 6 and a blend of
            // 0.25, the limb lands at x = 3.
            position = Z::Vector3::Lerp(fromA, fromB, m_fBlend);
            // Rotations are read from the target objects, not from the pose data, so they depend
            // on the apply calls having parented and turned those targets.
            rotation = Z::Quaternion::Slerp((*m_hTargetsA)[i]->get_rotation(), (*m_hTargetsB)[i]->get_rotation(), m_fBlend);
        }
        else if ((*m_hPoseA->m_hUsed)[i])
        {
            // A limb that only pose A uses ignores the blend and stays on A's placement.
            position = fromPoseA();
            rotation = (*m_hTargetsA)[i]->get_rotation();
        }
        else
        {
            continue;
        }
        // A section may hand an effector a target its level does not give
        // (the wave's hand target): that limb has nothing to place.
        if (e->target == nullptr)
            continue;
        e->target->SetPositionAndRotation(position, rotation);
    }
}

void LimbAttachment::RestoreEffectorTargets()
{
    if (!m_hIK)
        return;
    for (int32_t i = 0; i < kLimbs; ++i)
        m_hIK->GetSolver()->GetEffector(i)->target = (*m_hEffectorTargets)[i];
}

// --- rig ------------------------------------------------------------------------

void CharacterRig::Ctor()
{
    m_hAfterImageMeshes = rt::New<List<Ref<Z::Mesh>>>();
    m_fPartValue = 0.5f;
    m_fPartStagger = 0.1f;
}

void CharacterRig::Init()
{
    m_hAnimator = get_gameObject()->GetComponent<Z::Animator>();
    // Without this the animator would lose its current state when the object is disabled and start
    // over when enabled.
    if (m_hAnimator)
        m_hAnimator->set_keepAnimatorControllerStateOnDisable(true);
}

Ref<rt::Array<PartObject>> CharacterRig::GetWatchedParts()
{
    Ref<rt::Array<PartObject>> parts = rt::NewArray<PartObject>(8);
    // A reader tells the parts apart by position, so a part the rig lacks stays as a null slot and
    // isn't left out.
    const PartObject order[8] = {m_hGunCover0, m_hBarrel0, m_hMuzzleFlash0, m_hGunCover1, m_hBarrel1, m_hMuzzleFlash1, m_hGunBody0, m_hGunBody1};
    for (int32_t i = 0; i < 8; ++i)
        (*parts)[i] = order[i];
    return parts;
}

// --- model -----------------------------------------------------------------------

void CharacterModel::Ctor()
{
    m_hNamedChildren = rt::New<List<PartObject>>();
    m_fModelTunableA = m_fModelTunableB = 1.0f;
}

void CharacterModel::Init(PartObject, Ref<Character> owner)
{
    // A second call changes nothing. Otherwise it could record a mesh put on the skin in the
    // meantime as the base mesh.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // Hashed here, not on construction: the data builder constructs the
    // component without the animation module.
    m_iStoredStateHash = Z::Animator::StringToHash(rt::NewString(kStoredStateName));
    m_hOwner = owner;
    m_hAnimator = get_gameObject()->GetComponent<Z::Animator>();
    if (m_hAnimator)
        m_hAnimator->set_keepAnimatorControllerStateOnDisable(true);
    m_hIK = get_gameObject()->GetComponent<IKKit::BipedComponent>();
    if (m_hIK)
    {
        // The solver is set up first, then the component is switched off so it doesn't update by
        // itself; UpdateLimbs runs the solver once the targets have moved.
        m_hIK->InitiateSolver();
        m_hIK->set_enabled(false);
    }
    if (m_hSkin)
        m_hBaseMesh = m_hSkin->get_sharedMesh();
}

void CharacterModel::RestoreBaseMesh()
{
    if (m_hSkin)
        m_hSkin->set_sharedMesh(m_hBaseMesh);
}

void CharacterModel::AttachRig(Ref<CharacterRig> rig)
{
    m_hRig = rig;
    rig->m_hModel = this;
    // Looks the IK component up again instead of reading m_hIK, so attaching a rig doesn't depend
    // on Init having run.
    if (rig->m_hLimbs)
        rig->m_hLimbs->Setup(get_gameObject()->GetComponent<IKKit::BipedComponent>(), rig->get_transform());
}

void CharacterModel::UpdateLimbs()
{
    if (!m_hOwner)
        return;
    // The default model, ride mode 1, frozen limbs or a missing limb attachment skip only the
    // placing. The solver below still runs, with the targets as they stand.
    if (!m_hOwner->m_bDefaultModel && m_hOwner->m_eRideMode != 1 && !m_bLimbsFrozen && m_hRig && m_hRig->m_hLimbs)
        m_hRig->m_hLimbs->Update();
    if (m_hIK)
        m_hIK->UpdateSolver();
}

int32_t CharacterModel::IndexOfChild(Ref<System::String> name)
{
    if (IsNullOrEmpty(name))
        return -1;
    for (int32_t i = 0; i < m_hNamedChildren->get_Count(); ++i)
        if (PartObject o = m_hNamedChildren->get_Item(i); o && NameIs(o->get_name(), name))
            return i;
    return -1;
}

PartObject CharacterModel::FindChild(Ref<System::String> name)
{
    const int32_t i = IndexOfChild(name);
    return i >= 0 ? m_hNamedChildren->get_Item(i) : nullptr;
}

Ref<NameList> CharacterModel::GetChildNames()
{
    Ref<NameList> list = rt::New<NameList>();
    for (int32_t i = 0; i < m_hNamedChildren->get_Count(); ++i)
    {
        PartObject o = m_hNamedChildren->get_Item(i);
        // A null child still gets an entry, so index i here is index i in m_hNamedChildren.
        list->m_hNames->Add(o ? o->get_name() : rt::NewString(""));
    }
    return list;
}

int32_t CharacterModel::GetBlendShapeCount()
{
    if (!m_hSkin)
        return 0;
    Ref<Z::Mesh> mesh = m_hSkin->get_sharedMesh();
    return mesh ? mesh->get_blendShapeCount() : 0;
}

Ref<System::String> CharacterModel::GetBlendShapeName(int32_t index)
{
    const int32_t count = GetBlendShapeCount();
    // With 3 shapes, 0 to 2 are valid and 3 gives an empty string. A missing skin or mesh counts
    // as 0 shapes and also ends here, before the skin is used.
    if (index < 0 || count == 0 || index >= count)
        return rt::NewString("");
    return m_hSkin->get_sharedMesh()->GetBlendShapeName(index);
}

int32_t CharacterModel::GetBlendShapeIndex(Ref<System::String> name)
{
    if (GetBlendShapeCount() <= 0)
        return 0;
    return std::max(0, m_hSkin->get_sharedMesh()->GetBlendShapeIndex(name));
}

void CharacterModel::SetAttachParent(bool second)
{
    // SetParent keeps the world placement by default, so the local position and angles are zeroed
    // afterwards to snap the point onto its new parent.
    m_hAttachPoint->SetParent(second ? m_hAttachParentB : m_hAttachParentA);
    m_hAttachPoint->set_localPosition(Z::Vector3());
    m_hAttachPoint->set_localEulerAngles(Z::Vector3());
}

void CharacterModel::SetAttachPointActive(bool active)
{
    if (m_hAttachPoint)
        m_hAttachPoint->get_gameObject()->SetActive(active);
}

void CharacterModel::DisableIKWeight()
{
    if (m_hIK)
        m_hIK->GetSolver()->IKPositionWeight = 0.0f;
}

void CharacterModel::EnableIKWeight()
{
    if (m_hIK)
        m_hIK->GetSolver()->IKPositionWeight = 1.0f;
}

void CharacterModel::EndRigEffect(int32_t kind, float time)
{
    m_hRig->m_hFx->End(kind != 0, time);
}

void CharacterModel::RestartRigEffect(float time)
{
    m_hRig->m_hFx->Reset(false, true, time);
}

bool CharacterModel::IsInStoredState()
{
    // Answers only for the character with index 0. The owner test also covers a model that Init
    // hasn't reached, as Init stores the hash before the owner.
    if (!m_hOwner || m_hOwner->m_iIndex != 0 || !m_hAnimator)
        return false;
    return m_hAnimator->GetCurrentAnimatorStateInfo(0).get_shortNameHash() == m_iStoredStateHash;
}
}  // namespace Game

ZERUZ_REGISTER(Game::LimbPose)
ZERUZ_REGISTER(Game::NameList)
ZERUZ_REGISTER(Game::LimbAttachment)
ZERUZ_REGISTER(Game::CharacterRig)
ZERUZ_REGISTER(Game::CharacterModel)
