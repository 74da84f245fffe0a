// The components a character is assembled from: the rig (mount) prefab's
// CharacterRig with its LimbAttachment, which places the model's four limb
// targets from stored limb poses, and the model prefab's CharacterModel,
// which exposes its animator, inverse-kinematics component, blend shapes
// and named children.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "platform/ikkit/IKKit.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/AnimationCurve.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Light.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Mesh.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.ParticleSystemModule/ParticleSystemModule.h"

namespace Game
{
// Names are enough here, because the fields below hold these types only through Ref. CharacterRig
// also refers to CharacterModel before that class is defined.
struct Character;
struct CharacterFx;
struct CharacterModel;
using PartCurve = Ref<ZeruzEngine::AnimationCurve>;
using PartObject = Ref<ZeruzEngine::GameObject>;
using PartTransform = Ref<ZeruzEngine::Transform>;
using ParticleList = Ref<List<Ref<ZeruzEngine::ParticleSystem>>>;

// List insertion at an index and removal of the first equal reference.
template<class T>
void ListInsertAt(Ref<List<T>> list, int32_t index, T item)
{
    // Checked before anything is written, so a bad index raises and leaves the list as it was. An
    // index equal to the count is allowed and appends.
    if (index < 0 || index > list->get_Count())
        rt::RaiseIndexOutOfRange();
    list->Add(item);
    // The Add above only makes room; the shift runs from the back so no item is overwritten before
    // it has moved. Inserting X at 1 into A B C gives A B C X, then A B C C, then A B B C, and the
    // last line writes A X B C.
    for (int32_t i = list->get_Count() - 1; i > index; --i)
        list->get_Item(i) = list->get_Item(i - 1);
    list->get_Item(index) = item;
}

// Compares by identity, so a separate object with equal contents isn't removed. It returns right
// after the removal: later duplicates stay, and false means nothing was found.
template<class T>
bool ListRemoveFirst(Ref<List<T>> list, T item)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == item.Get())
        {
            list->RemoveAt(i);
            return true;
        }
    return false;
}

// One stored placement of the limb targets.
struct LimbPose : System::Object
{
    // Added on every copy, so copying a copy of Sit gives Sit Copy Copy.
    static constexpr const char kCopySuffix[] = " Copy";
    // IndexOfPose returns the first match, so when two poses share a name the later one can only
    // be reached by its index.
    Ref<System::String> m_hName;
    // Copied along with the pose, but placing the limbs reads neither this nor the next two
    // values.
    float m_fValueA;
    float m_fValueB;
    int32_t m_iValueC;
    // One flag per limb. Where it is false, Capture leaves the stored placement alone and the
    // apply methods don't move the limb's target.
    Ref<rt::Array<bool>> m_hUsed;
    // Has to be set for a used limb, because Update transforms the stored position through it.
    Ref<rt::Array<PartTransform>> m_hParents;
    // Local to the parent with the same index, so the limb follows that parent as it moves; Update
    // turns it into a world position each time.
    Ref<rt::Array<ZeruzEngine::Vector3>> m_vPositions;
    Ref<rt::Array<ZeruzEngine::Quaternion>> m_qRotations;

    void Ctor();
    // A copy named after the source with the copy suffix.
    void Ctor(Ref<LimbPose> source);
    // The end bones' current world placement, relative to each used limb's
    // parent.
    void Capture(Ref<IKKit::BipedComponent> ik);

    ZERUZ_CLASS(LimbPose, System::Object, "Game.dll", "Game", "LimbPose")
    {
        // Ctor is overloaded, so the cast picks the version without arguments; the bare member
        // address would be ambiguous. The copying version isn't registered.
        b.Ctor<static_cast<void (LimbPose::*)()>(&LimbPose::Ctor)>()
            .Flags(rt::kClassSerializable)
            .Field("m_hName", &LimbPose::m_hName)
            .Field("m_fValueA", &LimbPose::m_fValueA)
            .Field("m_fValueB", &LimbPose::m_fValueB)
            .Field("m_iValueC", &LimbPose::m_iValueC)
            .Field("m_hUsed", &LimbPose::m_hUsed)
            .Field("m_hParents", &LimbPose::m_hParents)
            .Field("m_vPositions", &LimbPose::m_vPositions)
            .Field("m_qRotations", &LimbPose::m_qRotations);
    }
};

// A list of names wrapped in an object. CharacterModel::GetChildNames fills one in the order of
// the model's children, so a found index fits that list too.
struct NameList : System::Object
{
    Ref<List<Ref<System::String>>> m_hNames;
    void Ctor() { m_hNames = rt::New<List<Ref<System::String>>>(); }
    // A null or empty name gives -1, even if the list holds empty entries, such as those written
    // for null children. With duplicates the lowest index wins.
    int32_t IndexOf(Ref<System::String> name);
    ZERUZ_CLASS(NameList, System::Object, "Game.dll", "Game", "NameList")
    {
        b.Ctor<&NameList::Ctor>().Field("m_hNames", &NameList::m_hNames).Method<&NameList::IndexOf>("IndexOf");
    }
};

// Limb order everywhere: 0 left hand, 1 right hand, 2 left foot, 3 right foot.
struct LimbAttachment : ZeruzEngine::MonoBehaviour
{
    // Length of the per-limb arrays here and in LimbPose, and the range of indices passed to the
    // solver for effectors and limb mappings.
    static constexpr int32_t kLimbs = 4;
    // The scene objects made by Setup get their names from these, for example TargetA_LeftFoot
    // under LimbTargets.
    static constexpr const char kHolderName[] = "LimbTargets";
    static constexpr const char kTargetPrefixA[] = "TargetA_";
    static constexpr const char kTargetPrefixB[] = "TargetB_";
    // Null until LimbNames first runs, then shared by every attachment. Callers get this very
    // array, not a copy, so writing to it would change the names for all of them.
    static inline Ref<rt::Array<Ref<System::String>>> s_hLimbNames;

    // The one instance field without the not-serialized flag; the others are filled in play by
    // Setup and the pose calls.
    Ref<List<Ref<LimbPose>>> m_hPoses;
    Ref<rt::Array<PartTransform>> m_hTargetsA;
    Ref<rt::Array<PartTransform>> m_hTargetsB;
    // The targets the effectors had when Setup ran, null ones included. RestoreEffectorTargets
    // puts them back.
    Ref<rt::Array<PartTransform>> m_hEffectorTargets;
    Ref<IKKit::BipedComponent> m_hIK;
    // Held by reference, not by index, so reordering the list doesn't change the current pose. A
    // pose removed from the list stays alive through this and remains in use until another is
    // applied.
    Ref<LimbPose> m_hPoseA;
    // May be null while pose A is set; the limbs then follow pose A alone.
    Ref<LimbPose> m_hPoseB;
    float m_fBlend;

    void Ctor();
    static Ref<rt::Array<Ref<System::String>>> LimbNames();
    void AddPose();
    void DuplicatePose(int32_t i);
    void RemovePose(int32_t i);
    void MovePoseUp(int32_t i);
    void MovePoseDown(int32_t i);
    int32_t IndexOfPose(Ref<System::String> name);
    Ref<rt::Array<Ref<System::String>>> GetPoseNames();
    // Has to run before a pose is applied, since the target slots are null until then. Each call
    // builds a new holder with eight targets, so it belongs to one-time assembly.
    void Setup(Ref<IKKit::BipedComponent> ik, PartTransform parent);
    void ApplyPoseA(int32_t i);
    void ApplyPoseB(int32_t i);
    // Takes effect at the next Update and leaves the poses and their targets alone.
    void SetBlend(float blend) { m_fBlend = blend; }
    void SetPoses(int32_t a, int32_t b, float blend);
    void Update();
    void RestoreEffectorTargets();

    ZERUZ_CLASS(LimbAttachment, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LimbAttachment")
    {
        b.Ctor<&LimbAttachment::Ctor>()
            .Field("m_hPoses", &LimbAttachment::m_hPoses)
            .Field("m_hTargetsA", &LimbAttachment::m_hTargetsA, rt::kFieldNotSerialized)
            .Field("m_hTargetsB", &LimbAttachment::m_hTargetsB, rt::kFieldNotSerialized)
            .Field("m_hEffectorTargets", &LimbAttachment::m_hEffectorTargets, rt::kFieldNotSerialized)
            .Field("m_hIK", &LimbAttachment::m_hIK, rt::kFieldNotSerialized)
            .Field("m_hPoseA", &LimbAttachment::m_hPoseA, rt::kFieldNotSerialized)
            .Field("m_hPoseB", &LimbAttachment::m_hPoseB, rt::kFieldNotSerialized)
            .Field("m_fBlend", &LimbAttachment::m_fBlend, rt::kFieldNotSerialized)
            .StaticField("s_hLimbNames", &s_hLimbNames, rt::kFieldPrivate)
            .Method<&LimbAttachment::Update>("Update");
    }
};

// The rig's fields, in declaration order, as (type, name).
#define ZERUZ_CHARACTER_RIG_FIELDS(X)                                                                                           \
    X(Ref<CharacterModel>, m_hModel, kRuntime) X(Ref<ZeruzEngine::Animator>, m_hAnimator, kRuntime) X(Ref<CharacterFx>, m_hFx, kAuthored)                      \
    X(Ref<ZeruzEngine::Texture2D>, m_hAfterImageRampTexture, kAuthored) X(PartCurve, m_hAfterImageScaleXCurve, kAuthored)                             \
    X(PartCurve, m_hAfterImageScaleYCurve, kAuthored) X(PartCurve, m_hAfterImageFadeCurve, kAuthored) X(PartCurve, m_hAfterImageLateralCurve, kAuthored)         \
    X(PartCurve, m_hAfterImageSpeedCurve, kAuthored) X(PartCurve, m_hAfterImageRotationCurve, kAuthored)                                              \
    X(Ref<List<Ref<ZeruzEngine::Mesh>>>, m_hAfterImageMeshes, kAuthored) X(Ref<ZeruzEngine::Light>, m_hLight, kAuthored)                              \
    X(Ref<ZeruzEngine::Renderer>, m_hGlowRenderer, kAuthored) X(PartCurve, m_hGlowCurve, kAuthored) X(Ref<ZeruzEngine::Component>, m_hModelMount, kAuthored)    \
    X(Ref<LimbAttachment>, m_hLimbs, kAuthored) X(PartObject, m_hPartObject, kAuthored) X(float, m_fPartValue, kAuthored) X(ParticleList, m_hBurstSystemsA, kAuthored)      \
    X(ParticleList, m_hBurstSystemsB, kAuthored) X(Ref<ZeruzEngine::ParticleSystem>, m_hTrailLeft, kAuthored)                                         \
    X(Ref<ZeruzEngine::ParticleSystem>, m_hTrailRight, kAuthored) X(Ref<rt::Array<Ref<ZeruzEngine::ParticleSystem>>>, m_hResetSystems, kAuthored)      \
    X(PartObject, m_hGunBody0, kAuthored) X(PartObject, m_hGunBody1, kAuthored) X(PartTransform, m_hGunAnchor0, kAuthored) X(PartTransform, m_hGunAnchor1, kAuthored)       \
    X(PartObject, m_hGunCover0, kAuthored) X(PartObject, m_hGunCover1, kAuthored) X(PartObject, m_hBarrel0, kAuthored) X(PartObject, m_hBarrel1, kAuthored)                 \
    X(PartObject, m_hMuzzleFlash0, kAuthored) X(PartObject, m_hMuzzleFlash1, kAuthored) X(PartCurve, m_hMuzzleScaleCurve, kAuthored)                            \
    X(PartCurve, m_hMuzzleOffsetCurve, kAuthored) X(float, m_fPartStagger, kAuthored) X(Ref<ZeruzEngine::Texture2D>, m_hRevealRampTexture, kAuthored)            \
    X(PartCurve, m_hPartGlowCurve, kAuthored) X(PartCurve, m_hRevealScaleCurve, kAuthored) X(PartCurve, m_hRevealOffsetCurve, kAuthored)                         \
    X(PartCurve, m_hRevealSpinCurve, kAuthored) X(PartCurve, m_hHideScaleCurve, kAuthored) X(PartCurve, m_hHideOffsetCurve, kAuthored) X(PartCurve, m_hHideSpinCurve, kAuthored)

// Authored fields come from the prefab; runtime ones are filled in play.
constexpr uint32_t kAuthored = rt::kFieldPublic;
// Values with this flag aren't saved. Both constants come after the first field list but before
// the classes, which is enough because a macro's names are looked up where it is expanded.
constexpr uint32_t kRuntime = rt::kFieldPublic | rt::kFieldNotSerialized;
// Turns a list entry into a member declaration and drops its flags. A type with a comma outside
// parentheses would split into two macro arguments, so such a type needs an alias first.
#define ZERUZ_PART_MEMBER(T, name, flags) T name;
// Turns the same entry into a registration call under the member's own name. Since one list drives
// both, a new entry is declared and registered together. Self lets the rig and the model share
// this macro.
#define ZERUZ_PART_FIELD(T, name, flags) .Field(#name, &Self::name, flags)

// The mount's side of the pair. Init finds the animator and CharacterModel::AttachRig sets
// m_hModel, so both are null on a fresh rig; the effect and the limb attachment come from the
// prefab.
struct CharacterRig : ZeruzEngine::MonoBehaviour
{
    using Self = CharacterRig;
    ZERUZ_CHARACTER_RIG_FIELDS(ZERUZ_PART_MEMBER)

    void Ctor();
    // Looks for the animator on the rig's own object only, and overwrites one given earlier
    // through SetAnimator, with null if there is none.
    void Init();
    Ref<ZeruzEngine::Animator> GetAnimator() { return m_hAnimator; }
    void SetAnimator(Ref<ZeruzEngine::Animator> animator) { m_hAnimator = animator; }
    // The eight parts character 0 keeps in blocks of their own, in the
    // order the blocks take them: two groups of three, then two singles.
    Ref<rt::Array<PartObject>> GetWatchedParts();

    ZERUZ_CLASS(CharacterRig, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CharacterRig")
    {
        b.Ctor<&Self::Ctor>() ZERUZ_CHARACTER_RIG_FIELDS(ZERUZ_PART_FIELD);
    }
};

// The model's fields, in declaration order, as (type, name).
#define ZERUZ_CHARACTER_MODEL_FIELDS(X)                                                                                          \
    X(Ref<ZeruzEngine::Animator>, m_hAnimator, kRuntime) X(Ref<CharacterFx>, m_hFx, kAuthored) X(Ref<IKKit::BipedComponent>, m_hIK, kRuntime)                 \
    X(Ref<ZeruzEngine::SkinnedMeshRenderer>, m_hSkin, kAuthored) X(Ref<Character>, m_hOwner, kRuntime) X(PartTransform, m_hAnchor, kAuthored)                   \
    X(PartTransform, m_hAnchor2, kAuthored) X(PartObject, m_hRigPrefab, kAuthored) X(int32_t, m_iLimbPose, kAuthored) X(Ref<CharacterRig>, m_hRig, kRuntime)               \
    X(PartCurve, m_hPulseCurve, kAuthored) X(PartCurve, m_hSegmentCurve, kAuthored) X(Ref<List<PartObject>>, m_hNamedChildren, kAuthored)                       \
    X(float, m_fModelTunableA, kAuthored) X(float, m_fModelTunableB, kAuthored) X(PartTransform, m_hAttachPoint, kAuthored) X(PartTransform, m_hAttachParentA, kAuthored)   \
    X(PartTransform, m_hAttachParentB, kAuthored) X(bool, m_bInitialised, kRuntime) X(bool, m_bFlagA, kRuntime) X(bool, m_bLimbsFrozen, kAuthored)                        \
    X(int32_t, m_iStoredStateHash, kRuntime) X(Ref<ZeruzEngine::Renderer>, m_hMainRenderer, kAuthored) X(PartObject, m_hEffectChild, kAuthored)                 \
    X(PartTransform, m_hOverlayAnchor, kAuthored) X(PartObject, m_hPosePartA, kAuthored) X(PartObject, m_hPosePartB, kAuthored)                                  \
    X(Ref<ZeruzEngine::Animator>, m_hSecondAnimator, kAuthored) X(PartCurve, m_hPoseCurve, kAuthored) X(Ref<ZeruzEngine::Texture2D>, m_hOverlayRampTexture, kAuthored) \
    X(Ref<ZeruzEngine::Material>, m_hOverlayMaterial, kAuthored) X(PartCurve, m_hHopCurve, kAuthored) X(PartCurve, m_hPushCurve, kAuthored)                      \
    X(Ref<ZeruzEngine::Material>, m_hFinishMaterial, kAuthored) X(Ref<ZeruzEngine::Texture2D>, m_hDissolveRampTexture, kAuthored)                     \
    X(Ref<ZeruzEngine::Renderer>, m_hWatchedRenderer, kAuthored) X(Ref<ZeruzEngine::Renderer>, m_hPartRenderer, kAuthored) X(PartObject, m_hFacePart, kAuthored) \
    X(Ref<ZeruzEngine::Mesh>, m_hBaseMesh, kRuntime)

// The model's side of the pair. Init caches the components and records the owner, without which
// UpdateLimbs does nothing; AttachRig links the rig and prepares its limb targets; UpdateLimbs
// then places the limbs and solves them.
struct CharacterModel : ZeruzEngine::MonoBehaviour
{
    using Self = CharacterModel;
    // Init hashes this name once, so IsInStoredState only has to compare two integers.
    static constexpr const char kStoredStateName[] = "Idle";
    ZERUZ_CHARACTER_MODEL_FIELDS(ZERUZ_PART_MEMBER)

    void Ctor();
    void Init(PartObject go, Ref<Character> owner);
    void AttachRig(Ref<CharacterRig> rig);
    void UpdateLimbs();
    Ref<ZeruzEngine::Animator> GetAnimator() { return m_hAnimator; }
    void SetAnimator(Ref<ZeruzEngine::Animator> animator) { m_hAnimator = animator; }
    Ref<IKKit::BipedComponent> GetIKComponent() { return m_hIK; }
    void SetIKComponent(Ref<IKKit::BipedComponent> ik) { m_hIK = ik; }
    Ref<CharacterRig> GetRig() { return m_hRig; }
    // Stores the link only. AttachRig also sets the rig's reference back to the model and builds
    // the limb targets.
    void SetRig(Ref<CharacterRig> rig) { m_hRig = rig; }
    // The skin's mesh as the prefab gave it (kept by Init), put back on
    // the skin.
    void RestoreBaseMesh();
    int32_t IndexOfChild(Ref<System::String> name);
    PartObject FindChild(Ref<System::String> name);
    Ref<NameList> GetChildNames();
    int32_t GetBlendShapeCount();
    Ref<System::String> GetBlendShapeName(int32_t index);
    // A name the mesh doesn't have gives 0, as does a mesh without shapes, so 0 can mean the first
    // shape or no match.
    int32_t GetBlendShapeIndex(Ref<System::String> name);
    // Unlike the name and count calls, the weight calls need a skin and pass the index on
    // unchecked.
    float GetBlendShapeWeight(int32_t index) { return m_hSkin->GetBlendShapeWeight(index); }
    void SetBlendShapeWeight(int32_t index, float weight) { m_hSkin->SetBlendShapeWeight(index, weight); }
    // Needs an attach point, while SetAttachPointActive accepts a missing one.
    void SetAttachParent(bool second);
    void SetAttachPointActive(bool active);
    // Works through the solver's weight, not the component's enabled flag, which Init has already
    // switched off.
    void DisableIKWeight();
    void EnableIKWeight();
    // Any kind other than 0 asks the effect to keep the pose. The rig and its effect must both be
    // set. A time of 0, as the short overload passes, means the default fade time.
    void EndRigEffect(int32_t kind, float time);
    void EndRigEffect(int32_t kind) { EndRigEffect(kind, 0.0f); }
    // The time is handed to the effect's Reset as its progress, with shown off and resume on.
    void RestartRigEffect(float time);
    void RestartRigEffect() { RestartRigEffect(0.0f); }
    void SetFlagA(bool value) { m_bFlagA = value; }
    bool GetFlagA() { return m_bFlagA; }
    // Freezing stops the placing of limb targets, not the solver, which goes on working with the
    // last placement.
    void SetLimbsFrozen(bool value) { m_bLimbsFrozen = value; }
    bool IsInStoredState();

    ZERUZ_CLASS(CharacterModel, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "CharacterModel")
    {
        b.Ctor<&Self::Ctor>() ZERUZ_CHARACTER_MODEL_FIELDS(ZERUZ_PART_FIELD);
    }
};
}  // namespace Game
