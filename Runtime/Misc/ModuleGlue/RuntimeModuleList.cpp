/*
 * Ties the program's modules to the runtime module registry. Registration builds each module's
 * requirement record, from a table of class names, from pairs supplied by binding code or as an
 * empty list, and hands it over with the module's stage functions. Those functions consult the
 * shared loaded bytes and the installed callbacks, so a module loaded early is not initialised a
 * second time. Names are resolved while registering, so the classes must already be in the type
 * registry; the callbacks are read only when a stage runs.
 */
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"

#include "Runtime/Jobs/JobsRuntimeModule.h"
#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
struct NamedPair
{
    const char* dependent;  // null: a class this program does not have
    const char* required;
};

// A row with a null dependent still takes its place: {nullptr, "AudioBehaviour"} fills one of the
// nine pairs, with the unregistered record as its dependent.
const NamedPair kAudioPairs[] = {
    {"AudioListener", "Transform"},       {"AudioSource", "Transform"},       {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"}, {nullptr, "AudioBehaviour"},   {nullptr, "AudioBehaviour"},
    {nullptr, "AudioBehaviour"},          {nullptr, "AudioBehaviour"},        {nullptr, "AudioBehaviour"},
};
const NamedPair kPhysicsPairs[] = {
    {"Rigidbody", "Transform"}, {"Collider", "Transform"}, {"MeshCollider", "Transform"}, {"BoxCollider", "Transform"},
    {"SphereCollider", "Transform"}, {nullptr, "Transform"}, {nullptr, "Transform"},
    {nullptr, "Rigidbody"}, {nullptr, "Rigidbody"}, {nullptr, "Rigidbody"}, {nullptr, "Rigidbody"},
    {nullptr, "Rigidbody"}, {nullptr, "Rigidbody"}, {nullptr, "Rigidbody"},
};
const NamedPair kTextRenderingPairs[] = {
    {nullptr, "Transform"}, {"TextMesh", "Transform"}, {"TextMesh", "MeshRenderer"},
};
const NamedPair kUIPairs[] = {{"Canvas", "RectTransform"}};
const NamedPair kVideoPairs[] = {{"VideoPlayer", "Transform"}};

template<size_t N>
struct NamedRecord
{
    ComponentRequirementPair pairs[N];
    ComponentRequirementList record;
};

const RuntimeTypeRecord* ResolveRequirementType(const char* name)
{
    // A null name, an absent type registry and a name the registry does not know all end at the
    // same unregistered record, so callers need no separate failure path.
    const RuntimeTypeRecord* t = name != nullptr && GetRuntimeTypeRegistry() != nullptr ? FindTypeByName(name, 0) : nullptr;
    return t != nullptr ? t : GetUnregisteredTypeRecord();
}

// N is deduced from both arguments, so a table and its record must have equal lengths or the call
// does not compile: kPhysicsPairs has 14 rows and needs NamedRecord<14>. Adding a row means
// changing the record's size too.
template<size_t N>
ComponentRequirementList& Fill(NamedRecord<N>& r, const NamedPair (&names)[N])
{
    for (size_t i = 0; i < N; ++i)
        r.pairs[i] = ComponentRequirementPair{ResolveRequirementType(names[i].dependent), ResolveRequirementType(names[i].required)};
    r.record.pairs = r.pairs;
    r.record.count = N;
    return r.record;
}

NamedRecord<9> s_Audio;
NamedRecord<14> s_Physics;
NamedRecord<3> s_TextRendering;
NamedRecord<1> s_UI;
NamedRecord<1> s_Video;
ComponentRequirementPair s_ParticlePairs[kParticleSystemModuleClassCount];
ComponentRequirementPair s_AnimationPairs[kAnimationModuleClassCount];
// Holds the records of modules that have no NamedRecord. Callers get references into this array,
// so asking for the same module again rewrites the record an earlier caller holds.
ComponentRequirementList s_Records[kRuntimeModuleCount];

// The caller's pairs array must have room for list.count entries, as the loop does not check. It
// must also outlive the record, which keeps only a pointer to it.
ComponentRequirementList& FromClassList(RuntimeModuleIndex module, const ModuleClassList& list, ComponentRequirementPair* pairs)
{
    for (size_t i = 0; i < list.count; ++i)
        pairs[i] = ComponentRequirementPair{list.entries[i].klass, list.entries[i].base};
    s_Records[module] = ComponentRequirementList{pairs, list.count};
    return s_Records[module];
}

bool s_Loaded[kRuntimeModuleCount];
RuntimeModuleStageFunction s_InitializeStage[kRuntimeModuleCount];
RuntimeModuleStageFunction s_CleanupStage[kRuntimeModuleCount];

// Indexed by RuntimeModuleIndex, so the order must follow the enum: kModuleTLS is 10 and picks
// "TLS".
const char* const kModuleNames[kRuntimeModuleCount] = {
    "", "Core", "Animation", "Audio", "ParticleSystem", "Physics", "TextRendering", "UI", "IMGUI",
    "ImageConversion", "TLS", "ZeruzWebRequest", "Video", "ScreenCapture", "GameCenter",
};

// Every module of this program has the same three stages: initialisation
// sets its loaded byte once, the second stage does nothing with its
// argument, the clean-up clears the byte.
template<RuntimeModuleIndex M>
void InitializeModule(void*)
{
    if (s_Loaded[M])
        return;
    // The byte is set before the callback runs, so a callback that asks for its own module to be
    // loaded early returns at once instead of recursing. IsRuntimeModuleLoaded therefore already
    // answers true during initialisation.
    s_Loaded[M] = true;
    if (s_InitializeStage[M] != nullptr)
        s_InitializeStage[M]();
}
void ModuleSecondStage(void*) {}
template<RuntimeModuleIndex M>
void CleanupModule(void*)
{
    // The callback is skipped for a module that was not loaded. Clearing the byte afterwards lets
    // the next engine start initialise the module again.
    if (s_Loaded[M] && s_CleanupStage[M] != nullptr)
        s_CleanupStage[M]();
    s_Loaded[M] = false;
}

template<RuntimeModuleIndex M>
void RegisterModule()
{
    RuntimeModuleRegistry::Get().AddModule(GetRuntimeModuleRecord(M), &InitializeModule<M>, &ModuleSecondStage, &CleanupModule<M>);
}

// The list's first entry: a registration function with nothing to register.
void RegisterNothing() {}
}  // namespace

void SetAnimationModuleClass(size_t index, const RuntimeTypeRecord* klass, const RuntimeTypeRecord* required)
{
    if (index >= kAnimationModuleClassCount)
        return;
    s_AnimationPairs[index] = ComponentRequirementPair{klass ? klass : GetUnregisteredTypeRecord(), required ? required : GetUnregisteredTypeRecord()};
}

ComponentRequirementList& GetRuntimeModuleRecord(RuntimeModuleIndex module)
{
    switch (module)
    {
        case kModuleCore:
            // The core's own list: the requirement tables recognise it and
            // enter it once.
            s_Records[module] = GetCoreRequirementList();
            return s_Records[module];
        case kModuleParticleSystem:
            return FromClassList(module, GetParticleSystemModuleClassList(), s_ParticlePairs);
        case kModuleAnimation:
            // The setter never stores a null, so a null dependent marks a pair that was never set;
            // both of its halves become the unregistered record.
            for (ComponentRequirementPair& p : s_AnimationPairs)
                if (p.dependent == nullptr)
                    p = ComponentRequirementPair{GetUnregisteredTypeRecord(), GetUnregisteredTypeRecord()};
            s_Records[module] = ComponentRequirementList{s_AnimationPairs, kAnimationModuleClassCount};
            return s_Records[module];
        case kModuleAudio:
            return Fill(s_Audio, kAudioPairs);
        case kModulePhysics:
            return Fill(s_Physics, kPhysicsPairs);
        case kModuleTextRendering:
            return Fill(s_TextRendering, kTextRenderingPairs);
        case kModuleUI:
            return Fill(s_UI, kUIPairs);
        case kModuleVideo:
            return Fill(s_Video, kVideoPairs);
        default:
            // Modules without component classes: an empty record.
            if (module < 0 || module >= kRuntimeModuleCount)
                module = kModuleNone;
            // An index outside the enum has been redirected to slot 0, so this write stays inside
            // the array; kRuntimeModuleCount, which is 15, is handled this way.
            s_Records[module] = ComponentRequirementList{nullptr, 0};
            return s_Records[module];
    }
}

const char* GetRuntimeModuleName(RuntimeModuleIndex module)
{
    return module >= 0 && module < kRuntimeModuleCount ? kModuleNames[module] : "";
}

void RegisterAllRuntimeModules()
{
    RegisterNothing();
    RegisterModule<kModuleCore>();
    RegisterModule<kModuleAnimation>();
    RegisterModule<kModuleAudio>();
    RegisterModule<kModuleParticleSystem>();
    RegisterModule<kModulePhysics>();
    RegisterModule<kModuleTextRendering>();
    RegisterModule<kModuleUI>();
    RegisterModule<kModuleIMGUI>();
    RegisterModule<kModuleImageConversion>();
    RegisterModule<kModuleTLS>();
    RegisterModule<kModuleWebRequest>();
    RegisterModule<kModuleVideo>();
    RegisterModule<kModuleScreenCapture>();
    RegisterModule<kModuleGameCenter>();
}

namespace
{
// The TLS module registers ahead of everything, so its initialisation is the
// first of the stage (the list names it again; its stages run once), then
// the engine core's job system, then the program's list.  The static
// initialisers run before the registration stage, so the modules they start
// find their stages registered.
void RegisterEngineModules()
{
    RegisterModule<kModuleTLS>();
    RegisterJobsRuntimeModule();
    RegisterAllRuntimeModules();
    ExecuteStaticInitializers();
}
}  // namespace

void InitializeRuntimeModules()
{
    // The list runs once per process; the modules' stages run at every
    // engine start and shutdown.
    RuntimeModuleRegistry& registry = RuntimeModuleRegistry::Get();
    registry.Initialize(&RegisterEngineModules);
    registry.RunStage(RuntimeModuleRegistry::kInitializeStage);
}

void CleanupRuntimeModules()
{
    RuntimeModuleRegistry::Get().RunStage(RuntimeModuleRegistry::kCleanupStage);
}

void SetRuntimeModuleStages(RuntimeModuleIndex module, RuntimeModuleStageFunction initialize, RuntimeModuleStageFunction cleanup)
{
    if (module <= kModuleNone || module >= kRuntimeModuleCount)
        return;
    // Takes effect at the next stage run, even if the module is already registered, because the
    // stage functions look the callbacks up when they run.
    s_InitializeStage[module] = initialize;
    s_CleanupStage[module] = cleanup;
}

void LoadRuntimeModuleEarly(RuntimeModuleIndex module)
{
    // Without an installed callback the module is left unloaded for the registry's stage to mark,
    // so SetRuntimeModuleStages has to come before this call for it to have any effect.
    if (module <= kModuleNone || module >= kRuntimeModuleCount || s_Loaded[module] || s_InitializeStage[module] == nullptr)
        return;
    s_Loaded[module] = true;
    s_InitializeStage[module]();
}

bool IsRuntimeModuleLoaded(RuntimeModuleIndex module)
{
    return module > kModuleNone && module < kRuntimeModuleCount && s_Loaded[module];
}
