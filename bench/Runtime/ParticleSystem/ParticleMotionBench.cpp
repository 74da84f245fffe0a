// The motion modules' four-lane chunk kernels against their one-lane twins
// over the same 100,000 particles (constant, two constants and optimised
// curve settings, and the orbital kernel with curves), and a prewarmed 5 s
// loop rebuilt in closed form against the same system stepped.  Prints the
// ratios measured in this run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/GlobalManagers.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
constexpr size_t kParticles = 100000;

// Each value reaches the benchmarks as range(0) and indexes kKernelNames, so both lists must keep
// the same order. kMotionKernelCount stays last because it sizes that table and bounds the loops
// in ApplyKernels and main.
enum MotionKernel
{
    kVelocityLinear,
    kVelocityOrbital,
    kVelocitySpeedModifier,
    kForce,
    kLimitMagnitude,
    kLimitAxes,
    kDrag,
    kInherit,
    kSize,
    kSizeBySpeed,
    kRotation,
    kRotationBySpeed,
    kMotionKernelCount
};
const char* const kKernelNames[kMotionKernelCount] = {"velocity linear", "velocity orbital", "velocity speed modifier", "force", "limit magnitude",
                                                      "limit per axis", "drag", "inherit velocity", "size", "size by speed", "rotation",
                                                      "rotation by speed"};

// A kind that is neither constant nor two constants takes the keyed-curve path, so an unexpected
// value is measured as a curve. Two constants run from a quarter of scale to scale: a scale of 2
// gives 0.5 and 2, and a scale of -1 gives -0.25 as the min scalar beside -1.
void SetBenchCurve(MinMaxCurve& c, int kind, float scale)
{
    if (kind == kParticleCurveTwoConstants)
    {
        c.Reset(kMinMaxCurveTwoConstants, scale);
        c.SetMinScalar(0.25f * scale);
        return;
    }
    if (kind == kParticleCurveConstant)
    {
        c.Reset(kMinMaxCurveConstant, scale);
        return;
    }
    c.Reset(kMinMaxCurveCurve, scale);
    Keyframe keys[3] = {Keyframe(0.0f, 0.2f), Keyframe(0.4f, 1.0f), Keyframe(1.0f, 0.5f)};
    c.EditMaxCurve().Assign(keys, 3);
    // BuildCurves has to follow the key edit because it works from the keys just assigned; its
    // result is handed on as the optimised flag.
    c.SetOptimized(c.BuildCurves());
}

// One set of particles, emitter state and modules serves all motion kernels. The constructor fills
// the particles, Configure chooses the settings outside the timed loop and Run makes one pass.
// Configure must precede Run for each new kernel or kind, since Run uses whatever curves were set
// last.
struct MotionBench
{
    ParticleSystemReadOnlyState ro{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ParticleSystemModules modules{kMemDefault};
    ParticleSystemParticles ps{kMemDefault};

    MotionBench()
    {
        ro.moveWithTransform = 1;
        // The quaternion holds sin and cos of 22.5 degrees in y and w, a 45 degree turn about y.
        // worldToLocal is derived from this matrix, so a change to the transform must stay ahead
        // of the inversion.
        state.localToWorld.SetTRS(Vector3f(1, 2, 3), Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f), Vector3f(1.0f, 2.0f, 1.0f));
        Matrix4x4f::Invert3DAffine(state.localToWorld, state.worldToLocal);
        state.emitterVelocity = Vector3f(1.0f, 0.0f, 2.0f);
        ps.Reserve(kParticles);
        ps.Resize(kParticles);
        // The fill loop below writes speedModifier, so the optional streams are enabled first,
        // once Resize has set the particle count.
        ps.EnableSize();
        ps.EnableAngularVelocity();
        ps.EnableSpeedModifier();
        // The fixed seed gives the same particles on each run with the same standard library, so
        // runs differ in timing and not in data.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-3.0f, 3.0f), age(0.0f, 100.0f);
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int a = 0; a < 3; ++a)
            {
                ps.position[a][i] = value(random);
                ps.velocity[a][i] = value(random);
                ps.animatedVelocity[a][i] = 0.0f;
            }
            ps.startSize[0][i] = 1.0f;
            ps.agePercent[i] = age(random);
            // The reciprocal is stored, so 0.5 means a start lifetime of 2 s.
            ps.invStartLifetime[i] = 0.5f;
            ps.randomSeed[i] = random();
            ps.speedModifier[i] = 1.0f;
        }
    }

    // Sets the curves of all the modules used here whichever kernel is asked for. The kernel
    // number matters just where several kernels share a module, which is the case for velocity and
    // clamp velocity.
    void Configure(int kernel, int kind)
    {
        // Clears the previous benchmark's settings, so orbital or speed-modifier curves do not
        // carry over into a later velocity run.
        modules.Reset();
        VelocityModule& v = modules.m_VelocityModule;
        SetBenchCurve(v.x, kind, 1.0f);
        SetBenchCurve(v.y, kind, 2.0f);
        SetBenchCurve(v.z, kind, -1.0f);
        // The orbital and speed-modifier kernels go through the same VelocityModule entry points
        // as the linear one, so x, y and z return to constant zero to keep the linear curves out
        // of their timing.
        if (kernel != kVelocityLinear)
            v.x.Reset(kMinMaxCurveConstant, 0.0f), v.y.Reset(kMinMaxCurveConstant, 0.0f), v.z.Reset(kMinMaxCurveConstant, 0.0f);
        if (kernel == kVelocityOrbital)
        {
            for (MinMaxCurve* c : {&v.orbitalX, &v.orbitalY, &v.orbitalZ, &v.orbitalOffsetX, &v.orbitalOffsetY, &v.orbitalOffsetZ, &v.radial})
                SetBenchCurve(*c, kind, 1.5f);
        }
        if (kernel == kVelocitySpeedModifier)
            SetBenchCurve(v.speedModifier, kind, 1.5f);
        ForceModule& f = modules.m_ForceModule;
        SetBenchCurve(f.x, kind, 1.0f);
        SetBenchCurve(f.y, kind, -2.0f);
        SetBenchCurve(f.z, kind, 0.5f);
        ClampVelocityModule& c = modules.m_ClampVelocityModule;
        // Three kernels share this module and differ by settings alone. Drag runs with dampen 0
        // and a drag scale of 0.1; the two limit kernels run with dampen 0.5 and a drag scale of
        // 0, and separateAxis tells them apart.
        c.dampen = kernel == kDrag ? 0.0f : 0.5f;
        c.separateAxis = kernel == kLimitAxes;
        for (MinMaxCurve* l : {&c.x, &c.y, &c.z, &c.magnitude})
            SetBenchCurve(*l, kind, 2.0f);
        SetBenchCurve(c.drag, kind, kernel == kDrag ? 0.1f : 0.0f);
        modules.m_InheritVelocityModule.m_Mode = InheritVelocityModule::kCurrent;
        SetBenchCurve(modules.m_InheritVelocityModule.m_Curve, kind, 0.5f);
        SetBenchCurve(modules.m_SizeModule.curve, kind, 1.0f);
        SetBenchCurve(modules.m_SizeBySpeedModule.curve, kind, 1.0f);
        // Velocity components start between -3 and 3, so a speed can reach 3 * sqrt(3), about 5.2.
        // An upper bound of 4 therefore puts particles both inside and beyond the range.
        modules.m_SizeBySpeedModule.range.y = 4.0f;
        SetBenchCurve(modules.m_RotationModule.curve, kind, 1.0f);
        SetBenchCurve(modules.m_RotationBySpeedModule.curve, kind, 1.0f);
        modules.m_RotationBySpeedModule.range.y = 4.0f;
    }

    // Makes one pass over all particles. Both sides of each conditional take the same arguments,
    // so the two timings differ by the kernel alone. The modules are called directly, without a
    // test of their enabled flags here.
    void Run(int kernel, bool four)
    {
        const ParticleModuleUpdateInput in{ro, state, 0.3f};
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        ParticleSystemModules& m = modules;
        switch (kernel)
        {
        case kVelocityLinear:
        case kVelocityOrbital:
        case kVelocitySpeedModifier:
            four ? m.m_VelocityModule.Update(in, ps, 0, kParticles, dt) : m.m_VelocityModule.Update1(in, ps, 0, kParticles, dt);
            break;
        case kForce:
            four ? m.m_ForceModule.Update(in, ps, 0, kParticles, dt) : m.m_ForceModule.Update1(in, ps, 0, kParticles, dt);
            break;
        case kLimitMagnitude:
        case kLimitAxes:
        case kDrag:
            four ? m.m_ClampVelocityModule.Update(in, ps, 0, kParticles, dt) : m.m_ClampVelocityModule.Update1(in, ps, 0, kParticles, dt);
            break;
        case kInherit:
            four ? m.m_InheritVelocityModule.Update(in, ps, 0, kParticles) : m.m_InheritVelocityModule.Update1(in, ps, 0, kParticles);
            break;
        case kSize:
            four ? m.m_SizeModule.Update(ps, 0, kParticles) : m.m_SizeModule.Update1(ps, 0, kParticles);
            break;
        case kSizeBySpeed:
            four ? m.m_SizeBySpeedModule.Update(ps, 0, kParticles, false) : m.m_SizeBySpeedModule.Update1(ps, 0, kParticles, false);
            break;
        case kRotation:
            four ? m.m_RotationModule.Update(ps, 0.3f, 0, kParticles) : m.m_RotationModule.Update1(ps, 0.3f, 0, kParticles);
            break;
        // kRotationBySpeed lands here, as would a value without a case, so a new kernel needs its
        // own case or it is timed as rotation by speed.
        default:
            four ? m.m_RotationBySpeedModule.Update(ps, 0.3f, 0, kParticles) : m.m_RotationBySpeedModule.Update1(ps, 0.3f, 0, kParticles);
            break;
        }
    }
};

// Built on the first call and shared by both template variants, so the particles are filled once.
// Configure resets the modules but not the particle arrays.
MotionBench& Bench()
{
    static MotionBench bench;
    return bench;
}

// range(0): the kernel; range(1): the curve kind.
template<bool Four>
void BM_MotionKernel(benchmark::State& state)
{
    MotionBench& b = Bench();
    const int kernel = int(state.range(0));
    b.Configure(kernel, int(state.range(1)));
    for (auto _ : state)
    {
        b.Run(kernel, Four);
        // Makes the compiler assume that memory is read and written here, so the kernel's stores
        // cannot be dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kParticles));
}

// Nothing in this bench moves this value, so the clock handed to the time manager stays at 0 and
// the systems are driven through Simulate.
double g_BenchNow = 0.0;
double BenchNow() { return g_BenchNow; }

// Runs its body once per process, because the queue, classes, manager slot and frame steps are
// global. The order matters: classes are registered before the object model is initialised, the
// clock is set before the TimeManager is created, and the manager is in its slot before PlayerLoop
// runs.
void StartEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    ExecuteStaticInitializers();
    CreateJobQueue("Job", "Worker", 1);
    RegisterAllClasses();
    InitializeObjectModel();
    SetTimeManagerClock(&BenchNow);
    TimeManager* time = new TimeManager();
    time->Reset();
    time->CheckConsistency();
    time->AwakeFromLoad();
    time->ResetTime(true);
    time->SetCaptureFramerate(60);
    SetGlobalManagerSlot(kTimeManagerManager, time);
    RegisterPlayerFrameSteps();
    InstallParticleSystemModuleHost();
    PlayerLoop();
}

// A prewarmed 5 s loop of 2,000 particles a second living 5 s, with velocity,
// force and rotation; stepped (the closed form ruled out by the noise module)
// or in closed form.
template<bool ClosedForm>
void BM_Prewarm(benchmark::State& state)
{
    StartEngineOnce();
    GameObject* go = CreateGameObjectWithHideFlags("Bench", true, 0, {"Transform"});
    ParticleSystem* system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
    system->Reset();
    ParticleSystemReadOnlyState& ro = system->GetReadOnlyState();
    // Set before AppendComponent, so play-on-awake is already off when the system joins its game
    // object.
    ro.playOnAwake = false;
    ro.autoRandomSeed = false;
    ro.looping = ro.prewarm = true;
    go->AppendComponent(system);
    ParticleSystemModules& m = system->GetModules();
    m.m_InitialModule.startLifetime.Reset(kMinMaxCurveConstant, 5.0f);
    // 2,000 particles a second living 5 s make about 10,000 alive, so a cap of 20,000 stays clear
    // of the count.
    m.m_InitialModule.maxNumParticles = 20000;
    m.m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 2000.0f);
    m.m_VelocityModule.enabled = true;
    m.m_VelocityModule.x.Reset(kMinMaxCurveConstant, 1.0f);
    m.m_ForceModule.enabled = true;
    m.m_ForceModule.y.Reset(kMinMaxCurveConstant, -2.0f);
    m.m_RotationModule.enabled = true;
    m.m_NoiseModule.enabled = !ClosedForm;
    size_t count = 0;
    for (auto _ : state)
    {
        // Simulating zero seconds leaves the prewarm itself as the work that is timed, with no
        // further step added to it.
        system->Simulate(0.0f, true, true);
        count = system->GetParticleCount();
    }
    // Reported so that the stepped and closed-form runs can be compared by population as well as
    // by time.
    state.counters["particles"] = double(count);
    DestroyObject(go);
}

// Prints as usual while keeping the median times for main. The key is function name, slash,
// arguments: BM_MotionKernel<true>/3/1, or BM_Prewarm<true>/ with its trailing slash because that
// benchmark takes no arguments.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
        {
            // Repetitions also yield a mean and a deviation under the same key, so without this
            // test they would overwrite the median.
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median")
                continue;
            // The adjusted time is per iteration in the benchmark's own unit: microseconds for the
            // kernels and milliseconds for the prewarm. The texts printed in main rely on those
            // units.
            times[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void ApplyKernels(benchmark::internal::Benchmark* b)
{
    // 12 kernels by 3 curve kinds make 36 argument pairs for each template variant.
    for (int kernel = 0; kernel < kMotionKernelCount; ++kernel)
        for (int kind : {kParticleCurveConstant, kParticleCurveTwoConstants, kParticleCurveOptimized})
            b->Args({kernel, kind});
    b->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
}
}  // namespace

BENCHMARK(BM_MotionKernel<true>)->Apply(ApplyKernels);
BENCHMARK(BM_MotionKernel<false>)->Apply(ApplyKernels);
BENCHMARK(BM_Prewarm<true>)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Prewarm<false>)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The numeric value of the curve kind is the index, so the order here must follow that enum.
    const char* const kindNames[] = {"two constants", "constant", "", "optimised curve"};
    for (int kernel = 0; kernel < kMotionKernelCount; ++kernel)
        for (int kind : {kParticleCurveConstant, kParticleCurveTwoConstants, kParticleCurveOptimized})
        {
            const std::string args = std::to_string(kernel) + "/" + std::to_string(kind);
            const auto four = reporter.times.find("BM_MotionKernel<true>/" + args), one = reporter.times.find("BM_MotionKernel<false>/" + args);
            // A benchmark filtered out on the command line leaves no entry, and its line is
            // skipped. These are times, so the twin is divided by the four-lane value: 300 us
            // against 100 us prints 3.00x.
            if (four != reporter.times.end() && one != reporter.times.end() && four->second > 0.0)
                std::printf("%-24s %-16s four lanes %9.1f us, twin %9.1f us: %.2fx\n", kKernelNames[kernel], kindNames[kind], four->second,
                            one->second, one->second / four->second);
        }
    const auto closed = reporter.times.find("BM_Prewarm<true>/"), stepped = reporter.times.find("BM_Prewarm<false>/");
    if (closed != reporter.times.end() && stepped != reporter.times.end() && closed->second > 0.0)
        std::printf("prewarm of a 5 s loop: closed form %.3f ms, stepped %.3f ms: %.1fx\n", closed->second, stepped->second,
                    stepped->second / closed->second);
    return 0;
}
