/*
 * Checks the conversion of particle curves between the script's struct and the native MinMaxCurve,
 * in both directions, and the class lists of the modules. The ParticleCurves fixture starts the
 * managed runtime and makes managed curves that hold a native curve in m_Ptr. Its tests usually
 * start from ScriptValue, convert, and compare the two sides. Native curves belong to the fixture
 * once their managed object is in m_Managed, so curves handed out by a conversion have to go
 * through Adopt. The class list test stands apart and expects that no type registry has been set
 * up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"
#include "Runtime/Misc/ModuleGlue/ParticleCurveConversion.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "platform/managed/Corlib.h"

// The core module's curve class as the scripting API declares it: the
// native curve's pointer is its one field.
namespace ZeruzEngine
{
// Shares its name with the native curve, so the code below writes ::AnimationCurve whenever it
// means the native one.
struct AnimationCurve : System::Object
{
    // Untyped here and cast back to ::AnimationCurve at each use. It is null in an object fresh
    // from rt::New.
    void* m_Ptr;
    ZERUZ_CLASS(AnimationCurve, System::Object, "ZeruzEngine.CoreModule.dll", "ZeruzEngine", "AnimationCurve")
    {
        b.Field("m_Ptr", &AnimationCurve::m_Ptr, rt::kFieldPrivate);
    }
};
}
ZERUZ_REGISTER(ZeruzEngine::AnimationCurve)

namespace
{
class ParticleCurves : public testing::Test
{
protected:
    void SetUp() override
    {
        // The runtime outlives a single test, so only the first test to get here starts it.
        if (!RuntimeIsInitialized())
            RuntimeInit("Module Glue Test Domain");
    }
    void TearDown() override
    {
        // Made as the curve bindings make them, by the test or by the
        // conversion, and freed the same way.
        for (ZeruzEngine::AnimationCurve* c : m_Managed)
            ::AnimationCurve::Delete(static_cast<::AnimationCurve*>(c->m_Ptr));
    }

    // A managed curve owning a native one with the given keys.
    ScriptingObjectPtr ManagedCurve(std::initializer_list<Keyframe> keys)
    {
        ZeruzEngine::AnimationCurve* managed = rt::New<ZeruzEngine::AnimationCurve>();
        ::AnimationCurve* native = ::AnimationCurve::Create(keys.begin(), keys.size());
        // The two ends get different values, so a copy that mixed them up would be noticed.
        native->m_PreInfinity = 1;
        native->m_PostInfinity = 8;
        managed->m_Ptr = native;
        m_Managed.push_back(managed);
        return managed;
    }
    // Takes ownership of a native curve a conversion handed out.
    ::AnimationCurve* Adopt(ScriptingObjectPtr object)
    {
        // The handle is first turned into the base object and from there into the curve type.
        ZeruzEngine::AnimationCurve* managed = static_cast<ZeruzEngine::AnimationCurve*>(static_cast<System::Object*>(object));
        // Adopt each object once only: a second entry would make TearDown delete the same native
        // curve twice.
        m_Managed.push_back(managed);
        return static_cast<::AnimationCurve*>(managed->m_Ptr);
    }

    // Managed curves whose native curve TearDown deletes. A managed curve that never got a native
    // one is not entered here.
    std::vector<ZeruzEngine::AnimationCurve*> m_Managed;
};

// The curve references start out null. The three numbers differ, so a result tells which field was
// read: 2.5 is the multiplier, -1 and 4 are the constants.
ScriptMinMaxCurve ScriptValue(int mode)
{
    ScriptMinMaxCurve v{};
    v.mode = mode;
    v.curveMultiplier = 2.5f;
    v.constantMin = -1.0f;
    v.constantMax = 4.0f;
    return v;
}
}

TEST_F(ParticleCurves, ACurveModeWithoutACurveGetsOneKeyAtZeroWithValueOne)
{
    MinMaxCurve native(kMemParticles);
    ScriptMinMaxCurve script = ScriptValue(kMinMaxCurveCurve);
    MinMaxCurveFromScript(script, native);
    EXPECT_EQ(native.GetState(), kMinMaxCurveCurve);
    // In a curve mode the scalar is the multiplier, not constantMax, which is 4 here.
    EXPECT_EQ(native.GetScalar(), 2.5f);
    ASSERT_EQ(native.GetMaxCurve()->GetKeyCount(), 1);
    EXPECT_EQ(native.GetMaxCurve()->GetKey(0).time, 0.0f);
    EXPECT_EQ(native.GetMaxCurve()->GetKey(0).value, 1.0f);
    EXPECT_TRUE(native.IsOptimized());

    // A managed curve without a native one counts as missing too.
    ZeruzEngine::AnimationCurve* empty = rt::New<ZeruzEngine::AnimationCurve>();
    script.maxCurve = empty;
    // The target already holds a curve from the first conversion. The count of one shows that keys
    // are replaced, not added.
    MinMaxCurveFromScript(script, native);
    EXPECT_EQ(native.GetMaxCurve()->GetKeyCount(), 1);
}

TEST_F(ParticleCurves, CurvesAreCopiedWithKeysAndWrapModes)
{
    MinMaxCurve native(kMemParticles);
    ScriptMinMaxCurve script = ScriptValue(kMinMaxCurveTwoCurves);
    script.minCurve = ManagedCurve({Keyframe(0, 0.25f), Keyframe(1, 0.5f)});
    script.maxCurve = ManagedCurve({Keyframe(0, 1), Keyframe(0.5f, 3), Keyframe(0.7f, 2), Keyframe(1, 1)});
    MinMaxCurveFromScript(script, native);
    EXPECT_EQ(native.GetMinCurve()->GetKeyCount(), 2);
    EXPECT_EQ(native.GetMinCurve()->GetKey(1).value, 0.5f);
    EXPECT_EQ(native.GetMaxCurve()->GetKeyCount(), 4);
    // These are the values that ManagedCurve put on the source.
    EXPECT_EQ(native.GetMaxCurve()->m_PreInfinity, 1);
    EXPECT_EQ(native.GetMaxCurve()->m_PostInfinity, 8);
    EXPECT_FALSE(native.IsOptimized());  // four keys do not fit the two-segment form
    // Later edits of the script's curve do not reach the particle system.
    static_cast<::AnimationCurve*>(static_cast<ZeruzEngine::AnimationCurve*>(static_cast<System::Object*>(script.minCurve))->m_Ptr)->GetKey(1).value = 9.0f;
    EXPECT_EQ(native.GetMinCurve()->GetKey(1).value, 0.5f);
}

TEST_F(ParticleCurves, ConstantModesFromTheScript)
{
    struct Case
    {
        // The mode given by the script, then the state and scalars expected from it. A single
        // constant ignores constantMin, so its minimum is 0 and not -1.
        int mode;
        uint16_t state;
        float minScalar, scalar;
    } cases[] = {
        {kMinMaxCurveConstant, kMinMaxCurveConstant, 0.0f, 4.0f},
        {kMinMaxCurveTwoConstants, kMinMaxCurveTwoConstants, -1.0f, 4.0f},
        {7, kMinMaxCurveTwoConstants, -1.0f, 4.0f},  // unknown modes read as two constants
    };
    for (const Case& c : cases)
    {
        // A new target for each case, so no state carries over from the one before.
        MinMaxCurve native(kMemParticles);
        MinMaxCurveFromScript(ScriptValue(c.mode), native);
        EXPECT_EQ(native.GetState(), c.state) << c.mode;
        EXPECT_EQ(native.GetMinScalar(), c.minScalar) << c.mode;
        EXPECT_EQ(native.GetScalar(), c.scalar) << c.mode;
        EXPECT_FALSE(native.IsOptimized());
        EXPECT_EQ(native.GetMaxCurve(), nullptr);
    }
}

TEST_F(ParticleCurves, ToScriptConstantsAndUntouchedFields)
{
    MinMaxCurve native(kMemParticles);
    native.Reset(kMinMaxCurveConstant, 6.0f);
    ScriptMinMaxCurve script = ScriptValue(kMinMaxCurveCurve);
    // A marker that must be overwritten: a single constant writes 0 as the minimum. The multiplier
    // and the curve reference, which this mode doesn't use, must survive.
    script.constantMin = 123.0f;
    ScriptingObjectPtr keep = ManagedCurve({Keyframe(0, 1)});
    script.maxCurve = keep;
    MinMaxCurveToScript(native, script);
    EXPECT_EQ(script.mode, kMinMaxCurveConstant);
    EXPECT_EQ(script.constantMin, 0.0f);
    EXPECT_EQ(script.constantMax, 6.0f);
    EXPECT_EQ(script.curveMultiplier, 2.5f);
    EXPECT_EQ(script.maxCurve, keep);

    // Changing the state leaves the scalar at 6, which is why constantMax is still 6 below.
    native.SetState(kMinMaxCurveTwoConstants);
    native.SetMinScalar(1.5f);
    MinMaxCurveToScript(native, script);
    EXPECT_EQ(script.mode, kMinMaxCurveTwoConstants);
    EXPECT_EQ(script.constantMin, 1.5f);
    EXPECT_EQ(script.constantMax, 6.0f);
}

TEST_F(ParticleCurves, ToScriptMakesNewCurvesOnEveryCallThatDoNotWriteBack)
{
    MinMaxCurve native(kMemParticles);
    native.Reset(kMinMaxCurveTwoCurves, 3.0f);
    ScriptMinMaxCurve script = ScriptValue(0);
    MinMaxCurveToScript(native, script);
    EXPECT_EQ(script.mode, kMinMaxCurveTwoCurves);
    EXPECT_EQ(script.curveMultiplier, 3.0f);
    ASSERT_NE(script.minCurve, nullptr);
    ASSERT_NE(script.maxCurve, nullptr);
    ::AnimationCurve* firstMax = Adopt(script.maxCurve);
    ::AnimationCurve* firstMin = Adopt(script.minCurve);
    // A different object with equal contents, hence a copy.
    EXPECT_NE(firstMax, native.GetMaxCurve());
    EXPECT_TRUE(*firstMax == *native.GetMaxCurve());
    EXPECT_TRUE(*firstMin == *native.GetMinCurve());

    // Saved because the next conversion puts a new object into script.maxCurve.
    const ScriptingObjectPtr firstManaged = script.maxCurve;
    MinMaxCurveToScript(native, script);
    EXPECT_NE(script.maxCurve, firstManaged);
    // The second pair is adopted only so that TearDown frees it.
    Adopt(script.maxCurve);
    Adopt(script.minCurve);

    // Editing the handed-out curve changes nothing until it is set back.
    firstMax->GetKey(1).value = 5.0f;
    // The native curve still has its own value of 1 at this key.
    EXPECT_EQ(native.GetMaxCurve()->GetKey(1).value, 1.0f);
    // Puts the edited curve back in place of the second copy; converting it then carries the 5
    // across.
    script.maxCurve = firstManaged;
    MinMaxCurveFromScript(script, native);
    EXPECT_EQ(native.GetMaxCurve()->GetKey(1).value, 5.0f);
}

TEST(ModuleClassLists, ListsSetPointerAndCountAndNameUnregisteredClassesAsSuch)
{
    // Without a type registry no class of the core list is registered.
    const ComponentRequirementList& core = GetCoreRequirementList();
    ASSERT_EQ(core.count, 18u);
    for (size_t i = 0; i < core.count; ++i)
    {
        // All unregistered classes share one placeholder record, so comparing pointers is enough.
        EXPECT_EQ(core.pairs[i].dependent, GetUnregisteredTypeRecord());
        EXPECT_STREQ(core.pairs[i].required->className, "[UNREGISTERED]");
    }

    // Static because the module's list keeps pointers to these records after the test returns.
    static RuntimeTypeRecord system, renderer;
    SetParticleSystemModuleClass(2, &system, &renderer);
    // The valid positions are 0 to 5. Position 6 must be ignored, leaving the count at 6 and the
    // last entry unregistered.
    SetParticleSystemModuleClass(6, &system, &renderer);  // outside the list
    ModuleClassList& particles = GetParticleSystemModuleClassList();
    EXPECT_EQ(particles.count, 6u);
    EXPECT_EQ(particles.entries[2].klass, &system);
    EXPECT_EQ(particles.entries[2].base, &renderer);
    EXPECT_EQ(particles.entries[5].klass, GetUnregisteredTypeRecord());
    // Nothing is checked after these two calls; they only have to return while most of the listed
    // classes are unregistered.
    EngineModuleSecondStage();
    ParticleSystemModuleSecondStage();
}
