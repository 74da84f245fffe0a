// The base script reference's own operations, on a host without behaviour
// rules: defaults, names, the instantiation check and the script remap.
#include <gtest/gtest.h>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PPtrRemapper.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"

namespace reftest
{
// A script class in no namespace.
struct Runner : ZeruzEngine::MonoBehaviour
{
    ZERUZ_CLASS(Runner, ZeruzEngine::MonoBehaviour, "Game.dll", "", "Runner") {}
};
struct Walker : ZeruzEngine::MonoBehaviour
{
    // The namespace is part of the full name but not of the class name, which gives "Game.Walker"
    // against "Walker" in the cases below.
    ZERUZ_CLASS(Walker, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Walker") {}
};
}  // namespace reftest
ZERUZ_REGISTER(reftest::Runner)
ZERUZ_REGISTER(reftest::Walker)

namespace
{
using monotest::LogCapture;
using monotest::TestScriptRef;

// Answers every id with the same target and keeps the flags of the latest call, so a test can see
// both what reached the functor and whether its answer was stored.
struct Recorder : GenerateIDFunctor
{
    int32_t to = 0;
    uint32_t lastFlags = 0;
    int32_t GenerateInstanceID(int32_t, uint32_t flags) override
    {
        lastFlags = flags;
        return to;
    }
};

TEST(ManagedReferenceBase, DefaultsAndNames)
{
    auto* host = monotest::Make<MonoBehaviour>();
    TestScriptRef r;
    // A reference with no script bound must answer these queries without an instance, a class or a
    // cache.
    EXPECT_TRUE(r.PrepareRelease(host));
    EXPECT_TRUE(r.CanAssignScript(host, 12345));
    EXPECT_EQ(r.GetReferenceFlags(), 0);
    EXPECT_EQ(r.GetSerializableManagedRef(), &r);
    // Of the nine values, -2, 0, 1, 2 and 5 are accepted and -7, -6, -4 and -1 are refused; -2 is
    // the one negative type that passes.
    for (int32_t type : {-7, -6, -4, -2, -1, 0, 1, 2, 5})
        EXPECT_EQ(r.IsValidScriptType(host, type), type == -2 || type >= 0) << type;
    EXPECT_EQ(r.GetScriptFullClassName(), "") << "no script and no class";
    EXPECT_EQ(r.GetScriptType(), kScriptTypeNotInitialized);
    EXPECT_EQ(r.GetExecutionOrder(), 0);

    const struct
    {
        ScriptingClassPtr klass;
        const char* full;
        const char* name;
    } cases[] = {
        {rt::ClassOf<reftest::Runner>(), "Runner", "Runner"},
        {rt::ClassOf<reftest::Walker>(), "Game.Walker", "Walker"},
    };
    for (const auto& c : cases)
    {
        // Bound to the class alone (no script asset): the names come from it.
        TestScriptRef byClass;
        byClass.RebuildInstance(host, c.klass, nullptr);
        EXPECT_EQ(byClass.GetScriptFullClassName(), c.full);
        EXPECT_EQ(byClass.GetScriptClassName(), c.name);
        EXPECT_EQ(byClass.GetClass(), c.klass);
        EXPECT_TRUE(byClass.HasInstance(host));
        // Release drops the script cache along with the instance, as the two checks after it show.
        byClass.Release(host);
        EXPECT_FALSE(byClass.HasInstance(host));
        EXPECT_EQ(byClass.GetScriptCache(), nullptr);
    }
    DestroySingleObject(host);
}

TEST(ManagedReferenceBase, InstantiationCheckNamesWhyNot)
{
    TestScriptRef r;
    MonoScript* walker = CreateMonoScriptForClass(rt::ClassOf<reftest::Walker>());
    MonoScript* missing = monotest::Make<MonoScript>();
    missing->Init(core::string(), "Gone", "Game", "Game.dll");
    missing->RebuildCache();
    // Precondition for the refusal below: rebuilding the cache for a class name that cannot be
    // found has to end in the missing-class state.
    ASSERT_EQ(missing->GetScriptType(), kScriptTypeMissingClass);
    // Starts capturing after the setup, so that the entry total at the end counts just what the
    // three checks log.
    LogCapture log;
    EXPECT_TRUE(r.CanInstantiate(walker, rt::ClassOf<reftest::Walker>()));
    EXPECT_FALSE(r.CanInstantiate(missing, rt::ClassOf<reftest::Walker>()));
    // The message names the class passed to the check, Walker, and not the script's own class
    // name, Gone.
    EXPECT_EQ(log.CountContaining("Incompatible class Walker : can't be instantiated."), 1u);
    EXPECT_FALSE(r.CanInstantiate(nullptr, rt::ClassOf<reftest::Walker>())) << "a script without a cache is not initialized";
    EXPECT_EQ(log.Entries().size(), 2u);
    DestroySingleObject(missing);
}

TEST(ManagedReferenceBase, TheScriptRemapPassesTheMetaFlagsAndWritesBackOnlyWhenAsked)
{
    auto* host = monotest::Make<MonoBehaviour>();
    MonoScript* walker = CreateMonoScriptForClass(rt::ClassOf<reftest::Walker>());
    TestScriptRef r;
    Recorder functor;
    functor.to = walker->GetInstanceID();
    // With false as the last argument the remapper only visits: the functor is asked, but its
    // answer is dropped and the script ID stays 0.
    PPtrRemapper visit(functor, 0, false);
    visit.PushMetaFlag(0x41);
    // The true here selects the script reference itself for the transfer, so the functor is called
    // even though no script is set yet.
    r.Transfer(visit, host, true);
    EXPECT_EQ(functor.lastFlags, 0x41u);
    EXPECT_EQ(r.GetScriptInstanceID(), 0);
    EXPECT_FALSE(r.HasInstance(host));
    PPtrRemapper write(functor, 0, true);
    r.Transfer(write, host, true);
    // The same transfer with write-back on stores the ID, and the next checks show that this also
    // binds the class and creates the instance.
    EXPECT_EQ(r.GetScriptInstanceID(), walker->GetInstanceID());
    EXPECT_EQ(r.GetClass(), rt::ClassOf<reftest::Walker>()) << "the written-back script is bound";
    EXPECT_TRUE(r.HasInstance(host));
    r.Release(host);
    DestroySingleObject(host);
}
}  // namespace
