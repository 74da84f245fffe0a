// The managed animation API through its internal calls, over real
// animators with compiled controllers, real legacy players with their
// clips, and a scripting domain whose wrappers are the module's classes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanTrait/HumanTrait.h"
#include "Runtime/Animation/KinemaAnimation.h"
#include "Runtime/Animation/AnimationSet.h"
#include "Runtime/Animation/StreamBindingSet.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Transform/Transform.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.AnimationModule/AnimationModule.h"
#include "scripting-api/ZeruzEngine.CoreModule/Events/Delegates.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"
#include "tools/databuilder/AvatarRigs.h"
#include "tools/databuilder/ControllerAssets.h"

namespace ZE = ZeruzEngine;

namespace AnimationApiGame
{
// Carries the class attribute that marks it as shared between animators;
// TheModuleMarksSharedStateBehaviourClasses expects to find that mark in the class's script cache.
struct SharedStep : ZE::StateMachineBehaviour
{
    ZERUZ_CLASS(SharedStep, ZE::StateMachineBehaviour, "Game.dll", "AnimationApiGame", "SharedStep")
    {
        b.ClassAttribute<ZE::SharedBetweenAnimatorsAttribute>();
    }
};
// The counterpart without the attribute, so the same test also shows that sharing is not assumed
// for every state behaviour.
struct OwnStep : ZE::StateMachineBehaviour
{
    ZERUZ_CLASS(OwnStep, ZE::StateMachineBehaviour, "Game.dll", "AnimationApiGame", "OwnStep") {}
};
}  // namespace AnimationApiGame
// Registration makes the two classes known under the assembly, namespace and name given in
// ZERUZ_CLASS, and GetScriptingClass later looks them up by exactly those strings.
ZERUZ_REGISTER(AnimationApiGame::SharedStep)
ZERUZ_REGISTER(AnimationApiGame::OwnStep)

#include "tests/scripting-api/ZeruzEngine.AnimationModule/AnimationApiSupport.h"

namespace
{
using namespace animationapitest;
// The initialiser runs before main, so the environment is registered ahead of the first test.
// gtest takes ownership and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] testing::Environment* const s_AnimationApiEnvironment = testing::AddGlobalTestEnvironment(new AnimationApiEnvironment);
}  // namespace

TEST(AnimationApi, StringToHashIsTheSignedCrc32OfTheText)
{
    // 0xCBF43926 is the standard check value of CRC-32 for "123456789". Its top bit is set, so the
    // signed hash is -873187034, which shows that the value is reinterpreted and not clamped. The
    // last row checks the script call against the native function.
    struct Case
    {
        const char* text;
        int32_t hash;
    } cases[] = {{nullptr, 0}, {"", 0}, {"123456789", static_cast<int32_t>(0xCBF43926u)}, {"Base Layer", Animator::StringToHash("Base Layer")}};
    // A null text is passed on as a null managed string and does not go through AnimationApiText,
    // which would count the length of a null pointer.
    for (const Case& c : cases)
        EXPECT_EQ(ZE::Animator::StringToHash(c.text ? AnimationApiText(c.text) : nullptr), c.hash) << (c.text ? c.text : "null");
    // Names beyond ASCII hash their UTF-8 bytes; long names hash whole.
    const std::string names[] = {"Sprung \xC3\xBC\xC3\xA4", std::string(150, 'x') + "Speed", "\xE2\x82\xAC"};
    // The managed string is made from the byte count, and its hash must equal the native one taken
    // over the UTF-8 bytes, so a hash over UTF-16 units would fail here.
    for (const std::string& n : names)
        EXPECT_EQ(ZE::Animator::StringToHash(rt::NewString(n.c_str(), n.size())), Animator::StringToHash(n.c_str())) << n;
    // The two texts differ only in their 155th and last character, so a hash that stopped at a
    // shorter buffer would make them equal.
    EXPECT_NE(Animator::StringToHash((std::string(150, 'x') + "Speed").c_str()), Animator::StringToHash((std::string(150, 'x') + "Speee").c_str()));
}

TEST(AnimationApi, ParametersAndLayersThroughScriptCalls)
{
    AnimatorApiRig rig;
    ZE::Animator* a = rig.Script();
    // Without a controller every query is neutral and nothing raises.
    EXPECT_EQ(a->get_layerCount(), 0);
    EXPECT_EQ(a->GetLayerIndex(AnimationApiText("Base Layer")), -1);
    EXPECT_FALSE(a->get_hasBoundPlayables());
    // Thrown runs the call and gives back the name of the exception class it raised, so the same
    // helper serves for calls that must raise and calls that must not.
    EXPECT_EQ(apitest::Thrown([&] { a->SetFloat(AnimationApiText("Speed"), 1.0f); }), "");
    EXPECT_EQ(a->GetFloat(AnimationApiText("Speed")), 0.0f);

    rig.UseController();
    // A step of zero seconds binds the controller without moving time. The layer and parameter
    // calls below need that binding.
    a->Update(0.0f);
    EXPECT_TRUE(a->get_hasBoundPlayables());
    // Wrappers are one per native object, so comparing pointers shows that the script gets back
    // the very controller that was set.
    EXPECT_EQ(a->get_runtimeAnimatorController().Get(), AnimationApiWrap<ZE::RuntimeAnimatorController>(rig.controller));
    EXPECT_EQ(a->get_layerCount(), 1);
    EXPECT_EQ(a->GetLayerIndex(AnimationApiText("Base Layer")), 0);
    EXPECT_EQ(a->GetLayerIndex(AnimationApiText("Upper Body")), -1);

    a->SetFloat(AnimationApiText("Speed"), 2.5f);
    EXPECT_EQ(a->GetFloat(AnimationApiText("Speed")), 2.5f);
    // The overload that takes a hash must reach the same parameter as the name. The value differs
    // from the 2.5 set before, so a call without effect would be noticed.
    a->SetFloat(ZE::Animator::StringToHash(AnimationApiText("Speed")), 3.5f);
    EXPECT_EQ(a->GetFloat(AnimationApiText("Speed")), 3.5f);
    // A wrong type or a missing name changes nothing and raises nothing.
    EXPECT_EQ(apitest::Thrown([&] { a->SetFloat(AnimationApiText("Grounded"), 1.0f); }), "");
    EXPECT_FALSE(a->GetBool(AnimationApiText("Grounded")));
    EXPECT_EQ(apitest::Thrown([&] { a->SetFloat(AnimationApiText("Missing"), 1.0f); }), "");
    // Reading a name that does not exist gives 0, the same answer as with no controller.
    EXPECT_EQ(a->GetFloat(AnimationApiText("Missing")), 0.0f);
    a->SetBool(AnimationApiText("Grounded"), true);
    EXPECT_TRUE(a->GetBool(AnimationApiText("Grounded")));
    // The trigger calls work on a bool parameter too: ResetTrigger turns it false and SetTrigger
    // turns it true.
    a->ResetTrigger(AnimationApiText("Grounded"));
    EXPECT_FALSE(a->GetBool(AnimationApiText("Grounded")));
    a->SetTrigger(AnimationApiText("Grounded"));
    EXPECT_TRUE(a->GetBool(AnimationApiText("Grounded")));

    a->set_speed(-1.0f);
    // A speed of -1 is stored as 0, so this setter cannot make the animator run backwards.
    EXPECT_EQ(rig.animator->GetSpeed(), 0.0f);
    a->set_speed(1.0f);
    a->set_applyRootMotion(true);
    EXPECT_TRUE(rig.animator->GetApplyRootMotion());
    a->set_keepAnimatorControllerStateOnDisable(true);
    EXPECT_TRUE(rig.animator->GetKeepAnimatorControllerStateOnDisable());
    // The rig's animator has no avatar, and without one it does not count as human.
    EXPECT_FALSE(a->get_isHuman());
    EXPECT_EQ(a->get_updateMode(), ZE::AnimatorUpdateMode::Normal);
}

TEST(AnimationApi, AScriptDrivesTheTimelineAndReadsTheStateRecord)
{
    AnimatorApiRig rig;
    ZE::Animator* a = rig.Script();
    // Without a controller the call returns a zeroed record and does not raise, so scripts may ask
    // at any time.
    ZE::AnimatorStateInfo none = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(none.m_Name, 0);
    EXPECT_EQ(none.m_Length, 0.0f);
    rig.UseController();
    a->Update(0.0f);
    // The zero step above has bound the controller, so this second counts in full: 1 of 4 seconds
    // is the normalized time 0.25, and z follows the clip to 1.
    a->Update(1.0f);
    ZE::AnimatorStateInfo info = a->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(info.get_shortNameHash(), ZE::Animator::StringToHash(AnimationApiText("Timeline")));
    // The full path joins the layer's state machine and the state with a dot, while the short hash
    // above covers the state's name alone.
    EXPECT_EQ(info.get_fullPathHash(), ZE::Animator::StringToHash(AnimationApiText("Base Layer.Timeline")));
    EXPECT_NEAR(info.get_normalizedTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(info.get_length(), 4.0f, 1e-4f);
    EXPECT_NEAR(rig.go->QueryComponent<Transform>()->GetLocalPosition().z, 1.0f, 1e-3f);
    EXPECT_FALSE(a->IsInTransition(0));
    // The name overloads pass no time (-infinity) on any layer (-1): the
    // state already playing is left where it is.
    a->Play(AnimationApiText("Timeline"));
    a->Update(0.0f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).m_NormalizedTime, 0.25f, 1e-4f);
    // A cross-fade by name to the state already playing behaves like Play above: even with a
    // duration of 0 it does not restart the state.
    a->CrossFade(AnimationApiText("Timeline"), 0.0f);
    a->Update(0.0f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).m_NormalizedTime, 0.25f, 1e-4f);
    // The fixed-time cross-fade passes offset 0: the state starts over.
    a->CrossFadeInFixedTime(AnimationApiText("Timeline"), 0.0f);
    a->Update(0.0f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).m_NormalizedTime, 0.0f, 1e-4f);
    // A jump to a given normalized time lands there on the next step.
    a->Play(AnimationApiText("Timeline"), 0, 0.5f);
    // Play only notes the jump and the next step carries it out. With a step of zero no time is
    // added, so the state is found at exactly 0.5, and z at 0.5 * 4 = 2.
    a->Update(0.0f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).m_NormalizedTime, 0.5f, 1e-4f);
    EXPECT_NEAR(rig.go->QueryComponent<Transform>()->GetLocalPosition().z, 2.0f, 1e-3f);
    // The fixed-time call counts in seconds: 3 of 4 seconds is 0.75 in normalized time.
    a->PlayInFixedTime(AnimationApiText("Timeline"), 0, 3.0f);
    a->Update(0.0f);
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).m_NormalizedTime, 0.75f, 1e-4f);
}

TEST(AnimationApi, BoneRangeAndDestroyedAnimatorsRaise)
{
    AnimatorApiRig rig;
    ZE::Animator* a = rig.Script();
    // Scripting bones run from 0 to 54, so 55 is the first index past the end, and -1 lies just
    // below the start. The range is checked even though this animator has no avatar.
    for (int32_t bone : {55, -1, 1000})
        EXPECT_EQ(apitest::Thrown([&] { a->GetBoneTransform(bone); }), "IndexOutOfRangeException") << bone;
    // The managed wrapper outlives the native animator, which is the situation under test. go is
    // set to null next so that the rig's destructor does not destroy it again.
    DestroyObject(rig.go);
    rig.go = nullptr;
    const struct
    {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"SetFloat", [&] { a->SetFloat(AnimationApiText("Speed"), 1.0f); }},
        {"get_layerCount", [&] { a->get_layerCount(); }},
        {"Play", [&] { a->Play(AnimationApiText("Timeline")); }},
        {"Update", [&] { a->Update(0.1f); }},
    };
    for (const auto& c : calls)
    {
        // Starts as a text no exception would carry, so the check on the message shows that Thrown
        // really wrote it.
        std::string message = "unset";
        EXPECT_EQ(apitest::Thrown(c.call, &message), "NullReferenceException") << c.what;
        EXPECT_EQ(message, "") << c.what;
    }
}

// The log lines of the test's span.
struct ModuleStreamLog
{
    std::vector<std::string> lines;
    // A static function, because the log takes a plain function pointer. The pointer registered
    // along with it comes back as user and leads to the instance.
    static void Capture(const LogEntry& entry, void* user) { static_cast<ModuleStreamLog*>(user)->lines.push_back(entry.message); }
    // The log keeps the address of this object, so it must not be copied or moved while
    // registered. The destructor unregisters with the same function and pointer, and without that
    // the log would go on calling into a dead object.
    ModuleStreamLog() { RegisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    ~ModuleStreamLog() { UnregisterLogCallback(static_cast<LogCallbackFunc>(&Capture), this); }
    // Counts lines that contain the text, not occurrences: a line holding it twice counts once.
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// An animator over the humanoid test avatar with one game object per
// skeleton node, named and parented as the avatar's nodes.
struct HumanoidApiRig
{
    Avatar* avatar = ProduceAnimationApiObject<Avatar>();
    GameObject* go = CreateGameObjectWithComponents("Rig", {"Transform", "Animator"});
    Animator* animator = go->QueryComponent<Animator>();
    // Indexed like the avatar's skeleton: nodes[0] is the rig's own transform and nodes[i] is
    // human bone i - 1. Bone b in the engine's order is therefore nodes[b + 1].
    std::vector<Transform*> nodes;

    HumanoidApiRig()
    {
        // The avatar must be built first, since the loop below reads its skeleton to lay out the
        // game objects.
        BuildHumanoidTestAvatar(*avatar);
        const kinema::skeleton::Skeleton* s = avatar->GetAsset()->m_AvatarSkeleton.Get();
        nodes.push_back(go->QueryComponent<Transform>());
        for (uint32_t i = 1; i < s->m_Count; ++i)
        {
            GameObject* bone = CreateGameObjectWithComponents(HumanTrait::HumanBoneName(i - 1), {"Transform"});
            nodes.push_back(bone->QueryComponent<Transform>());
            // The parent is looked up among the nodes made so far, so this relies on the skeleton
            // listing each parent before its children.
            nodes.back()->SetParent(nodes[size_t(s->m_Node[i].m_ParentId)], 0);
        }
        // Disabled like the animator in UseController, so that nothing but the test's own calls
        // moves it. The avatar is set once the whole hierarchy stands.
        animator->SetEnabled(false);
        animator->SetAvatar(avatar);
    }
    ~HumanoidApiRig()
    {
        // Destroying the root takes the bone objects parented below it along. The avatar goes
        // last, after the director has finished with the animator that used it.
        DestroyObject(go);
        GetDirectorManager().ProcessCommands();
        DestroySingleObject(avatar);
    }
};

TEST(AnimationApi, BoneTransformsThroughTheScriptingBoneOrder)
{
    // The two orders differ in the place of engine bone 9: scripts see it at the very end, as 54,
    // and the bones behind it move down by one. Scripting bone 9 is thus engine bone 10, while
    // bone 0 is the same in both.
    EXPECT_EQ(ZE::HumanTrait::GetBoneIndexFromMono(9), 10);
    EXPECT_EQ(ZE::HumanTrait::GetBoneIndexFromMono(54), 9);
    EXPECT_EQ(ZE::HumanTrait::GetBoneIndexFromMono(0), 0);

    HumanoidApiRig rig;
    ZE::Animator* a = AnimationApiWrap<ZE::Animator>(rig.animator);
    EXPECT_TRUE(a->get_isHuman());
    // Scripting bone 54 is the engine's "UpperChest"; bone 9 the one after it.
    struct Case
    {
        int32_t scriptingBone;
        const char* name;
    } cases[] = {{0, "Hips"}, {54, "UpperChest"}, {9, HumanTrait::HumanBoneName(10)}, {23, HumanTrait::HumanBoneName(24)}};
    for (const Case& c : cases)
    {
        rt::Ref<ZE::Transform> t = a->GetBoneTransform(c.scriptingBone);
        ASSERT_TRUE(t.Get() != nullptr) << c.scriptingBone;
        // The + 1 steps over the root at nodes[0]: scripting bone 54 is engine bone 9 and so
        // nodes[10], and scripting bone 9 is engine bone 10 and so nodes[11].
        EXPECT_EQ(t.Get(), AnimationApiWrap<ZE::Transform>(rig.nodes[size_t(HumanTrait::GetBoneIndexFromMono(c.scriptingBone) + 1)])) << c.name;
        // The check above uses the engine's own mapping for its expected value, so a wrong mapping
        // could pass it. The name in the table was fixed without that mapping and catches such an
        // error.
        EXPECT_STREQ(rig.nodes[size_t(HumanTrait::GetBoneIndexFromMono(c.scriptingBone) + 1)]->GetName(), c.name);
    }
    // The rig has empty hands: finger bones have no node.
    EXPECT_EQ(a->GetBoneTransform(30).Get(), nullptr);
    // A bone whose game object is gone is unbound.
    DestroyObject(rig.nodes[1]->GetGameObjectPtr());
    // nodes[1] was the hips, which are scripting bone 0. Its transform is destroyed now, so that
    // entry of rig.nodes must not be used any more.
    EXPECT_EQ(a->GetBoneTransform(0).Get(), nullptr);

    // Without a hierarchy only the exposed children under the root are bound.
    HumanoidApiRig flat;
    // A second rig is needed because the first has just lost its hips. Here the hips are still
    // found, being a direct child of the root.
    flat.animator->SetHasTransformHierarchy(false);
    ZE::Animator* f = AnimationApiWrap<ZE::Animator>(flat.animator);
    rt::Ref<ZE::Transform> hips = f->GetBoneTransform(0);
    EXPECT_EQ(hips.Get(), AnimationApiWrap<ZE::Transform>(flat.nodes[1]));
    EXPECT_EQ(f->GetBoneTransform(54).Get(), nullptr) << "not a child of the root";

    // An animator without a human avatar has no bones.
    AnimatorApiRig generic;
    // This rig has neither an avatar nor an attached controller; an index within the range still
    // gives null, where one outside it would raise.
    EXPECT_EQ(generic.Script()->GetBoneTransform(0).Get(), nullptr);
}

TEST(AnimationApi, TypedPlayableValuesCheckTheirHandles)
{
    namespace ZA = ZE::Animations;
    namespace ZP = ZE::Playables;
    AnimatorApiRig rig;
    rig.UseController();
    // The controller's playable exists only once the animator has been bound, and this zero step
    // does that.
    rig.Script()->Update(0.0f);
    ASSERT_TRUE(rig.animator->GetControllerPlayable() != nullptr);
    const HPlayable native = rig.animator->GetControllerPlayable()->GetHandle();
    // The managed handle copies the node and version of the native one, so both name the same
    // playable and go stale together.
    const ZP::PlayableHandle handle{native.node, native.version};

    ZA::AnimatorControllerPlayable controller(handle);
    // Equality goes by the handle, not by the object: two separate values over one handle are
    // equal, and a default-made value equals Null.
    EXPECT_TRUE(controller.Equals(ZA::AnimatorControllerPlayable(handle)));
    EXPECT_FALSE(controller.Equals(ZA::AnimatorControllerPlayable::get_Null()));
    EXPECT_TRUE(ZA::AnimationClipPlayable::get_Null().Equals(ZA::AnimationClipPlayable()));
    EXPECT_TRUE(ZP::PlayableHandle::op_Equality(ZA::AnimationMixerPlayable::get_Null().GetHandle(), ZP::PlayableHandle::get_Null()));

    // A live handle of another kind is refused, whatever the value.
    std::string message;
    EXPECT_EQ(apitest::Thrown([&] { ZA::AnimationClipPlayable clip(handle); }, &message), "InvalidCastException");
    // The message names the kind the playable really has, so a script's author can see what was
    // passed in.
    EXPECT_NE(message.find("AnimatorControllerPlayable"), std::string::npos) << message;
    EXPECT_EQ(apitest::Thrown([&] { ZA::AnimationLayerMixerPlayable mixer(handle); }), "InvalidCastException");

    // The handle is set once only.
    ZA::AnimatorControllerPlayable later;
    EXPECT_EQ(apitest::Thrown([&] { later.SetHandle(handle); }), "");
    EXPECT_TRUE(later.Equals(controller));
    EXPECT_EQ(apitest::Thrown([&] { later.SetHandle(handle); }), "InvalidOperationException");

    // A handle whose playable is gone is no longer of any kind: taken as given.
    DestroyObject(rig.go);
    rig.go = nullptr;
    // The playable is really gone only after the director has run its commands. The validity check
    // that follows makes sure of this before the stale handle is tried.
    GetDirectorManager().ProcessCommands();
    EXPECT_FALSE(ZP::PlayableHandle(handle).IsValid());
    // The same constructor with the same handle raised InvalidCastException above while the
    // playable lived, so the kind is compared for live handles only.
    EXPECT_EQ(apitest::Thrown([&] { ZA::AnimationClipPlayable stale(handle); }), "");
}

// Scripts see an animation output through the module's own value class,
// and only through it.
TEST(AnimationApi, AnAnimationOutputIsOfTheModulesOutputClass)
{
    namespace ZA = ZE::Animations;
    // The table of core classes must be built before GetCoreScriptingClasses is read below.
    ASSERT_TRUE(IsCoreScriptingClassesBuilt());
    PlayableGraph* graph = CreateGraph("outputs");
    AnimationPlayableOutput* output = CreateAnimationPlayableOutput(*graph, "out");
    ASSERT_NE(output, nullptr);
    const ScriptingClassPtr own = rt::ClassOf<ZA::AnimationPlayableOutput>();
    const ScriptingClassPtr core = GetCoreScriptingClasses().PlayableOutput;
    // If both were one class, the checks below would contradict each other, since the output must
    // accept the first and refuse the second.
    ASSERT_NE(own, core);
    EXPECT_EQ(output->GetPlayableOutputType(), own);
    // The match is exact: neither the core output class nor another value class of the same module
    // is accepted.
    EXPECT_TRUE(output->IsPlayableOutputType(own));
    EXPECT_FALSE(output->IsPlayableOutputType(core));
    EXPECT_FALSE(output->IsPlayableOutputType(rt::ClassOf<ZA::AnimationClipPlayable>()));
    DestroyGraph(graph->GetHandle());
    GetDirectorManager().ProcessCommands();
}

// Global because the handlers are plain functions without a target. Each adds its own letter, so
// the string records both how often and in which order they ran, and it has to be cleared before a
// new count.
std::string g_OverrideDirtyCalls;
void OverrideDirtyFirst() { g_OverrideDirtyCalls += "a"; }
void OverrideDirtySecond() { g_OverrideDirtyCalls += "b"; }

// The function is a template argument because MethodOf needs it at compile time; every handler
// gets its own instance. The delegate is made without a target object.
template<auto F>
System::Delegate* OverrideDirtyHandler()
{
    return ZE::Delegates::Create(rt::ClassOf<ZE::AnimatorOverrideControllerDirtyCallback>(), {}, nullptr, ZE::Delegates::MethodOf<F>());
}

TEST(AnimationApi, AnOverrideControllerChangeRunsItsScriptCallback)
{
    AnimatorApiRig rig;
    AnimatorOverrideController* overrides = ProduceAnimationApiObject<AnimatorOverrideController>();
    g_OverrideDirtyCalls.clear();
    // No script has seen it yet: a change has nobody to tell.
    overrides->BaseOrClipChanged();
    ZE::AnimatorOverrideController* script = AnimationApiWrap<ZE::AnimatorOverrideController>(overrides);
    ASSERT_TRUE(script != nullptr);
    overrides->BaseOrClipChanged();
    EXPECT_EQ(g_OverrideDirtyCalls, "") << "no callback set";

    // Combine keeps the order of its arguments, so one change runs the first handler and then the
    // second and adds "ab".
    System::Delegate* both = ZE::Delegates::Combine(OverrideDirtyHandler<&OverrideDirtyFirst>(), OverrideDirtyHandler<&OverrideDirtySecond>());
    script->OnOverrideControllerDirty = static_cast<ZE::AnimatorOverrideControllerDirtyCallback*>(both);
    overrides->BaseOrClipChanged();
    EXPECT_EQ(g_OverrideDirtyCalls, "ab");
    // A change of its base reaches it through the base's users.
    overrides->GetBaseController().m_InstanceID = rig.controller->GetInstanceID();
    // Waking with a base set counts as one change, so a second "ab" follows the first. It also
    // enters the override controller among the base's users, which the next step relies on.
    overrides->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(g_OverrideDirtyCalls, "abab");
    g_OverrideDirtyCalls.clear();
    // Only the base is told of a change here. A single "ab" shows that the message reached the
    // override controller, and reached it once.
    rig.controller->NotifyUsers(kOnDidModifyAnimatorController);
    EXPECT_EQ(g_OverrideDirtyCalls, "ab");
    // Destroyed inside the test, while the base controller it refers to is still alive; the rig
    // destroys that one at the end of the scope.
    DestroySingleObject(overrides);
}

TEST(AnimationApi, TheModuleMarksSharedStateBehaviourClasses)
{
    // The module has to be loaded before the script caches are built, because the shared mark
    // checked below is the module's doing.
    LoadAnimationModule();
    struct Case
    {
        const char* name;
        uint8_t behaviour, shared;
    } cases[] = {{"SharedStep", 1, 1}, {"OwnStep", 1, 0}};
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = GetScriptingClass("Game.dll", "AnimationApiGame", c.name);
        ASSERT_TRUE(klass != nullptr) << c.name;
        // Each cache taken here is handed back with Release at the end of its round.
        MonoScriptCache* cache = GetOrBuildScriptCache(klass, 0, 0);
        ASSERT_TRUE(cache != nullptr) << c.name;
        EXPECT_EQ(cache->isStateMachineBehaviour, c.behaviour) << c.name;
        // Both classes count as state machine behaviours, but only the one with the attribute is
        // marked as shared.
        EXPECT_EQ(cache->sharedBetweenAnimators, c.shared) << c.name;
        MonoScriptCache::Release(cache);
    }
    UnloadAnimationModule();
}

TEST(AnimationApi, StreamHandlesResolveOnEveryRebind)
{
    // The clip is made with its property curve, so that one of the requested values is already
    // animated by the controller.
    AnimatorApiRig rig(true);
    const GenericBinding* property = nullptr;
    for (const GenericBinding& b : rig.clip->GetBindingConstant().genericBindings)
        if (!IsTransformBinding(b))
            property = &b;
    ASSERT_TRUE(property != nullptr);

    animation::StreamBindingSet& handles = rig.animator->GetStreamBindings();
    animation::StreamRequest fade;
    fade.name = "";
    fade.propertyName = "m_Enabled";
    // The hashes are taken from the clip's own binding, so this request names exactly the value
    // that the clip animates.
    fade.pathHash = property->path;
    fade.attributeHash = property->attribute;
    fade.boundClass = TypeOf<MeshRenderer>();
    fade.bindingKind = kBindFloat;
    // Attributes are named by their CRC-32.
    ASSERT_EQ(property->attribute, uint32_t(Animator::StringToHash("m_Enabled")));
    // The same object and kind, but a property that no clip touches: it can be bound only if the
    // handles bring a clip of their own.
    animation::StreamRequest other = fade;
    other.propertyName = "m_ReceiveShadows";
    other.attributeHash = uint32_t(Animator::StringToHash("m_ReceiveShadows"));
    // This request cannot be resolved, since the rig has no avatar in which a bone "Hips" could be
    // found. It shows that one failure does not stop the others.
    animation::StreamRequest bone;
    bone.name = "Hips";
    bone.pathHash = Animator::StringToHash("Hips");
    bone.boundClass = TypeOf<Transform>();
    bone.bindingKind = animation::kStreamPosition;
    // The order of these calls fixes the indices used below: 0 is the animated property, 1 the one
    // no clip touches, 2 the bone.
    handles.AddStreamRequest(fade);
    handles.AddStreamRequest(other);
    handles.AddStreamRequest(bone);
    EXPECT_EQ(handles.GetStreamRequests()[0].valueIndex, -1) << "nothing is bound yet";

    rig.UseController();
    // The capture starts just before the step that binds, so the count below covers the messages
    // of that binding.
    ModuleStreamLog log;
    rig.Script()->Update(0.0f);
    ASSERT_TRUE(rig.animator->IsBound());
    // A value no clip animates is bound through the handles' own clip.
    const int32_t fadeIndex = handles.GetStreamRequests()[0].valueIndex;
    const int32_t otherIndex = handles.GetStreamRequests()[1].valueIndex;
    EXPECT_GE(fadeIndex, 0);
    EXPECT_GE(otherIndex, 0);
    // Two properties of the same renderer need a slot each; sharing one would let them overwrite
    // each other.
    EXPECT_NE(fadeIndex, otherIndex);
    // One clip is the controller's, the other is the one that stands for the requested values.
    EXPECT_EQ(rig.animator->GetBoundAnimationSet()->ClipCount(), 2u);
    // The unresolved bone keeps -1, and the message about it is logged exactly once.
    EXPECT_EQ(handles.GetStreamRequests()[2].valueIndex, -1);
    EXPECT_EQ(log.Count("Could not resolve 'Hips' because the avatar is invalid."), 1);
    // The controller's clip still plays into the bound values.
    rig.Script()->Update(1.0f);
    EXPECT_NEAR(rig.go->QueryComponent<Transform>()->GetLocalPosition().z, 1.0f, 1e-3f);

    // A rebind resolves again, from scratch.
    handles.GetStreamRequests()[0].valueIndex = 99;
    // 99 was planted above so that an index simply left alone would be noticed. After the rebind
    // and a zero step the request must have its first index again.
    rig.animator->Rebind(false);
    rig.Script()->Update(0.0f);
    EXPECT_EQ(handles.GetStreamRequests()[0].valueIndex, fadeIndex);
}

TEST(AnimationApi, LegacyStatesThroughScriptCalls)
{
    // Legacy clips, as the Animation component plays them. Both last 4 seconds, which the time
    // check further down depends on.
    AnimationClip* walk = MakeTimelineClip("Walk", true);
    AnimationClip* run = MakeTimelineClip("Run", true);
    GameObject* go = CreateGameObjectWithComponents("Walker", {"Transform", "Animation"});
    Animation* animation = go->QueryComponent<Animation>();
    // The clips are entered by instance ID, walk first, so "Walk" becomes state 0 and "Run" state
    // 1. The component does not own them, and the test destroys them itself at the end.
    for (AnimationClip* clip : {walk, run})
    {
        PPtr<AnimationClip> ref;
        ref.m_InstanceID = clip->GetInstanceID();
        animation->m_Animations.push_back(ref);
    }
    ZE::Animation* a = AnimationApiWrap<ZE::Animation>(animation);
    EXPECT_EQ(a->GetStateCount(), 2);
    EXPECT_FALSE(a->get_animatePhysics());
    rt::Ref<ZE::AnimationState> state = a->GetState(AnimationApiText("Run"));
    ASSERT_TRUE(state.Get() != nullptr);
    // Asking again must not make a new wrapper, or scripts could not compare states by reference.
    EXPECT_EQ(a->GetState(AnimationApiText("Run")).Get(), state.Get()) << "one wrapper per state";
    EXPECT_EQ(a->GetState(AnimationApiText("Swim")).Get(), nullptr);

    std::string message;
    // With two states the valid indices are 0 and 1, so 2 is the first one out of bounds; -1 is
    // refused the same way.
    EXPECT_EQ(apitest::Thrown([&] { a->GetStateAtIndex(2); }, &message), "ZeruzException");
    EXPECT_EQ(message, "Animation State out of bounds!");
    EXPECT_EQ(apitest::Thrown([&] { a->GetStateAtIndex(-1); }), "ZeruzException");

    // The enumerator walks the states in order.
    rt::Ref<ZE::AnimationEnumerator> it = a->GetEnumerator();
    std::vector<System::Object*> seen;
    // The enumerator starts before the first state, so MoveNext has to be called ahead of every
    // read of Current, the first included.
    while (it->MoveNext())
        seen.push_back(it->get_Current().Get());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], a->GetStateAtIndex(1).Get());

    AnimationState* native = animation->GetState(core::string("Run"));
    // Half of a 4 second clip is 2 seconds on the native state, which keeps its time in seconds.
    state->set_normalizedTime(0.5f);
    EXPECT_DOUBLE_EQ(native->GetTime(), 2.0);
    state->set_layer(3);
    EXPECT_EQ(native->GetLayer(), 3);

    a->CrossFade(AnimationApiText("Walk"), 0.0f);
    // With a fade length of 0 the state is enabled by the call itself, with no step in between.
    EXPECT_TRUE(animation->GetState(core::string("Walk"))->GetEnabled());

    // A state whose component is gone is released.
    DestroyObject(go);
    message = "unset";
    EXPECT_EQ(apitest::Thrown([&] { state->set_layer(1); }, &message), "NullReferenceException");
    EXPECT_EQ(message, "GetRef");
    EXPECT_EQ(apitest::Thrown([&] { a->GetStateCount(); }), "NullReferenceException");
    // The clips outlive the component and are destroyed last.
    DestroySingleObject(walk);
    DestroySingleObject(run);
}

TEST(AnimationApi, ClipsAndMotions)
{
    AnimationClip* clip = MakeTimelineClip("Timeline", false);
    ZE::AnimationClip* c = AnimationApiWrap<ZE::AnimationClip>(clip);
    // The length comes from the range set in the clip's settings, 0 to 4, so it can be compared
    // exactly.
    EXPECT_EQ(c->get_length(), 4.0f);
    EXPECT_FALSE(c->get_isLooping());
    DestroySingleObject(clip);
    // The wrapper c survives its clip, and reading from it raises in the same way as for a
    // destroyed animator.
    EXPECT_EQ(apitest::Thrown([&] { c->get_length(); }), "NullReferenceException");
}

TEST(AnimationApi, ANewEventStartsEmpty)
{
    rt::Ref<ZE::AnimationEvent> e = rt::New<ZE::AnimationEvent>();
    EXPECT_EQ(e->m_Time, 0.0f);
    // The two text fields must hold string objects from the start, unlike the object reference,
    // which begins as null. They are asserted because the next line reads through the pointer.
    ASSERT_TRUE(e->m_FunctionName.Get() != nullptr);
    EXPECT_EQ(rt::ToUtf8(e->m_FunctionName.Get()), "");
    ASSERT_TRUE(e->m_StringParameter.Get() != nullptr);
    EXPECT_EQ(rt::ToUtf8(e->m_StringParameter.Get()), "");
    EXPECT_TRUE(e->m_ObjectReferenceParameter.Get() == nullptr);
    EXPECT_EQ(e->m_IntParameter, 0);
    EXPECT_EQ(e->m_Source, 0);
}
