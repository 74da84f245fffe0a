// The runtime module list against a type registry holding a few of the
// classes the module records name; the requirement tables read the records.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Jobs/JobsRuntimeModule.h"
#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Transform/Transform.h"

namespace modtest
{
// The registry's records before any case: the list registers its records
// once a process, whichever case starts the modules first.
size_t g_RecordsBeforeTheList = 0;

// What the registration stage saw: how often it ran, its argument and the
// initialise stage's entries at that time.
int g_RegistrationStageRuns = 0;
void* g_RegistrationStageArgument = nullptr;
uint32_t g_InitializeEntriesAtRegistration = 0;
void RecordRegistrationStage(void* registry)
{
    ++g_RegistrationStageRuns;
    g_RegistrationStageArgument = registry;
    g_InitializeEntriesAtRegistration = RuntimeModuleRegistry::Get().stages[RuntimeModuleRegistry::kInitializeStage].GetNumRegistered();
}

// The TLS module's stages, recording what had loaded before it.
int g_TlsStarts = 0;
int g_TlsCleanups = 0;
bool g_JobsLoadedBeforeTls = false;
bool g_AnimationLoadedBeforeTls = false;
void StartTls()
{
    ++g_TlsStarts;
    g_JobsLoadedBeforeTls = IsJobsRuntimeModuleLoaded();
    g_AnimationLoadedBeforeTls = IsRuntimeModuleLoaded(kModuleAnimation);
}
void CleanupTls() { ++g_TlsCleanups; }

#define MODTEST_COMPONENT(Name)                                       \
    class Name : public Zeruz::Component                              \
    {                                                                 \
        ZERUZ_OBJECT_TYPE(Name)                                       \
    public:                                                           \
        explicit Name(MemLabelId label) : Zeruz::Component(label) {}  \
    };                                                                \
    RuntimeTypeRecord Name::s_TypeRecord;

MODTEST_COMPONENT(AudioBehaviour)
MODTEST_COMPONENT(AudioSource)
MODTEST_COMPONENT(AudioLowPassFilter)
MODTEST_COMPONENT(Canvas)
MODTEST_COMPONENT(TextMesh)
MODTEST_COMPONENT(MeshRenderer)
MODTEST_COMPONENT(VideoPlayer)
MODTEST_COMPONENT(Rigidbody)
MODTEST_COMPONENT(Camera)
MODTEST_COMPONENT(GUILayer)
MODTEST_COMPONENT(Light)

template<class T>
void Register(const char* name, int id, const RuntimeTypeRecord* base, bool isAbstract = false)
{
    RegisterObjectClass(&T::s_TypeRecord, {name, "", id, base, isAbstract, false}, &ProduceObjectOfClass<T>, sizeof(T), "Test");
}

class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        const RuntimeTypeRecord* component = TypeOf<Zeruz::Component>();
        Register<AudioBehaviour>("AudioBehaviour", 180, component, true);
        Register<AudioSource>("AudioSource", 82, TypeOf<AudioBehaviour>());
        Register<AudioLowPassFilter>("AudioLowPassFilter", 169, TypeOf<AudioBehaviour>());
        Register<Canvas>("Canvas", 223, component);
        Register<TextMesh>("TextMesh", 102, component);
        Register<MeshRenderer>("MeshRenderer", 23, component);
        Register<VideoPlayer>("VideoPlayer", 328, component);
        Register<Rigidbody>("Rigidbody", 54, component);
        Register<Camera>("Camera", 20, component);
        Register<GUILayer>("GUILayer", 92, component);
        Register<Light>("Light", 108, component);
        InitializeObjectModel();
        g_RecordsBeforeTheList = RuntimeModuleRegistry::Get().requirementLists.size();
        RuntimeModuleRegistry::Get().stages[RuntimeModuleRegistry::kRegistrationStage].Register(&RecordRegistrationStage);
        SetRuntimeModuleStages(kModuleTLS, &StartTls, &CleanupTls);
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);
}  // namespace modtest

namespace
{
using namespace modtest;

TEST(RuntimeModuleList, RegistersEveryModuleOnceWithItsRecordAndStages)
{
    RuntimeModuleRegistry& registry = RuntimeModuleRegistry::Get();
    const size_t before = g_RecordsBeforeTheList;
    InitializeRuntimeModules();
    // The TLS module, the job system's module, then the fourteen of the list
    // that register a record (the TLS module among them again).
    ASSERT_EQ(registry.requirementLists.size(), before + 16) << "TLS, the job system and fourteen modules register a record";
    for (int stage = 0; stage < 3; ++stage)
        EXPECT_EQ(registry.stages[stage].GetNumRegistered(), 16u) << stage;

    // Records in registration order: TLS, the job system, then core,
    // animation, audio, particle system, physics, text, canvas, GUI, image
    // conversion, TLS, web requests, video, screen capture, Game Center.
    const size_t counts[] = {0, 0, 18, 6, 9, 6, 14, 3, 1, 0, 0, 0, 0, 1, 0, 0};
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(registry.requirementLists[before + i].count, counts[i]) << i;
        EXPECT_EQ(registry.requirementLists[before + i].pairs == nullptr, counts[i] == 0) << i;
    }

    // The registration stage ran once, with the registry, after every module
    // had registered; it holds only what was registered there.
    EXPECT_EQ(g_RegistrationStageRuns, 1);
    EXPECT_EQ(g_RegistrationStageArgument, &registry);
    EXPECT_EQ(g_InitializeEntriesAtRegistration, 16u);
    EXPECT_EQ(registry.stages[RuntimeModuleRegistry::kRegistrationStage].GetNumRegistered(), 1u);

    // TLS started first, once although it is registered twice.
    EXPECT_EQ(g_TlsStarts, 1);
    EXPECT_FALSE(g_JobsLoadedBeforeTls);
    EXPECT_FALSE(g_AnimationLoadedBeforeTls);
    EXPECT_TRUE(IsJobsRuntimeModuleLoaded());
    for (int m = kModuleCore; m < kRuntimeModuleCount; ++m)
        EXPECT_TRUE(IsRuntimeModuleLoaded(static_cast<RuntimeModuleIndex>(m))) << GetRuntimeModuleName(static_cast<RuntimeModuleIndex>(m));

    // A second initialisation registers nothing more and runs no stage twice.
    InitializeRuntimeModules();
    EXPECT_EQ(registry.requirementLists.size(), before + 16);
    EXPECT_EQ(registry.stages[0].GetNumRegistered(), 16u);
    EXPECT_EQ(g_RegistrationStageRuns, 1);
    EXPECT_EQ(g_TlsStarts, 1);

    // Clean-up clears the loaded bytes, the job system's too, and cleans TLS
    // up once; the next start loads again.
    CleanupRuntimeModules();
    EXPECT_FALSE(IsRuntimeModuleLoaded(kModuleAudio));
    EXPECT_FALSE(IsRuntimeModuleLoaded(kModuleTLS));
    EXPECT_FALSE(IsJobsRuntimeModuleLoaded());
    EXPECT_EQ(g_TlsCleanups, 1);
    InitializeRuntimeModules();
    EXPECT_TRUE(IsRuntimeModuleLoaded(kModuleAudio));
    EXPECT_TRUE(IsJobsRuntimeModuleLoaded());
    EXPECT_EQ(g_TlsStarts, 2);
    EXPECT_EQ(registry.requirementLists.size(), before + 16);
    EXPECT_EQ(g_RegistrationStageRuns, 1);
}

TEST(RuntimeModuleList, RequirementTablesFollowTheModuleRecords)
{
    InitializeRuntimeModules();
    const RuntimeTypeRecord* transform = TypeOf<Transform>();
    struct Case
    {
        const RuntimeTypeRecord* type;
        std::vector<const RuntimeTypeRecord*> required;
    };
    const Case cases[] = {
        {TypeOf<AudioSource>(), {transform}},
        {TypeOf<AudioLowPassFilter>(), {TypeOf<AudioBehaviour>()}},
        {TypeOf<Canvas>(), {FindTypeByName("RectTransform")}},
        {TypeOf<TextMesh>(), {transform, TypeOf<MeshRenderer>()}},
        {TypeOf<VideoPlayer>(), {transform}},
        {TypeOf<Rigidbody>(), {transform}},
        {TypeOf<AudioBehaviour>(), {}},
        // The core module's record is the core list, entered once: each
        // pair counts once, and the Light pair is listed twice in it.
        {TypeOf<Camera>(), {transform}},
        {TypeOf<GUILayer>(), {TypeOf<Camera>()}},
        {TypeOf<Light>(), {transform, transform}},
        {TypeOf<MeshRenderer>(), {transform}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRequiredComponents(c.type), c.required) << c.type->className;

    // Classes this program does not register stay in the records as the
    // unregistered record; the tables skip them.
    const ComponentRequirementList& physics = GetRuntimeModuleRecord(kModulePhysics);
    size_t unregistered = 0;
    for (size_t i = 0; i < physics.count; ++i)
        unregistered += physics.pairs[i].dependent == GetUnregisteredTypeRecord();
    EXPECT_EQ(unregistered, 13u) << "only Rigidbody of the physics classes exists here";
}

TEST(RuntimeModuleList, AnimationRecordIsFilledByItsBindingUnit)
{
    SetAnimationModuleClass(0, TypeOf<Canvas>(), TypeOf<Transform>());
    SetAnimationModuleClass(kAnimationModuleClassCount, TypeOf<Canvas>(), TypeOf<Transform>());  // ignored
    const ComponentRequirementList& animation = GetRuntimeModuleRecord(kModuleAnimation);
    ASSERT_EQ(animation.count, kAnimationModuleClassCount);
    EXPECT_EQ(animation.pairs[0].dependent, TypeOf<Canvas>());
    EXPECT_EQ(animation.pairs[1].dependent, GetUnregisteredTypeRecord());
    SetAnimationModuleClass(0, nullptr, nullptr);
    EXPECT_EQ(GetRuntimeModuleRecord(kModuleAnimation).pairs[0].dependent, GetUnregisteredTypeRecord());
}
}  // namespace
