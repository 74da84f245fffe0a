// Materials through the managed API over the real engine, its bindings and
// the player loop.
#include <gtest/gtest.h>

#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

System::String* MaterialApiText(const char* text)
{
    return rt::NewString(text);
}

// A built shader of two passes and a float property "_Glow".
::Shader* MakeMaterialApiShader()
{
    ::Shader* shader = static_cast<::Shader*>(
        Object::Produce(TypeOf<::Shader>(), TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The parsed form is filled in by hand and must be complete before the two awake calls at the
    // end, which work from it.
    SerializedShader& form = *shader->GetParsedForm();
    form.m_Name = "Api/Lit";
    SerializedProperty glow;
    glow.m_Name = "_Glow";
    glow.m_Type = 2;
    // This default is what a new material reports for "_Glow" until a test writes its own value.
    glow.m_DefValue[0] = 0.25f;
    form.m_PropInfo.m_Props.push_back(glow);
    SerializedSubShader sub;
    for (int p = 0; p < 2; ++p)
    {
        SerializedPass pass;
        // Bits 1 and 2 give mask 6, and the loop below fills exactly m_Programs[1] and
        // m_Programs[2]. A stage added to one has to be added to the other.
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (int stage = 1; stage <= 2; ++stage)
        {
            SerializedSubProgram program;
            program.m_GpuProgramType = stage == 1 ? 23 : 24;
            pass.m_Programs[stage].m_SubPrograms.push_back(program);
        }
        sub.m_Passes.push_back(pass);
    }
    form.m_SubShaders.push_back(sub);
    // The threaded half of the load runs before the main-thread half, the order in which the
    // engine wakes a loaded object.
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(0);
    return shader;
}

// Gives each test a native two-pass shader and the managed wrapper for it. The fixture owns the
// native shader; the materials are made by the tests, which destroy them themselves.
class MaterialApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        m_Shader = MakeMaterialApiShader();
        m_ManagedShader = static_cast<Z::Shader*>(static_cast<System::Object*>(BindingObjectResultForTest(m_Shader)));
    }
    void TearDown() override
    {
        // The world is emptied while the shader still exists, so nothing in the scene outlives a
        // shader it may be using.
        behaviourtest::ResetWorld();
        DestroySingleObject(m_Shader);
    }
    // Only declared here, because the body needs BindingFrame.h, which is included after the
    // class.
    static ScriptingObjectPtr BindingObjectResultForTest(Object* o);
    ::Shader* m_Shader = nullptr;
    Ref<Z::Shader> m_ManagedShader;
};
}  // namespace

#include "Runtime/Export/BindingFrame.h"

namespace
{
ScriptingObjectPtr MaterialApi::BindingObjectResultForTest(Object* o)
{
    return BindingObjectResult(o);
}

TEST_F(MaterialApi, MadeForAShaderItReadsAndWritesThroughTheEngine)
{
    ASSERT_TRUE(m_ManagedShader);
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    ASSERT_TRUE(material);
    // One side is a managed wrapper and the other a native shader, so they are compared by
    // instance id, which both share, and not by pointer.
    EXPECT_EQ(material->get_shader()->GetInstanceID(), m_Shader->GetInstanceID());
    EXPECT_TRUE(material->HasProperty(MaterialApiText("_Glow")));
    EXPECT_FLOAT_EQ(material->GetFloat(MaterialApiText("_Glow")), 0.25f);
    material->SetFloat(MaterialApiText("_Glow"), 0.75f);
    ::Material* native = static_cast<::Material*>(material->m_CachedPtr);
    // Looks in the native material's own table, keyed by the property name's index, so a getter
    // and setter that merely agreed with each other would not pass.
    EXPECT_FLOAT_EQ(native->GetSavedProperties().m_Floats.at(FastPropertyName("_Glow").index), 0.75f);
    // The shader declares only "_Glow". A material still stores a value for an undeclared name
    // such as "_Tint" and hands it back.
    material->SetColor(MaterialApiText("_Tint"), Z::Color(0.5f, 0.25f, 1, 1));
    EXPECT_FLOAT_EQ(material->GetColor(MaterialApiText("_Tint")).g, 0.25f);
    material->EnableKeyword(MaterialApiText("API_ON"));
    EXPECT_TRUE(material->IsKeywordEnabled(MaterialApiText("API_ON")));
    material->DisableKeyword(MaterialApiText("API_ON"));
    EXPECT_FALSE(material->IsKeywordEnabled(MaterialApiText("API_ON")));
    EXPECT_EQ(material->get_passCount(), 2);

    // The copy has to carry the source's written values: 0.75 is the value set above, while a
    // material made afresh from the shader would read 0.25.
    Ref<Z::Material> copy = rt::New<Z::Material>(material);
    ASSERT_TRUE(copy);
    EXPECT_FLOAT_EQ(copy->GetFloat(MaterialApiText("_Glow")), 0.75f);
    Z::Object::DestroyImmediate(copy.Get());
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, PassesOutsideTheRangeAreRejectedWithTheMessage)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    // The message quotes the material's name, so it is set on the native object before the failing
    // call.
    static_cast<::Material*>(material->m_CachedPtr)->SetName("ApiMat");
    behaviourtest::LogCapture log;
    // With two passes the valid indices are 0 and 1. Pass 3 is refused with a false result and a
    // log entry, not with an exception.
    EXPECT_FALSE(material->SetPass(3));
    EXPECT_EQ(log.Count("Trying to access pass 3, but material 'ApiMat' subshader (0) has only 2 valid passes."), 1u);
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, NullArgumentsAndDestroyedMaterialsRaise)
{
    std::string message;
    // The null is wrapped in a typed Ref so that overload resolution picks the shader constructor
    // here and the material constructor on the next line.
    EXPECT_EQ(Thrown([] { rt::New<Z::Material>(Ref<Z::Shader>(nullptr)); }), "ArgumentNullException");
    EXPECT_EQ(Thrown([] { rt::New<Z::Material>(Ref<Z::Material>(nullptr)); }), "ArgumentNullException");
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    Z::Object::DestroyImmediate(material.Get());
    EXPECT_EQ(Thrown([&] { material->GetFloat(MaterialApiText("_Glow")); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { material->SetPass(0); }), "NullReferenceException");

    behaviourtest::LogCapture log;
    // The string constructor logs and does not raise. Whether a usable material results is left
    // open, hence the conditional destroy at the end.
    Ref<Z::Material> fromText = rt::New<Z::Material>(Ref<System::String>(MaterialApiText("Shader \"X\" {}")));
    EXPECT_EQ(log.Count("Trying to create a material from string - this is no longer supported."), 1u);
    if (fromText)
        Z::Object::DestroyImmediate(fromText.Get());
}

// The materials array handed to scripts: each native material appears as
// its wrapper (made when it has none yet), a missing one as null.
TEST_F(MaterialApi, NativeMaterialsBecomeAManagedMaterialArray)
{
    // The proxy carries the managed class for native materials. That class is the element type of
    // the arrays below, so the test stops at once if it has not been bound.
    ScriptingClassProxy* proxy = FindScriptingClassProxy("::Scripting::ZeruzEngine::MaterialProxy");
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(proxy->klass, nullptr);
    // `first` has a wrapper from the start because it is made through the managed constructor.
    // `second` is produced natively, so the array conversion is what has to supply its wrapper.
    Ref<Z::Material> wrapped = rt::New<Z::Material>(m_ManagedShader);
    ::Material* first = static_cast<::Material*>(wrapped->m_CachedPtr);
    ::Material* second = static_cast<::Material*>(
        Object::Produce(TypeOf<::Material>(), TypeOf<::Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(second, nullptr);

    // The null sits between two real entries, which shows that it keeps its slot and does not
    // shift `second` down to index 1.
    Object* natives[] = {first, nullptr, second};
    ScriptingArrayPtr array = ScriptingObjectArrayFromNative(proxy->klass, natives, 3);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(proxy->klass, 1));
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    // Elements are object references, so the stride is the size of a pointer and the slot holds
    // the wrapper's address.
    auto element = [&](uintptr_t i) { return *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, i, sizeof(void*))); };
    EXPECT_EQ(element(0), static_cast<ScriptingObjectPtr>(static_cast<System::Object*>(wrapped.Get())));
    EXPECT_EQ(element(1), nullptr);
    ASSERT_NE(element(2), nullptr);
    // Checks the link in both directions: the wrapper's cached pointer leads to `second`, and
    // binding `second` again yields this same wrapper, not another one.
    EXPECT_EQ(GetCachedPtrFromScriptingWrapper(element(2)), second);
    EXPECT_EQ(ScriptingObjectGetClass(element(2)), proxy->klass);
    EXPECT_EQ(element(2), BindingObjectResult(second)) << "the new wrapper is the material's own";

    // The count decides, not the list: with 0 the three natives are ignored and the array is
    // empty.
    EXPECT_EQ(ScriptingArrayLength(ScriptingObjectArrayFromNative(proxy->klass, natives, 0)), 0u);
    std::string message;
    // Without an element class no array type can be formed, so the conversion raises even though
    // the natives are valid.
    EXPECT_EQ(Thrown([&] { ScriptingObjectArrayFromNative(nullptr, natives, 3); }, &message), "ArgumentException");
    EXPECT_EQ(message, "Cannot unmarshal. No scripting class type for element!");
    DestroySingleObject(second);
    Z::Object::DestroyImmediate(wrapped.Get());
}
}  // namespace

namespace
{
TEST_F(MaterialApi, IntsVectorsAndOffsetsTravelTheirPaths)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    // Integers share the float storage: -3 written by name comes back as -3.0 through GetFloat,
    // here looked up by property id, so both ways of addressing must meet in one slot.
    material->SetInt(MaterialApiText("_Glow"), -3);
    EXPECT_EQ(material->GetFloat(Z::Shader::PropertyToID(MaterialApiText("_Glow"))), -3.0f);

    const int32_t tint = Z::Shader::PropertyToID(MaterialApiText("_Tint"));
    // Vectors and colours share storage too. (1, 2, 3, 4) comes back as r 1, g 2, b 3, a 4, so
    // components above 1 are neither clamped nor reordered.
    material->SetVector(tint, Z::Vector4(1, 2, 3, 4));
    const Z::Color c = material->GetColor(tint);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 2.0f);
    EXPECT_EQ(c.b, 3.0f);
    EXPECT_EQ(c.a, 4.0f);

    const int32_t mainTex = Z::Shader::PropertyToID(MaterialApiText(Z::Material::kMainTextureName));
    // Scale and offset belong to the same texture property but are written separately, so writing
    // one must leave the other as it was.
    material->SetTextureScale(mainTex, Z::Vector2(4, 8));
    material->SetTextureOffset(mainTex, Z::Vector2(0.5f, 0.25f));
    const Z::Vector2 offset = material->GetTextureOffset(mainTex);
    EXPECT_EQ(offset.x, 0.5f);
    EXPECT_EQ(offset.y, 0.25f);
    // The setter takes no name and must reach the property that `mainTex` identifies. The offset
    // of 0.25 from the earlier write has to survive the new scale.
    material->set_mainTextureScale(Z::Vector2(2, 2));
    EXPECT_EQ(material->GetTextureOffset(mainTex).y, 0.25f) << "the scale keeps the offset";

    material->set_color(Z::Color(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(material->GetColor(MaterialApiText(Z::Material::kMainColorName)).b, 0.75f);
    EXPECT_EQ(material->get_color().g, 0.5f);
    // Only scale and offset were written for the main texture, and these do not count as a
    // texture, so the getter gives null.
    EXPECT_FALSE(material->get_mainTexture());
    Z::Object::DestroyImmediate(material.Get());
}

TEST_F(MaterialApi, ACopyOfADestroyedMaterialRaisesAndBindsNothing)
{
    Ref<Z::Material> source = rt::New<Z::Material>(m_ManagedShader);
    // `source` stays a non-null reference to a wrapper whose native material is gone. The copy
    // constructor has to treat it like a null argument.
    Z::Object::DestroyImmediate(source.Get());
    // The raw object first, then its constructor, as creation runs them.
    Z::Material* copy = static_cast<Z::Material*>(rt::NewObject(rt::ClassOf<Z::Material>()));
    // Running the constructor by hand keeps `copy` in reach after the exception. With rt::New the
    // half-made object would be lost and its cached pointer could not be checked.
    EXPECT_EQ(Thrown([&] { copy->Ctor(source); }), "ArgumentNullException");
    EXPECT_EQ(copy->m_CachedPtr, nullptr);
}

TEST_F(MaterialApi, SetPassAtThePassCountLogsAndFails)
{
    Ref<Z::Material> material = rt::New<Z::Material>(m_ManagedShader);
    static_cast<::Material*>(material->m_CachedPtr)->SetName("Counted");
    // The count, 2 here, is the first index past the end, since the last valid pass is 1. This
    // catches a bounds test that uses "greater than" where "greater or equal" is needed.
    const int32_t count = material->get_passCount();
    behaviourtest::LogCapture log;
    EXPECT_FALSE(material->SetPass(count));
    EXPECT_EQ(log.Count("Trying to access pass 2, but material 'Counted' subshader (0) has only 2 valid passes."), 1u);
    Z::Object::DestroyImmediate(material.Get());
}
}  // namespace

// Run-time materials that only script code holds, through the unused-asset
// clean-up a single scene load starts (walk the managed heap; non-persistent
// objects are no roots).
#include "Runtime/BatchDelete/BatchDelete.h"
#include "Runtime/GameCode/UnloadUnusedAssets.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace unloadwalktest
{
namespace Z = ZeruzEngine;
using rt::Ref;

// Offers the heap walk two routes to a material: directly through a static, or through a Holder
// object that a static or a handle keeps alive, one reference further away.
struct Holder : System::Object
{
    Ref<Z::Material> m_hMaterial;
    static inline Ref<Z::Material> s_hListed;
    static inline Ref<Holder> s_hHolder;
    ZERUZ_CLASS(Holder, System::Object, "Game.dll", "Game", "UnloadWalkHolder")
    {
        // These entries form the class table. A reference missing from it, such as s_hUnlisted or
        // Keeper's field below, has to be found by other means.
        b.Field("m_hMaterial", &Holder::m_hMaterial).StaticField("s_hListed", &s_hListed).StaticField("s_hHolder", &s_hHolder);
    }
};
ZERUZ_REGISTER(Holder)

// A static that no class table lists, as script code may keep.
Ref<Z::Material> s_hUnlisted;

// A behaviour that keeps a material in a field its class table leaves out.
struct Keeper : Z::MonoBehaviour
{
    Ref<Z::Material> m_hKept;
    ZERUZ_CLASS(Keeper, Z::MonoBehaviour, "Game.dll", "Game", "UnloadWalkKeeper") {}
};
ZERUZ_REGISTER(Keeper)

enum class HeldBy
{
    ListedStatic,
    UnlistedStatic,
    FieldOfAnObjectAStaticHolds,
    FieldOfAnObjectAHandleHolds,
    FieldOfASceneBehaviour,
    Nothing,
};

struct Held
{
    // An id and not a Ref, because a reference kept here would sit on the caller's stack and keep
    // the material alive in the very case where nothing should.
    int32_t material = 0;
    // Zero when the case made no handle; DropEveryHold frees only a non-zero one.
    RuntimeGCHandle handle = 0;
};

// Made in a frame of its own so that no word of the caller's stack refers
// to the material or its holder afterwards (the clean-up reads the stack as
// the collector does).
__attribute__((noinline)) Held MakeHeld(HeldBy by, Z::Shader* shader, MonoBehaviour* keeper)
{
    Ref<Z::Material> material = rt::New<Z::Material>(shader);
    Held held;
    held.material = material->GetInstanceID();
    switch (by)
    {
        case HeldBy::ListedStatic: Holder::s_hListed = material; break;
        case HeldBy::UnlistedStatic: s_hUnlisted = material; break;
        case HeldBy::FieldOfAnObjectAStaticHolds:
            Holder::s_hHolder = rt::New<Holder>();
            Holder::s_hHolder->m_hMaterial = material;
            break;
        case HeldBy::FieldOfAnObjectAHandleHolds:
        {
            // The raw pointer ends with this frame, so afterwards the handle is all that leads to
            // the holder, and through its field to the material.
            Holder* holder = rt::New<Holder>();
            holder->m_hMaterial = material;
            held.handle = RuntimeGCHandleNew(holder, false);
            break;
        }
        case HeldBy::FieldOfASceneBehaviour:
            // The native behaviour leads to its managed instance, which is where the field lives.
            static_cast<Keeper*>(static_cast<System::Object*>(keeper->GetInstance()))->m_hKept = material;
            break;
        case HeldBy::Nothing: break;
    }
    return held;
}

// Overwrites 64 KiB of stack below the caller, where frames of finished calls may have left
// pointers to the material. Being volatile, the writes cannot be dropped as unused; noinline gives
// the buffer a frame of its own.
__attribute__((noinline)) void ScrubStack()
{
    volatile char scratch[64 * 1024];
    for (size_t i = 0; i < sizeof(scratch); ++i)
        scratch[i] = 0;
}

// Clears all the places a case can use, whichever one it was, so the loop needs no second switch.
// The handle is zeroed after being freed, so a repeated call does not free it twice.
__attribute__((noinline)) void DropEveryHold(MonoBehaviour* keeper, Held& held)
{
    Holder::s_hListed = nullptr;
    Holder::s_hHolder = nullptr;
    s_hUnlisted = nullptr;
    static_cast<Keeper*>(static_cast<System::Object*>(keeper->GetInstance()))->m_hKept = nullptr;
    if (held.handle != 0)
        RuntimeGCHandleFree(held.handle);
    held.handle = 0;
}

bool Alive(int32_t id)
{
    // Asks by id, so the check needs no pointer to an object that may already be gone.
    return Object::IDToPointer(id) != nullptr;
}

TEST_F(MaterialApi, TheCleanUpKeepsRunTimeMaterialsScriptsHoldAndRemovesTheRest)
{
    // The clean-up deletes on the batch-delete thread, as the player's does.
    const bool ownDeleteThread = !IsBatchDeleteThreadRunning();
    if (ownDeleteThread)
        CreateBatchDeleteThread();
    // What was there before the case is exempt, so each run removes only
    // what the case made.
    std::vector<int32_t> before;
    Object::FindInstanceIDsOfType(TypeOf<Object>(), before);
    std::vector<int32_t> exempted;
    for (int32_t id : before)
        if (Object* o = Object::IDToPointer(id); o != nullptr && (o->GetHideFlags() & 32u) == 0)
        {
            // Only objects that lacked the flag are marked and remembered. Clearing it later
            // therefore cannot strip it from an object that had it before.
            o->SetHideFlags(o->GetHideFlags() | 32u);
            exempted.push_back(id);
        }
    // Made after the exemption, so this object is not marked. It survives the clean-ups by being
    // in the scene, which is what the behaviour-field case relies on.
    GameObject* scene = behaviourtest::MakeGameObject("Keeper");
    MonoBehaviour* keeper = behaviourtest::AddScript(*scene, behaviourtest::ClassOf<Keeper>());
    ASSERT_NE(keeper, nullptr);

    struct Case
    {
        const char* name;
        HeldBy by;
        bool kept;
    };
    const Case cases[] = {
        {"a static its class lists", HeldBy::ListedStatic, true},
        {"a static no class lists", HeldBy::UnlistedStatic, true},
        {"the field of an object a static holds", HeldBy::FieldOfAnObjectAStaticHolds, true},
        {"the field of an object only a handle holds", HeldBy::FieldOfAnObjectAHandleHolds, true},
        {"a field of a behaviour in the scene", HeldBy::FieldOfASceneBehaviour, true},
        {"nothing", HeldBy::Nothing, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Held held = MakeHeld(c.by, m_ManagedShader.Get(), keeper);
        // Must come between making the material and the clean-up; a stale pointer on the stack
        // could otherwise keep the "nothing" case alive.
        ScrubStack();
        UnloadUnusedAssets(true, false);
        EXPECT_EQ(Alive(held.material), c.kept);
        EXPECT_TRUE(Alive(m_Shader->GetInstanceID()));
        // Once the script lets go, the next clean-up removes it.
        DropEveryHold(keeper, held);
        ScrubStack();
        // The second pass shows that the hold, and nothing else, kept the material: the same id
        // must be gone after the release. For the "nothing" row it was already gone.
        UnloadUnusedAssets(true, false);
        EXPECT_FALSE(Alive(held.material)) << "let go";
    }
    // Without the walk a run-time material only a script holds goes.
    Held held = MakeHeld(HeldBy::ListedStatic, m_ManagedShader.Get(), keeper);
    // The first argument turns the managed heap walk on. With it off, the listed static that kept
    // its material in the first row no longer does.
    UnloadUnusedAssets(false, false);
    EXPECT_FALSE(Alive(held.material));
    EXPECT_TRUE(Holder::s_hListed == nullptr) << "its wrapper reads as null";
    DropEveryHold(keeper, held);

    behaviourtest::ResetWorld();
    // Objects are looked up again by id because some of the marked ones may have been destroyed
    // since; those are skipped.
    for (int32_t id : exempted)
        if (Object* o = Object::IDToPointer(id))
            o->SetHideFlags(o->GetHideFlags() & ~32u);
    if (ownDeleteThread)
        ShutdownBatchDeleteThread();
}
}  // namespace unloadwalktest
