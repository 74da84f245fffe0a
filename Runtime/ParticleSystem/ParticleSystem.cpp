#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cfloat>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Jobs/JobBatcher.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/CurvePolynomials.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesVolume.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleMessages.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/ParticleSystem/ParticleSystemModuleHost.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ShapeMaterialColor.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/IParticleSystem.h"
#include "Runtime/Misc/ModuleGlue/ModuleClassLists.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Transform/Transform.h"

// --- shared store --------------------------------------------------------------------------

struct ParticleSystemShared
{
    explicit ParticleSystemShared(MemLabelId label) : particles(label), modules(label) {}
    std::atomic<int32_t> refs{1};
    ParticleSystemParticles particles;
    ParticleSystemModules modules;
};

void ReleaseParticleSystemShared(ParticleSystemShared* shared)
{
    if (shared != nullptr && shared->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete shared;
}

ParticleSystemParticles& GetSharedParticles(ParticleSystemShared* shared)
{
    return shared->particles;
}

// --- main settings -------------------------------------------------------------------------

void ParticleSystemReadOnlyState::Reset()
{
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    stopAction = 0;
    cullingMode = 0;
    ringBufferMode = 0;
    ringBufferLoopStart = 0.0f;
    ringBufferLoopEnd = 1.0f;
    moveWithTransform = 0;
    customSimulationSpace = 0;
    scalingMode = 1;
    randomSeed = 0;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    useUnscaledTime = false;
    autoRandomSeed = true;
    useRigidbodyForVelocity = true;
    startDelay.Reset(kMinMaxCurveConstant, 0.0f);
}

void ParticleSystemReadOnlyState::CheckConsistency()
{
    lengthInSec = ClampParticleSetting(lengthInSec, 0.05f, 100000.0f);
    simulationSpeed = ClampParticleSetting(simulationSpeed, 0.0f, 100.0f);
    ringBufferMode = ClampParticleSetting(ringBufferMode, int32_t(0), int32_t(2));
    moveWithTransform = ClampParticleSetting(moveWithTransform, int32_t(0), int32_t(2));
    scalingMode = ClampParticleSetting(scalingMode, int32_t(0), int32_t(2));
    cullingMode = ClampParticleSetting(cullingMode, int32_t(0), int32_t(3));
    // Only a looping system prewarms, and a prewarmed one has no delay: the
    // prewarm stands in for the time before it.
    if (!looping)
        prewarm = false;
    else if (prewarm)
        startDelay.Reset(kMinMaxCurveConstant, 0.0f);
}

namespace
{
// A setting's value at normalised time t with the random value r.
float ParticleSystemCurveValue(const MinMaxCurve& curve, float t, float r)
{
    return ParticleCurveValue(curve, t, r);
}

// The particles of one firing of a burst: nothing when its probability test
// fails (a draw only when the probability is between 0 and 1), else its
// count at the normalised time, whole particles only.
int32_t EvaluateEmissionBurstCount(XorShiftRandom& random, const ParticleSystemEmissionBurst& burst, float normalizedTime)
{
    const float p = burst.probability;
    if (!(p > 0.0f))
        return 0;
    if (p < 1.0f && p <= random.NextFloat())
        return 0;
    // Counts beyond ten million are cut before they become integers.
    auto whole = [](float v) { return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1.0e7f, 1.0e7f)) : 0; };
    const MinMaxCurve& c = burst.countCurve;
    switch (c.GetState())
    {
    case kMinMaxCurveTwoConstants:
    {
        const int32_t a = whole(c.GetMinScalar()), b = whole(c.GetScalar());
        return random.RandomRange(std::min(a, b), std::max(a, b) + 1);
    }
    case kMinMaxCurveConstant:
        return whole(c.GetScalar());
    default:
    {
        const float u = random.NextFloat();
        return whole(ParticleSystemCurveValue(c, normalizedTime, u));
    }
    }
}

// The firings of the used bursts over [from, to) of the cycle: a burst fires
// at its time, and with repeats allowed when one of its later firings lies in
// (from, to]; each burst at most once per call.
int64_t CountEmissionBursts(XorShiftRandom& random, const EmissionModule& emission, bool allowRepeats, float duration, float from, float to)
{
    const float tn = to / duration;
    int64_t sum = 0;
    for (const ParticleSystemEmissionBurst& burst : emission.bursts)
    {
        const float T = burst.time;
        const int32_t c = burst.cycleCount;
        bool fires = from <= T && T < to;
        if (!fires && allowRepeats && c != 1 && T < from)
        {
            // A slot past the stored list holds no interval; it never fires.
            const float r = std::max(burst.repeatInterval, 0.0001f);
            const float k0 = (from - T) / r;
            if (c == 0 || k0 < static_cast<float>(c - 1))
                fires = std::floor((to - T) / r) > std::floor(k0);
        }
        if (fires)
            sum += EvaluateEmissionBurstCount(random, burst, tn);
    }
    return sum;
}

// The smallest value a setting can take (for the reach of closed-form
// bounds).
float ParticleSystemCurveMinimum(const MinMaxCurve& curve)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveTwoConstants:
        return std::min(curve.GetMinScalar(), curve.GetScalar());
    case kMinMaxCurveCurve:
    case kMinMaxCurveTwoCurves:
    {
        float least = INFINITY;
        const AnimationCurve* minCurve = curve.GetState() == kMinMaxCurveTwoCurves ? curve.GetMinCurve() : nullptr;
        for (const AnimationCurve* c : {minCurve, curve.GetMaxCurve()})
            if (c != nullptr)
                for (int i = 0; i <= 16; ++i)
                    least = std::min(least, EvaluateCurveWithoutCache(*c, float(i) / 16.0f) * curve.GetScalar());
        return std::isfinite(least) ? least : 0.0f;
    }
    default:
        return curve.GetScalar();
    }
}

// The largest value a setting can take (for estimates).
float ParticleSystemCurveMaximum(const MinMaxCurve& curve)
{
    switch (curve.GetState())
    {
    case kMinMaxCurveTwoConstants:
        return std::max(curve.GetMinScalar(), curve.GetScalar());
    case kMinMaxCurveCurve:
    case kMinMaxCurveTwoCurves:
    {
        float best = 0.0f;
        const AnimationCurve* minCurve = curve.GetState() == kMinMaxCurveTwoCurves ? curve.GetMinCurve() : nullptr;
        for (const AnimationCurve* c : {minCurve, curve.GetMaxCurve()})
            if (c != nullptr)
                for (int i = 0; i <= 16; ++i)
                    best = std::max(best, EvaluateCurveWithoutCache(*c, float(i) / 16.0f) * curve.GetScalar());
        return best;
    }
    default:
        return std::max(0.0f, curve.GetScalar());
    }
}

// The random streams of the start values.
constexpr uint32_t kStartSpeedStream = 0x96AA4DE3u;
constexpr uint32_t kGravityStream = 0xE2B7C3C3u;
constexpr uint32_t kRotationDirectionStream = 0xFF2BB1A4u;
// A parent particle's one draw against every sub-emitter's probability, and
// its own start delay of each birth sub-emitter.
constexpr uint32_t kSubEmitterProbabilityStream = 1520730008u;
constexpr uint32_t kSubEmitterDelayStream = 884974490u;

// The start colours of a group of four at one time, by the gradient's
// instance.
void EvaluateStartColours4(const MinMaxGradient& gradient, MinMaxGradientInstance instance, const float times[4], const float randoms[4], ColorRGBA32 out[4])
{
    if (instance.maxFixed)
    {
        if (instance.minFixed)
            EvaluateMinMaxGradient4<true, true>(gradient, times, randoms, out);
        else
            EvaluateMinMaxGradient4<true, false>(gradient, times, randoms, out);
    }
    else if (instance.minFixed)
        EvaluateMinMaxGradient4<false, true>(gradient, times, randoms, out);
    else
        EvaluateMinMaxGradient4<false, false>(gradient, times, randoms, out);
}

// A start colour times a parent's colour factor, each channel rounded to
// nearest: a factor of 255 keeps the channel.
uint8_t TintChannel(uint8_t c, uint8_t m)
{
    const uint32_t p = uint32_t(c) * uint32_t(m) + 128u;
    return static_cast<uint8_t>((p + (p >> 8)) >> 8);
}

ColorRGBA32 TintStartColour(ColorRGBA32 c, ColorRGBA32 m)
{
    return ColorRGBA32(TintChannel(c.r, m.r), TintChannel(c.g, m.g), TintChannel(c.b, m.b), TintChannel(c.a, m.a));
}

// The start values of the optional streams of new particle i: whatever the
// particle that last held its place carried is gone.
void StartOptionalStreams(ParticleSystemParticles& ps, size_t i, const Vector3f& emitterVelocity, const Vector3f& axis, uint32_t ribbonGroup)
{
    // z is stream 2; x and y exist only with three-axis rotation.
    if (ps.usesAngularVelocity)
        for (int a = ps.uses3DRotation ? 0 : 2; a < 3; ++a)
            ps.angularVelocity[a][i] = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        if (ps.usesEmitterVelocity)
            ps.emitterVelocity[a][i] = (&emitterVelocity.x)[a];
        if (ps.usesNoiseSum)
            ps.noiseSum[a][i] = 0.0f;
        if (ps.usesNoiseSample)
            ps.noiseSample[a][i] = 0.0f;
        if (ps.usesAxisOfRotation)
            ps.axisOfRotation[a][i] = (&axis.x)[a];
    }
    if (ps.usesSpeedModifier)
        ps.speedModifier[i] = 1.0f;
    if (ps.usesRibbonGroup)
        ps.ribbonGroup[i] = ribbonGroup;
    for (int c = 0; c < 2; ++c)
    {
        // A newborn has carried nothing to its birth sub-emitters.
        if (ps.emitAccumulator[c].size() > i)
            ps.emitAccumulator[c][i] = 0.0f;
        if (ps.usesCustomData[c])
            for (int a = 0; a < 4; ++a)
                ps.customData[c][a][i] = 0.0f;
    }
}

size_t RoundUpParticles(size_t n, size_t multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

std::atomic<bool> s_GravityMessageLogged{false};
}

Vector3f GetParticleGravity()
{
    if (IPhysics* physics = GetPhysicsModuleInterface())
        return physics->GetGravity();
    // The physics module is not part of this program: the stripped value.
    if (!s_GravityMessageLogged.exchange(true))
        DebugStringToFile("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                          "for gravity. Disable stripping in Player Settings to fix this.",
                          0, __FILE__, __LINE__, 0x200);
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// --- the update ----------------------------------------------------------------------------

namespace
{
std::atomic<bool> s_ParticleUpdateOneLane{false};
// The four-lane minimum's rule: the second operand when either is NaN.
inline float cap1(float a, float b)
{
    return a < b ? a : b;
}
}

void SetParticleUpdateUsesOneLane(bool oneLane)
{
    s_ParticleUpdateOneLane = oneLane;
}

void IntegrateParticles4(ParticleSystemParticles& ps, size_t first, size_t end, float s, const Vector3f& gravityStep, float ageCap)
{
    const Float4 step = Splat(static_cast<Float4*>(nullptr), s);
    const Float4 ageScale = Splat(static_cast<Float4*>(nullptr), s * 100.0f);
    const Float4 cap = Splat(static_cast<Float4*>(nullptr), ageCap);
    const Float4 zero = Splat(static_cast<Float4*>(nullptr), 0.0f);
    const Float4 g[3] = {Splat(static_cast<Float4*>(nullptr), gravityStep.x), Splat(static_cast<Float4*>(nullptr), gravityStep.y),
                         Splat(static_cast<Float4*>(nullptr), gravityStep.z)};
    // The streams are distinct arrays: held in registers for the whole
    // loop instead of being re-read from the store after every write.
    float* __restrict position[3] = {ps.position[0].data(), ps.position[1].data(), ps.position[2].data()};
    float* __restrict velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    float* __restrict animated[3] = {ps.animatedVelocity[0].data(), ps.animatedVelocity[1].data(), ps.animatedVelocity[2].data()};
    float* __restrict ages = ps.agePercent.data();
    const float* __restrict invLifetimes = ps.invStartLifetime.data();
    for (size_t i = first; i < end; i += 4)
    {
        for (int a = 0; a < 3; ++a)
        {
            const Float4 v = LoadFloat4(velocity[a] + i) + g[a];
            Store(velocity[a] + i, v);
            Store(animated[a] + i, zero);
            Store(position[a] + i, LoadFloat4(position[a] + i) + v * step);
        }
        // Min keeps a NaN age NaN (the second operand wins).
        const Float4 age = LoadFloat4(ages + i) + ageScale * LoadFloat4(invLifetimes + i);
        Store(ages + i, Min(cap, age));
    }
}

void IntegrateParticles1(ParticleSystemParticles& ps, size_t first, size_t end, float s, const Vector3f& gravityStep, float ageCap)
{
    const float ageScale = s * 100.0f;
    const float g[3] = {gravityStep.x, gravityStep.y, gravityStep.z};
    for (size_t i = first; i < end; ++i)
    {
        for (int a = 0; a < 3; ++a)
        {
            const float v = ps.velocity[a][i] + g[a];
            ps.velocity[a][i] = v;
            ps.animatedVelocity[a][i] = 0.0f;
            ps.position[a][i] = ps.position[a][i] + v * s;
        }
        const float age = ps.agePercent[i] + ageScale * ps.invStartLifetime[i];
        ps.agePercent[i] = cap1(ageCap, age);
    }
}

namespace
{
template<class L>
void IntegrateChunkLanes(ParticleSystemParticles& ps, size_t first, size_t end, float s, float ageCap)
{
    typedef typename L::F F;
    const F step = L::Set(s), ageScale = L::Set(s * 100.0f), cap = L::Set(ageCap);
    const bool modified = ps.usesSpeedModifier;
    const bool turning = ps.usesAngularVelocity;
    const int firstAxis = ps.uses3DRotation ? 0 : 2;
    float* __restrict ages = ps.agePercent.data();
    const float* __restrict invLifetimes = ps.invStartLifetime.data();
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F m = modified ? L::Load(ps.speedModifier.data() + i) : L::Set(1.0f);
        for (int a = 0; a < 3; ++a)
        {
            F v = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
            if (modified)
                v = v * m;
            float* p = ps.position[a].data() + i;
            Store(p, L::Load(p) + v * step);
        }
        Store(ages + i, Min(cap, L::Load(ages + i) + ageScale * L::Load(invLifetimes + i)));
        if (turning)
            for (int a = firstAxis; a < 3; ++a)
            {
                float* r = ps.rotation[a].data() + i;
                Store(r, L::Load(r) + L::Load(ps.angularVelocity[a].data() + i) * step);
            }
    }
}
}

void IntegrateChunk4(ParticleSystemParticles& ps, size_t first, size_t end, float s, float ageCap)
{
    IntegrateChunkLanes<Lanes4>(ps, first, end, s, ageCap);
}

void IntegrateChunk1(ParticleSystemParticles& ps, size_t first, size_t end, float s, float ageCap)
{
    IntegrateChunkLanes<Lanes1>(ps, first, end, s, ageCap);
}

// The update of one system on one thread: everything reads and writes only
// this system's state, settings and store.
struct ParticleSystemUpdater
{
    ParticleSystem& system;
    ParticleSystemPlayback& state;
    const ParticleSystemReadOnlyState& ro;
    ParticleSystemParticles& ps;
    InitialModule& initial;
    EmissionModule& emission;
    ParticleSystemModules& modules;
    // What the chunk modules read of the system (matrices, emitter scale
    // and velocity), and the update context they fill.
    ParticleSystemState moduleState{kMemTempJobAlloc};
    ParticleSystemUpdateContext context;
    const bool oneLane;

    // emissionOnly: for an emission between updates, which leaves the
    // pending forces and the planes to the next update.
    explicit ParticleSystemUpdater(ParticleSystem& s, bool emissionOnly = false)
        : system(s), state(s.m_Playback), ro(*s.m_ReadOnlyState), ps(*s.m_Particles), initial(s.m_Modules->m_InitialModule),
          emission(s.m_Modules->m_EmissionModule), modules(*s.m_Modules), context(&s, s.m_ReadOnlyState, &moduleState, 0.0f),
          oneLane(s_ParticleUpdateOneLane.load(std::memory_order_relaxed))
    {
        PrepareModuleState();
        if (emissionOnly)
            return;
        modules.m_ExternalForcesModule.TakePending(context.externalForces);
        if (modules.m_CollisionModule.enabled)
            modules.m_CollisionModule.TransformPlanes(ro, moduleState.worldToLocal);
    }

    // --- sub-emitters: what a parent particle hands the systems of its
    // links when it lives through a step, collides or dies.

    // The parent particle in world space: position and velocity plus
    // animated velocity.
    static void ParentInWorld(const ParticleSystem& parent, const ParticleSystemParticles& ps, size_t i, Vector3f& position, Vector3f& velocity)
    {
        position = Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
        velocity = Vector3f(ps.velocity[0][i] + ps.animatedVelocity[0][i], ps.velocity[1][i] + ps.animatedVelocity[1][i],
                            ps.velocity[2][i] + ps.animatedVelocity[2][i]);
        if (parent.m_ReadOnlyState->moveWithTransform != 1)
        {
            position = parent.m_Playback.localToWorld.MultiplyPoint3(position);
            velocity = parent.m_Playback.localToWorld.MultiplyVector3(velocity);
        }
    }

    static ParticleInheritedStart Inherited(const ParticleSystem& parent, const ParticleSystemParticles& ps, size_t i, int32_t properties, float u1)
    {
        ParticleInheritedStart in;
        in.ribbonGroup = ps.randomSeed[i];
        if (properties == 0)
            return in;
        ParticleScriptRecord record;
        ps.CopyToScriptRecords(&record, 1, i);
        if ((properties & kSubEmitterInheritColor) != 0)
        {
            // The parent's colour as it is drawn now: its start colour
            // through its colour modules.
            ColorRGBA32 colour = ps.color[i];
            if (parent.m_Modules->m_ColorModule.enabled)
                parent.m_Modules->m_ColorModule.UpdateParticle(record, colour);
            if (parent.m_Modules->m_ColorBySpeedModule.enabled)
                parent.m_Modules->m_ColorBySpeedModule.ApplyToParticle(record.velocity, record.animatedVelocity, ps.randomSeed[i], colour);
            in.colour = colour;
        }
        if ((properties & kSubEmitterInheritSize) != 0)
        {
            float sizes[3] = {record.startSize.x, ps.uses3DSize ? record.startSize.y : record.startSize.x,
                              ps.uses3DSize ? record.startSize.z : record.startSize.x};
            const SizeModule& size = parent.m_Modules->m_SizeModule;
            const SizeBySpeedModule& bySpeed = parent.m_Modules->m_SizeBySpeedModule;
            if (size.enabled)
                size.UpdateParticle(record, ps.uses3DSize, sizes);
            if (bySpeed.enabled)
                bySpeed.UpdateParticle(record, ps.uses3DSize, sizes);
            if (!ps.uses3DSize)
                sizes[1] = sizes[2] = sizes[0];
            in.size = Vector3f(sizes[0], sizes[1], sizes[2]);
        }
        if ((properties & kSubEmitterInheritRotation) != 0)
        {
            in.rotation = record.rotation;
            if (ps.usesAxisOfRotation)
                in.axis = record.axisOfRotation;
        }
        if ((properties & kSubEmitterInheritLifetime) != 0)
            in.lifetimeFactor = record.remainingLifetime;
        if ((properties & kSubEmitterInheritDuration) != 0)
            in.timeOverride = u1;
        return in;
    }

    // How many particles a sub-system's rate and bursts give over its
    // times [t0, t1) of a duration D, with the carried remainder; rate is
    // the part of the answer from the rates.  The draws come as the
    // system's own emission takes them: the distance rate's (only when it
    // has a rate), the time rate's, then the bursts'.
    static size_t SubEmitterBirthCount(const ParticleSystem& sub, float speed, float t0, float t1, float D, float& remainder, XorShiftRandom& random,
                                       size_t& rate, float& spacing)
    {
        const EmissionModule& e = sub.m_Modules->m_EmissionModule;
        const float length = std::max(sub.m_ReadOnlyState->lengthInSec, 0.0001f);
        const float tn = std::clamp(t1 / length, 0.0f, 1.0f);
        float perSecond = 0.0f;
        if (e.rateOverDistance.GetScalar() != 0.0f)
            perSecond += std::max(0.0f, ParticleSystemCurveValue(e.rateOverDistance, tn, random.NextFloat())) * speed;
        perSecond += std::max(0.0f, ParticleSystemCurveValue(e.rateOverTime, tn, random.NextFloat()));
        // Each burst fires at most once in the interval, by the rules of the
        // system's own bursts (probability, both ends of two constants).
        const int64_t bursts = CountEmissionBursts(random, e, true, D, std::max(t0, 0.0f), std::max(t1, 0.0f));
        const float produced = remainder + perSecond * std::max(t1 - t0, 0.0f);
        const float fresh = perSecond * std::max(t1 - t0, 0.0f);
        spacing = fresh >= 0.0001f ? 1.0f / fresh : 1.0f;
        rate = 0;
        // The remainder carried over many short steps falls short of a
        // whole particle by rounding: a hair below one counts as one.
        if (std::isfinite(produced) && produced >= 0.9999f)
        {
            const float whole = std::floor(std::min(produced, 1.0e7f) + 0.0001f);
            rate = static_cast<size_t>(whole);
            remainder = std::max(produced - whole, 0.0f);
        }
        else if (std::isfinite(produced))
            remainder = produced;
        return static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(rate) + bursts, 0));
    }

    // The systems whose particles are emitting into a sub-emitter on this
    // thread, outermost first: newborns fire their own birth sub-emitters
    // at once, and a chain that leads back to one of these would write into
    // a store that is being walked.
    struct SubEmissionStack
    {
        static constexpr size_t kDepth = 16;
        const ParticleSystem* systems[kDepth];
        size_t depth = 0;
        bool Holds(const ParticleSystem* s) const { return std::find(systems, systems + depth, s) != systems + depth; }
    };
    static SubEmissionStack& ThreadSubEmission()
    {
        static thread_local SubEmissionStack stack;
        return stack;
    }

    // One parent particle i and one link: the probability test (one draw
    // per parent particle), the count (birth: the rates and bursts over
    // [t0, t1); other events: the first burst at u1) and the emission.
    static void TriggerSubEmitter(const ParticleSystem& parent, const ParticleSystemParticles& ps, const ParticleSubEmitterLink& link, size_t i,
                                  float t0, float t1, float u1, float D, float* remainder)
    {
        if (!(link.probability != 0.0f) || link.system == nullptr)
            return;
        SubEmissionStack& stack = ThreadSubEmission();
        if (link.system == &parent || stack.Holds(link.system) || stack.depth == SubEmissionStack::kDepth)
            return;
        if (ParticleRandom01(ps.randomSeed[i], kSubEmitterProbabilityStream) > link.probability)
            return;
        Vector3f position, velocity;
        ParentInWorld(parent, ps, i, position, velocity);
        XorShiftRandom random(ps.randomSeed[i] + parent.m_Playback.emissionRandom.x);
        const ParticleSystem& sub = *link.system;
        size_t count = 0, rate = 0;
        ParticleParentStep step;
        if (link.type == kSubEmitterBirth)
        {
            float carried = remainder != nullptr ? *remainder : 0.0f;
            count = SubEmitterBirthCount(sub, Magnitude(velocity), t0, t1, D, carried, random, rate, step.spacing);
            if (remainder != nullptr)
                *remainder = carried;
            step.length = std::max(t1 - t0, 0.0f);
            step.accumulator = carried;
        }
        else if (!sub.m_Modules->m_EmissionModule.bursts.empty())
            count = static_cast<size_t>(std::max(EvaluateEmissionBurstCount(random, sub.m_Modules->m_EmissionModule.bursts[0], u1), 0));
        if (count == 0)
            return;
        step.elapsed = parent.m_Playback.subEmissionElapsed;
        stack.systems[stack.depth++] = &parent;
        link.system->EmitFromParent(position, velocity, Inherited(parent, ps, i, link.properties, u1), count, rate, step);
        --stack.depth;
    }

    // Collision, death and trigger events of particle i: the age fraction a
    // gives the times of the event (death: the end of life).
    static void FireEventSubEmitters(const ParticleSystem& parent, const ParticleSystemParticles& ps, size_t i, int32_t type)
    {
        if (parent.m_SubEmitterLinks.empty())
            return;
        const float a = std::clamp(ps.agePercent[i] * 0.01f, 0.0f, 1.0f);
        const float u = type == kSubEmitterDeath ? 1.0f : a;
        const float t1 = type == kSubEmitterDeath ? 0.0f : a / ps.invStartLifetime[i];
        for (const ParticleSubEmitterLink& link : parent.m_SubEmitterLinks)
            if (link.type == type)
                TriggerSubEmitter(parent, ps, link, i, 0.0f, t1, u, 0.0f, nullptr);
    }

    static void OnParticleDeath(ParticleSystemUpdateContext* context, ParticleSystemParticles& ps, size_t index)
    {
        if (context != nullptr && context->system != nullptr)
            FireEventSubEmitters(*context->system, ps, index, kSubEmitterDeath);
    }

    static void OnParticleHit(void* user, ParticleSystemParticles& ps, size_t index)
    {
        FireEventSubEmitters(*static_cast<const ParticleSystem*>(user), ps, index, kSubEmitterCollision);
    }

    static void OnParticleTriggered(void* user, ParticleSystemParticles& ps, size_t index)
    {
        FireEventSubEmitters(*static_cast<const ParticleSystem*>(user), ps, index, kSubEmitterTrigger);
    }

    // The birth pass over the live parents of [first, end) after a step of
    // dt: each birth link emits for the part of the step its parent lived
    // within the sub-system's start delay and duration.
    void UpdateBirthSubEmitters(size_t first, size_t end, float dt) { UpdateBirthSubEmitters(first, end, nullptr, dt); }

    // With steps, particle i's own step is steps[i - first] (a newborn's
    // first partial step); without, every particle stepped by dt.
    void UpdateBirthSubEmitters(size_t first, size_t end, const float* steps, float dt)
    {
        int birth = 0;
        for (const ParticleSubEmitterLink& link : system.m_SubEmitterLinks)
        {
            if (link.type != kSubEmitterBirth)
                continue;
            const ParticleSystem& sub = *link.system;
            const ParticleSystemReadOnlyState& subRo = *sub.m_ReadOnlyState;
            const float D = subRo.looping ? FLT_MAX : subRo.lengthInSec;
            const bool stored = birth < 2 && ps.emitAccumulatorCount > birth;
            for (size_t i = first; i < end; ++i)
            {
                if (steps != nullptr)
                    dt = steps[i - first];
                if (!(dt > 0.0f))
                    continue;
                const float k = ps.invStartLifetime[i];
                const float d = ParticleSystemCurveValue(subRo.startDelay, 0.0f, ParticleRandom01(ps.randomSeed[i], kSubEmitterDelayStream));
                const float u1 = ps.agePercent[i] * 0.01f - k * d;
                const float t1 = u1 / k;
                const float u0 = (ps.agePercent[i] - dt * 100.0f * k) * 0.01f - k * d;
                const float t0 = std::max(u0 / k, 0.0f);
                if (!(u1 >= 0.0f && u1 < 1.0f && t1 < D))
                    continue;
                float remainder = 0.0f;
                if (stored)
                    remainder = ps.emitAccumulator[birth][i];
                else
                {
                    // Without a stored remainder: the fraction the whole
                    // elapsed time would leave.
                    const EmissionModule& e = sub.m_Modules->m_EmissionModule;
                    const Vector3f v(ps.velocity[0][i] + ps.animatedVelocity[0][i], ps.velocity[1][i] + ps.animatedVelocity[1][i],
                                     ps.velocity[2][i] + ps.animatedVelocity[2][i]);
                    const float whole = t1 * (e.rateOverTime.GetScalar() + Magnitude(v) * e.rateOverDistance.GetScalar());
                    remainder = std::isfinite(whole) ? whole - std::floor(whole) : 0.0f;
                }
                TriggerSubEmitter(system, ps, link, i, std::min(t0, t1), t1, u1, D, &remainder);
                if (stored)
                    ps.emitAccumulator[birth][i] = remainder;
            }
            ++birth;
        }
    }

    void PrepareModuleState()
    {
        moduleState.localToWorld = state.localToWorld;
        moduleState.worldToLocal = state.worldToLocal;
        moduleState.scales[0] = state.appliedScale;
        moduleState.scales[1] = state.emitterScale;
        moduleState.emitterVelocity = state.emitterVelocity;
        moduleState.t = state.t;
    }

    ParticleModuleUpdateInput ModuleInput() const { return ParticleModuleUpdateInput{ro, moduleState, initial.randomizeRotationDirection}; }

    // Whether a module of the per-chunk pass other than the initial one
    // runs; without one the fused step does everything.
    bool AnyChunkModule() const
    {
        const ParticleSystemModules& m = modules;
        return m.m_RotationModule.enabled || m.m_VelocityModule.enabled || m.m_InheritVelocityModule.enabled || m.m_ForceModule.enabled ||
               m.m_ExternalForcesModule.enabled || m.m_ClampVelocityModule.enabled || m.m_RotationBySpeedModule.enabled || m.m_NoiseModule.enabled ||
               m.m_CustomDataModule.enabled;
    }
    bool AnySizeModule() const { return modules.m_SizeModule.enabled || modules.m_SizeBySpeedModule.enabled || modules.m_NoiseModule.NeedsNoiseSamples(); }
    // Sizes are needed within the steps when the drag scales by them.
    bool SizesNeededDuringSimulation() const
    {
        const ClampVelocityModule& clamp = modules.m_ClampVelocityModule;
        return AnySizeModule() && clamp.enabled && clamp.drag.GetScalar() != 0.0f && clamp.multiplyDragByParticleSize;
    }

    // The optional streams the enabled modules need, switched on before the
    // update touches the store.
    void EnsureModuleStreams()
    {
        const ParticleSystemModules& m = modules;
        const bool rotation = m.m_RotationModule.enabled || m.m_RotationBySpeedModule.enabled;
        const bool rotation3D = (m.m_RotationModule.enabled && m.m_RotationModule.separateAxes) ||
                                (m.m_RotationBySpeedModule.enabled && m.m_RotationBySpeedModule.separateAxes);
        const bool size3D = (m.m_SizeModule.enabled && m.m_SizeModule.separateAxes) || (m.m_SizeBySpeedModule.enabled && m.m_SizeBySpeedModule.separateAxes);
        const MinMaxCurve& modifier = m.m_VelocityModule.speedModifier;
        if (rotation3D && !ps.uses3DRotation)
            ps.Enable3DRotation();
        if (rotation && !ps.usesAngularVelocity)
            ps.EnableAngularVelocity();
        if (size3D && !ps.uses3DSize)
            ps.Enable3DSize();
        if (AnySizeModule() && !ps.usesSize)
            ps.EnableSize();
        if (m.m_NoiseModule.NeedsNoiseSamples() && !ps.usesNoiseSample)
            ps.EnableNoiseSample();
        for (int c = 0; c < CustomDataModule::kStreams; ++c)
            if (m.m_CustomDataModule.WritesStream(c) && !ps.usesCustomData[c])
                ps.EnableCustomData(c);
        if (m.m_InheritVelocityModule.StoresEmitterVelocity() && !ps.usesEmitterVelocity)
            ps.EnableEmitterVelocity();
        if (m.m_VelocityModule.enabled && (modifier.GetState() != kMinMaxCurveConstant || modifier.GetScalar() != 1.0f) && !ps.usesSpeedModifier)
            ps.EnableSpeedModifier();
        if (m.m_TrailModule.enabled && m.m_TrailModule.mode == 0 && !ps.usesTrailHistory)
            ps.EnableTrailHistory();
        // Sub-emitted particles keep their parent's seed to split ribbons by.
        if (m.m_TrailModule.enabled && m.m_TrailModule.splitSubEmitterRibbons && !ps.usesRibbonGroup)
            ps.EnableRibbonGroup();
        // The carried birth remainders of the first two birth sub-emitters.
        int births = 0;
        for (const ParticleSubEmitterLink& link : system.m_SubEmitterLinks)
            births += link.type == kSubEmitterBirth ? 1 : 0;
        if (std::min(births, 2) > ps.emitAccumulatorCount)
            ps.SetEmitAccumulatorCount(std::min(births, 2));
    }

    // The per-chunk pass over [first, end) (whole groups of four): the
    // initial module's step first (gravity by each particle's own step,
    // animated and angular velocity cleared), then the enabled modules in
    // chunk order writing on top of it.  steps: one per particle from
    // first; dt4: the group's four delta times.  firstPass: the regular
    // step rather than the first step of newly emitted particles.
    void UpdateModulesChunk(size_t first, size_t end, const float* steps, const float dt4[4], bool firstPass = true)
    {
        if (first >= end)
            return;
        InitialModuleUpdate(first, end, steps);
        const ParticleModuleUpdateInput in = ModuleInput();
        ParticleSystemModules& m = modules;
        const float direction = initial.randomizeRotationDirection;
        for (int k = 1; k <= kParticleModuleCount && kParticleModuleChunkOrder[k] >= 0; ++k)
        {
            switch (kParticleModuleChunkOrder[k])
            {
            case kParticleModuleRotationModule:
                if (m.m_RotationModule.enabled)
                    oneLane ? m.m_RotationModule.Update1(ps, direction, first, end) : m.m_RotationModule.Update(ps, direction, first, end);
                break;
            case kParticleModuleVelocityModule:
                if (m.m_VelocityModule.enabled)
                    oneLane ? m.m_VelocityModule.Update1(in, ps, first, end, dt4) : m.m_VelocityModule.Update(in, ps, first, end, dt4);
                break;
            case kParticleModuleInheritVelocityModule:
                if (m.m_InheritVelocityModule.enabled)
                    oneLane ? m.m_InheritVelocityModule.Update1(in, ps, first, end) : m.m_InheritVelocityModule.Update(in, ps, first, end);
                break;
            case kParticleModuleForceModule:
                if (m.m_ForceModule.enabled)
                    oneLane ? m.m_ForceModule.Update1(in, ps, first, end, dt4) : m.m_ForceModule.Update(in, ps, first, end, dt4);
                break;
            case kParticleModuleNoiseModule:
                if (m.m_NoiseModule.enabled)
                    m.m_NoiseModule.Update(ps, ro.randomSeed, ro.lengthInSec, first, end, dt4, firstPass, state.t, oneLane);
                break;
            case kParticleModuleClampVelocityModule:
                if (m.m_ClampVelocityModule.enabled)
                    oneLane ? m.m_ClampVelocityModule.Update1(in, ps, first, end, dt4) : m.m_ClampVelocityModule.Update(in, ps, first, end, dt4);
                break;
            case kParticleModuleRotationBySpeedModule:
                if (m.m_RotationBySpeedModule.enabled)
                    oneLane ? m.m_RotationBySpeedModule.Update1(ps, direction, first, end) : m.m_RotationBySpeedModule.Update(ps, direction, first, end);
                break;
            case kParticleModuleCustomDataModule:
                if (m.m_CustomDataModule.enabled)
                    m.m_CustomDataModule.Update(ps, first, end, oneLane);
                break;
            case kParticleModuleExternalForcesModule:
                if (m.m_ExternalForcesModule.enabled)
                    oneLane ? m.m_ExternalForcesModule.Update1(in, context.externalForces, ps, first, end, dt4)
                            : m.m_ExternalForcesModule.Update(in, context.externalForces, ps, first, end, dt4);
                break;
            default:
                break;
            }
        }
    }

    // The post-chunk pass: the current sizes when the step itself needs
    // them, then collisions and triggers over the live particles of a whole
    // step of dt seconds.
    void UpdateModulesChunkPost(size_t first, size_t end, float dt = 0.0f)
    {
        if (SizesNeededDuringSimulation())
            UpdateCurrentSizes(first, end);
        // Collisions respond to whole steps; a newborn's first partial step
        // is left to the next step.
        if (modules.m_CollisionModule.enabled && dt > 0.0f)
        {
            CollisionUpdateInput in{ro, moduleState, GetRaycastInterface(), modules.m_CollisionModule.sceneHandle};
            if (!system.m_SubEmitterLinks.empty())
            {
                in.onHit = &OnParticleHit;
                in.hitUser = &system;
            }
            modules.m_CollisionModule.Update(in, ps, first, std::min(end, particleCountAtStep), dt);
        }
        if (modules.m_TriggerModule.enabled && dt > 0.0f)
        {
            TriggerUpdateInput in{ro, moduleState, GetRaycastInterface()};
            if (!system.m_SubEmitterLinks.empty())
            {
                in.onReport = &OnParticleTriggered;
                in.reportUser = &system;
            }
            modules.m_TriggerModule.Update(in, ps, first, std::min(end, particleCountAtStep), dt);
        }
        if (modules.m_SubModule.enabled && dt > 0.0f && !system.m_SubEmitterLinks.empty())
            UpdateBirthSubEmitters(first, std::min(end, particleCountAtStep), dt);
        // Trail points: newborns get their first point at once (dt 0);
        // ribbons and a disabled module keep no history.
        TrailModule& trails = modules.m_TrailModule;
        if (trails.enabled && trails.mode == 0)
        {
            const bool toWorld = trails.worldSpace && ro.moveWithTransform != 1;
            trails.Update(ps, first, dt > 0.0f ? std::min(end, particleCountAtStep) : end, dt, toWorld ? &moduleState.localToWorld : nullptr);
        }
        else if (ps.usesTrailHistory)
        {
            for (size_t i = first; i < end && i < ps.trailHistory.count.size(); ++i)
                ps.trailHistory.EmptyRing(i);
        }
    }
    // The live count of the step under way (the store is padded meanwhile).
    size_t particleCountAtStep = 0;
    // A parent particle's emission: its velocity in this system's space
    // replaces the emitter's for the new particles.
    bool parentEmission = false;
    Vector3f parentVelocity{0.0f, 0.0f, 0.0f};
    Matrix4x4f parentMatrix;  // the emission matrix at the parent particle
    ParticleParentStep parentStep;  // spacing of its rate particles over its step
    // What a parent particle hands its newborns; the defaults change nothing.
    ParticleInheritedStart inherited;
    // Off while a parent's job emits into this system: newborns dying at
    // once and particles its ring buffer replaces fire no death
    // sub-emitters there.
    bool fireSubEmitters = true;
    bool AnyPostModule() const
    {
        // Per-particle trails record and expire their points in the post pass.
        const TrailModule& trails = modules.m_TrailModule;
        return modules.m_CollisionModule.enabled || modules.m_TriggerModule.enabled || (modules.m_SubModule.enabled && !system.m_SubEmitterLinks.empty()) ||
               (trails.enabled && trails.mode == 0);
    }

    void UpdateCurrentSizes(size_t first, size_t end)
    {
        const SizeModule& size = modules.m_SizeModule;
        const SizeBySpeedModule& bySpeed = modules.m_SizeBySpeedModule;
        if (size.enabled)
            oneLane ? size.Update1(ps, first, end) : size.Update(ps, first, end);
        if (bySpeed.enabled)
            oneLane ? bySpeed.Update1(ps, first, end, size.enabled) : bySpeed.Update(ps, first, end, size.enabled);
        if (modules.m_NoiseModule.NeedsNoiseSamples())
            modules.m_NoiseModule.UpdateSize(ps, size.enabled || bySpeed.enabled, first, end, oneLane);
    }

    // Particles made between updates are drawn before any update's last
    // pass sizes them; the size pass runs on whole groups of four, so the
    // group holding the first new particle is sized again with its age
    // unchanged.
    void UpdateNewCurrentSizes(size_t first)
    {
        const size_t count = ps.GetParticleCount();
        if (!AnySizeModule() || SizesNeededDuringSimulation() || first >= count)
            return;
        ps.Resize(RoundUpParticles(count, 4));
        UpdateCurrentSizes(first & ~static_cast<size_t>(3), ps.GetParticleCount());
        ps.Resize(count);
    }

    void UpdateAllCurrentSizes()
    {
        const size_t count = ps.GetParticleCount();
        if (!AnySizeModule() || count == 0)
            return;
        ps.Resize(RoundUpParticles(count, 4));
        UpdateCurrentSizes(0, ps.GetParticleCount());
        ps.Resize(count);
    }

    void AdvanceTime(float d)
    {
        state.t += d;
        if (ro.looping)
        {
            if (state.t > ro.lengthInSec)
            {
                state.t -= ro.lengthInSec;
                ++state.numLoops;
            }
        }
        else
            state.t = std::min(state.t, ro.lengthInSec);
    }

    // Gravity and the cleared animated velocity over [first, end), each
    // particle with its own step.
    void InitialModuleUpdate(size_t first, size_t end, const float* steps)
    {
        const float scalar = initial.gravityModifier.GetScalar();
        const float tn = state.t / ro.lengthInSec;
        if (scalar != 0.0f)
        {
            Vector3f g = state.gravity;
            if (ro.moveWithTransform != 1)
                g = state.worldToLocal.MultiplyVector3(g);
            const uint16_t mode = initial.gravityModifier.GetState();
            const bool perParticle = mode == kMinMaxCurveTwoCurves || mode == kMinMaxCurveTwoConstants;
            const float shared = perParticle ? 0.0f : ParticleSystemCurveValue(initial.gravityModifier, tn, 0.0f);
            for (size_t i = first; i < end; ++i)
            {
                const float m = perParticle ? ParticleSystemCurveValue(initial.gravityModifier, tn, ParticleRandom01(ps.randomSeed[i], kGravityStream)) : shared;
                const float a = m * steps[i - first];
                ps.velocity[0][i] += g.x * a;
                ps.velocity[1][i] += g.y * a;
                ps.velocity[2][i] += g.z * a;
            }
        }
        for (size_t i = first; i < end; ++i)
            ps.animatedVelocity[0][i] = ps.animatedVelocity[1][i] = ps.animatedVelocity[2][i] = 0.0f;
        // The rotation modules add this step's angular velocity afresh.
        if (ps.usesAngularVelocity && (modules.m_RotationModule.enabled || modules.m_RotationBySpeedModule.enabled))
            for (int a = ps.uses3DRotation ? 0 : 2; a < 3; ++a)
                for (size_t i = first; i < end; ++i)
                    ps.angularVelocity[a][i] = 0.0f;
    }

    // Ages, moves and removes the dead (NaN ages count as dead).
    void SimulationStep(float s)
    {
        const size_t count = ps.GetParticleCount();
        if (count == 0)
            return;
        ps.Resize(RoundUpParticles(count, 4));
        StepRange(s, 0, count);
        ps.Resize(count);
        LoopRingBufferAges();
        RemoveDead(0, nullptr);
    }

    // One step of s over the particles [first, end): first starts a group of
    // four and the store holds the rest of the last group.
    void StepRange(float s, size_t first, size_t end)
    {
        const size_t padded = first + RoundUpParticles(end - first, 4);
        const uint16_t gravityMode = initial.gravityModifier.GetState();
        if (!AnyChunkModule() && !AnyPostModule() && (gravityMode == kMinMaxCurveConstant || gravityMode == kMinMaxCurveCurve))
        {
            // One gravity step for all: the four-lane kernel over whole
            // groups.
            Vector3f gravityStep(0.0f, 0.0f, 0.0f);
            if (initial.gravityModifier.GetScalar() != 0.0f)
            {
                Vector3f g = state.gravity;
                if (ro.moveWithTransform != 1)
                    g = state.worldToLocal.MultiplyVector3(g);
                if (SqrMagnitude(g) > 9.999999e-9f)
                    gravityStep = g * (ParticleSystemCurveValue(initial.gravityModifier, state.t / ro.lengthInSec, 0.0f) * s);
            }
            const float cap = AgeCap();
            if (oneLane)
                IntegrateParticles1(ps, first, padded, s, gravityStep, cap);
            else
                IntegrateParticles4(ps, first, padded, s, gravityStep, cap);
            return;
        }
        // The chunk passes over the range in one call, then the integration
        // with the animated velocity, speed modifier and spin.
        const std::vector<float> steps(padded - first, s);
        const float dt4[4] = {s, s, s, s};
        UpdateModulesChunk(first, padded, steps.data(), dt4);
        HoldDeadWithTrails(first, padded);
        const float cap = AgeCap();
        if (oneLane)
            IntegrateChunk1(ps, first, padded, s, cap);
        else
            IntegrateChunk4(ps, first, padded, s, cap);
        particleCountAtStep = end;
        UpdateModulesChunkPost(first, padded, s);
    }

    // A parent's event some time ago: its newborns [start, start + granted)
    // catch up by whole sub-steps of the fixed step (longer ones over long
    // spans, as the system's own update takes them), and those that die on
    // the way are dropped.
    void StepNewbornsForward(size_t start, size_t& granted)
    {
        float elapsed = parentStep.elapsed;
        if (!(elapsed > 0.0f) || granted == 0)
            return;
        float h = IsWorldPlaying() ? ParticleHostFixedDeltaTime() : 0.02f;
        if (elapsed > 10.0f)
            h = h > 1.0f ? h : std::min(ro.lengthInSec, 1.0f);
        else if (elapsed > 5.0f)
            h = h > 0.2f ? h : std::min(ro.lengthInSec, 0.2f);
        if (!(h > 0.0001f))
            return;
        // The newborns' own events happened as long ago as the step's end.
        const float saved = state.subEmissionElapsed;
        while (elapsed >= WholeStep(h) && granted > 0)
        {
            elapsed = std::max(elapsed - h, 0.0f);
            state.subEmissionElapsed = elapsed;
            StepRange(h, start, start + granted);
            for (size_t i = start + granted; i-- > start;)
                if (!(ps.agePercent[i] <= 100.0f))
                {
                    if (i + 1 != start + granted)
                        ps.CopyParticle(i, start + granted - 1);
                    --granted;
                }
        }
        state.subEmissionElapsed = saved;
        if (!AnyPostModule() && AnySizeModule())
            UpdateCurrentSizes(start, start + granted);
    }

    // The integration's age cap: in ring-buffer mode 2 the ages stay
    // uncapped until the loop range has moved them back.
    float AgeCap() const
    {
        if (ro.ringBufferMode == 2)
            return INFINITY;
        return ro.ringBufferMode == 1 ? 99.99999f : 100.00001f;
    }

    void LoopRingBufferAges()
    {
        if (ro.ringBufferMode != 2)
            return;
        const size_t count = ps.GetParticleCount();
        const size_t looped = std::min(count, static_cast<size_t>(std::max(initial.maxNumParticles, 0)));
        const float end = ro.ringBufferLoopEnd * 100.0f;
        const float back = (ro.ringBufferLoopEnd - ro.ringBufferLoopStart) * 100.0f;
        for (size_t i = 0; i < looped; ++i)
            if (ps.agePercent[i] >= end)
                ps.agePercent[i] -= back;
        for (size_t i = 0; i < count; ++i)
            ps.agePercent[i] = cap1(100.00001f, ps.agePercent[i]);
    }

    // Trails that outlive their particles: per-particle trails with
    // dieWithParticles off keep a dead particle until its trail is gone.
    bool DeadKeepTheirTrails() const
    {
        const TrailModule& t = modules.m_TrailModule;
        return t.enabled && t.mode == 0 && !t.dieWithParticles && ps.usesTrailHistory;
    }
    bool HeldByTrail(size_t i) const { return i < ps.trailHistory.count.size() && ps.trailHistory.count[i] > 0; }

    // A dead particle held by its trail stays where it died.
    void HoldDeadWithTrails(size_t first, size_t end)
    {
        if (!DeadKeepTheirTrails())
            return;
        for (size_t i = first; i < end; ++i)
            if (!(ps.agePercent[i] <= 100.0f))
                for (int a = 0; a < 3; ++a)
                    ps.velocity[a][i] = ps.animatedVelocity[a][i] = 0.0f;
    }

    void RemoveDead(size_t from, size_t* newborn)
    {
        if (ro.ringBufferMode == 1)
            return;
        size_t count = ps.GetParticleCount();
        const size_t keepBelow = ro.ringBufferMode == 2 ? static_cast<size_t>(initial.maxNumParticles) : 0;
        const size_t lowest = std::max(from, keepBelow);
        const bool fourLanes = !oneLane;
        const bool keepTrails = DeadKeepTheirTrails();
        auto examine = [&](size_t i) {
            const float age = ps.agePercent[i];
            if (!(age <= 100.0f) && !(keepTrails && HeldByTrail(i)))
            {
                ps.KillParticle(&context, i, count);
                if (newborn != nullptr && *newborn > 0)
                    --*newborn;
            }
        };
        if (!fourLanes)
        {
            for (size_t i = count; i-- > lowest;)
                examine(i);
            ps.Resize(count);
            return;
        }
        // Downward as above, whole groups of four living particles passed
        // over at once (a NaN age fails the comparison and so counts as
        // dead); a group with a death is examined from its fourth down.
        const Float4 limit = Splat(static_cast<Float4*>(nullptr), 100.0f);
        for (size_t i = count; i > lowest;)
        {
            if ((i & 15) == 0 && i >= lowest + 16)
            {
                // Four groups at a time while nothing in them has died.
                const float* ages = ps.agePercent.data() + (i - 16);
                if (AllSet(CmpLe(LoadFloat4(ages), limit)) && AllSet(CmpLe(LoadFloat4(ages + 4), limit)) &&
                    AllSet(CmpLe(LoadFloat4(ages + 8), limit)) && AllSet(CmpLe(LoadFloat4(ages + 12), limit)))
                {
                    i -= 16;
                    continue;
                }
            }
            if ((i & 3) == 0 && i >= lowest + 4)
            {
                i -= 4;
                if (AllSet(CmpLe(LoadFloat4(ps.agePercent.data() + i), limit)))
                    continue;
                for (size_t k = 4; k-- > 0;)
                    examine(i + k);
                continue;
            }
            examine(--i);
        }
        ps.Resize(count);
    }

    // The rate over [fromT, toT) of the cycle (wrapping through its end when
    // toT < fromT), each piece at the rate of its end, plus the bursts.
    void EmitOverTime(float fromT, float toT, size_t& rateCount, size_t& total)
    {
        const float length = ro.lengthInSec;
        const float u = state.emissionRandom.NextFloat();
        const float t0 = fromT > 0.0f ? fromT : 0.0f, t1 = toT > 0.0f ? toT : 0.0f;
        auto rate = [&](float x) {
            const float v = ParticleSystemCurveValue(emission.rateOverTime, x, u);
            return v > 0.0f ? v : 0.0f;
        };
        float produced = 0.0f;
        if (emission.rateOverTime.GetScalar() > 0.0f)
            produced = t1 < t0 ? t1 * rate(t1 / length) + (length - t0) * rate(1.0f) : (t1 - t0) * rate(t1 / length);
        int64_t bursts = 0;
        if (t1 < t0)
        {
            // The tail of the old cycle fires first firings only.
            bursts += CountEmissionBursts(state.emissionRandom, emission, true, length, 0.0f, t1);
            bursts += CountEmissionBursts(state.emissionRandom, emission, false, length, t0, length + 0.0001f);
        }
        else
            bursts += CountEmissionBursts(state.emissionRandom, emission, true, length, t0, t1);
        const float toEmit = state.toEmitAccumulator + produced;
        const float whole = std::isfinite(toEmit) && toEmit > 0.0f ? std::floor(toEmit) : 0.0f;
        state.toEmitAccumulator = std::isfinite(toEmit) ? toEmit - whole : 0.0f;
        state.particleSpacing = produced >= 0.0001f ? 1.0f / produced : 1.0f;
        rateCount = static_cast<size_t>(std::min(whole, 1.0e7f));
        // Count curves keyed below zero take from the sum; the sum itself
        // is never below nothing.
        total = static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(rateCount) + bursts, 0));
    }

    // Once per update, before the sub-steps: particles for the distance the
    // emitter moved.
    void EmitOverDistance(float dt)
    {
        if (state.stopEmitting || !emission.enabled || !(emission.rateOverDistance.GetScalar() > 0.0f))
            return;
        const float length = ro.lengthInSec;
        const float total = state.accumulatedDt + state.t;
        const float time = ro.looping ? std::fmod(total, length) : std::min(length, total);
        const float rate = std::max(0.0f, ParticleSystemCurveValue(emission.rateOverDistance, time / length, state.emissionRandom.NextFloat()));
        const float produced = rate * dt * Magnitude(state.emitterVelocity);
        const float toEmit = state.toEmitAccumulator + produced;
        if (!std::isfinite(toEmit))
            return;
        const float whole = std::floor(toEmit);
        state.toEmitAccumulator = toEmit - whole;
        state.particleSpacing = produced >= 0.0001f ? 1.0f / produced : 1.0f;
        const size_t n = static_cast<size_t>(std::min(whole, 1.0e7f));
        Spawn(n, n, time, dt, 0.0f);
    }

    // The start values of new particles [start, start + n) in groups of four
    // (the last group runs into the store's padding), all sampled at the
    // normalised time t.  The start generator is drawn once per value and
    // group: seed, lifetime, size (then y and z in 3D), rotation (then x and
    // y in 3D), colour.  Velocities are the unit forward axis, to be scaled
    // by the start speed.  A parent's inherited values scale the lifetime
    // and sizes, offset the rotations and tint the colour here, before the
    // shape and the first partial step see them.
    void StartGroups(size_t start, size_t n, float t, const Matrix4x4f& matrix)
    {
        const ParticleInheritedStart& in = inherited;
        XorShiftRandom4& random = state.startRandom4;
        Vector3f forward(matrix.m_Data[8], matrix.m_Data[9], matrix.m_Data[10]);
        const float forwardLength2 = SqrMagnitude(forward);
        forward = forwardLength2 > 1e-30f ? forward * (1.0f / std::sqrt(forwardLength2)) : Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f origin(matrix.m_Data[12], matrix.m_Data[13], matrix.m_Data[14]);
        const bool size3D = ps.uses3DSize && initial.size3D;
        const bool rotation3D = ps.uses3DRotation && initial.rotation3D;
        const MinMaxGradientInstance colourInstance = GetMinMaxGradientInstance(initial.startColor);
        const float times[4] = {t, t, t, t};
        for (size_t g = start; g < start + n; g += 4)
        {
            uint32_t seeds[4];
            float lifeR[4], sizeR[4], sizeYR[4] = {}, sizeZR[4] = {}, rotationR[4], rotationXR[4] = {}, rotationYR[4] = {}, colourR[4];
            Store(seeds, random.NextUInt());
            Store(lifeR, random.NextFloat());
            Store(sizeR, random.NextFloat());
            if (size3D)
            {
                Store(sizeYR, random.NextFloat());
                Store(sizeZR, random.NextFloat());
            }
            Store(rotationR, random.NextFloat());
            if (rotation3D)
            {
                Store(rotationXR, random.NextFloat());
                Store(rotationYR, random.NextFloat());
            }
            Store(colourR, random.NextFloat());
            ColorRGBA32 colours[4];
            EvaluateStartColours4(initial.startColor, colourInstance, times, colourR, colours);
            for (size_t k = 0; k < 4; ++k)
            {
                const size_t i = g + k;
                ps.randomSeed[i] = seeds[k];
                ps.position[0][i] = origin.x;
                ps.position[1][i] = origin.y;
                ps.position[2][i] = origin.z;
                ps.velocity[0][i] = forward.x;
                ps.velocity[1][i] = forward.y;
                ps.velocity[2][i] = forward.z;
                ps.animatedVelocity[0][i] = ps.animatedVelocity[1][i] = ps.animatedVelocity[2][i] = 0.0f;
                ps.agePercent[i] = 0.0f;
                const float lifetime = ParticleSystemCurveValue(initial.startLifetime, t, lifeR[k]);
                ps.invStartLifetime[i] = 1.0f / std::max(0.00001f, in.lifetimeFactor * lifetime);
                const float size = std::max(0.0f, ParticleSystemCurveValue(initial.startSize, t, sizeR[k]));
                ps.startSize[0][i] = in.size.x * size;
                if (ps.uses3DSize)
                {
                    ps.startSize[1][i] = in.size.y * (size3D ? std::max(0.0f, ParticleSystemCurveValue(initial.startSizeY, t, sizeYR[k])) : size);
                    ps.startSize[2][i] = in.size.z * (size3D ? std::max(0.0f, ParticleSystemCurveValue(initial.startSizeZ, t, sizeZR[k])) : size);
                }
                if (ps.usesSize)
                    for (int a = 0; a < (ps.uses3DSize ? 3 : 1); ++a)
                        ps.size[a][i] = ps.startSize[a][i];
                // The direction turns the inherited offset with the rotation.
                const float sign = ParticleRandom01(seeds[k], kRotationDirectionStream) > initial.randomizeRotationDirection ? 1.0f : -1.0f;
                ps.rotation[2][i] = sign * (in.rotation.z + ParticleSystemCurveValue(initial.startRotation, t, rotationR[k]));
                if (ps.uses3DRotation)
                {
                    ps.rotation[0][i] = rotation3D ? sign * (in.rotation.x + ParticleSystemCurveValue(initial.startRotationX, t, rotationXR[k])) : 0.0f;
                    ps.rotation[1][i] = rotation3D ? sign * (in.rotation.y + ParticleSystemCurveValue(initial.startRotationY, t, rotationYR[k])) : 0.0f;
                }
                StartOptionalStreams(ps, i, Vector3f(0.0f, 0.0f, 0.0f), in.axis, in.ribbonGroup);
                ps.color[i] = TintStartColour(colours[k], in.colour);
            }
        }
    }

    // New particles: rate particles spread over the step (the youngest with
    // the smallest first step), burst particles at its end.
    void Spawn(size_t rateCount, size_t n, float time, float s, float extraSteps)
    {
        if (n == 0)
            return;
        const size_t c = ps.GetParticleCount();
        const size_t maxCount = static_cast<size_t>(std::max(initial.maxNumParticles, 0));
        const bool ring = ro.ringBufferMode != 0;
        size_t limit = ring ? c + n : (c >= maxCount ? c : std::min(maxCount, c + n));
        const size_t granted = std::min(limit - c, n);
        if (granted == 0)
            return;
        const size_t start = RoundUpParticles(c, 4);
        const size_t size = RoundUpParticles(start + granted, 4);
        ps.Reserve(RoundUpParticles(size, 32));
        ps.Resize(size);

        const bool world = ro.moveWithTransform != 0;
        Matrix4x4f matrix;
        matrix.SetIdentity();
        Vector3f velocity(0.0f, 0.0f, 0.0f);
        if (world)
        {
            matrix = state.emitterMatrix;
            velocity = state.emitterVelocity;
        }
        if (parentEmission)
        {
            matrix = parentMatrix;
            velocity = parentVelocity;
        }
        // A parent's birth emission spreads its rate particles over the
        // parent's step, not over this system's own.
        const float spacing = parentEmission ? parentStep.spacing : state.particleSpacing;
        const float accumulator = parentEmission ? parentStep.accumulator : state.toEmitAccumulator;
        const float length = ro.lengthInSec;
        const float tau1 = time / length;
        const float tau0 = (time - s) / length;
        StartGroups(start, granted, std::clamp(tau1, 0.0f, 1.0f), matrix);
        // The shape overwrites the start position and direction; rate
        // particles are spread over the step as their first steps are.
        ShapeModule& shape = system.m_Modules->m_ShapeModule;
        if (shape.enabled)
            shape.PlaceNewParticles(state, ps, rateCount > 0 ? spacing : 0.0f, accumulator, matrix, start, true, granted);
        // Which of the new particles carry a light is decided once, here.
        if (modules.m_LightsModule.enabled)
            modules.m_LightsModule.FlagNewParticles(ps, start, granted);
        // Speeds at each particle's own emission time, and its first step.
        std::vector<float> steps(granted);
        for (size_t k = 0; k < granted; ++k)
        {
            const size_t i = start + k;
            const float phi = k < rateCount ? std::clamp(spacing * (accumulator + static_cast<float>(k)), 0.000001f, 1.0f) : 0.000001f;
            const float emitTime = std::clamp(tau1 + phi * (tau0 - tau1), 0.0f, 1.0f);
            const float speed = ParticleSystemCurveValue(initial.startSpeed, emitTime, ParticleRandom01(ps.randomSeed[i], kStartSpeedStream));
            for (int a = 0; a < 3; ++a)
                ps.velocity[a][i] *= speed;
            steps[k] = s * phi;
        }
        if (modules.m_InheritVelocityModule.enabled)
            modules.m_InheritVelocityModule.ApplyAtBirth(ps, start, start + granted, velocity);
        if (AnyChunkModule())
        {
            // The first partial step through the chunk pass, a group of four
            // at a time with each particle's own step (0 in the padding).
            for (size_t g = 0; g < granted; g += 4)
            {
                float dt4[4];
                for (size_t k = 0; k < 4; ++k)
                    dt4[k] = g + k < granted ? steps[g + k] : 0.0f;
                UpdateModulesChunk(start + g, start + g + 4, dt4, dt4, false);
            }
        }
        else
            InitialModuleUpdate(start, start + granted, steps.data());
        const float back = ro.simulationSpeed > 0.0f ? s / ro.simulationSpeed : 0.0f;
        for (size_t k = 0; k < granted; ++k)
        {
            const size_t i = start + k;
            const float d = steps[k];
            const float phi = s > 0.0f ? d / s : 0.0f;
            // A zero first step (script emission) leaves ageing to the next
            // step, where an unusable lifetime kills the particle.
            if (d > 0.0f)
                ps.agePercent[i] = std::min(ps.agePercent[i] + d * 100.0f * ps.invStartLifetime[i], 100.00001f);
            const float backBy = (extraSteps + phi) * back;
            for (int a = 0; a < 3; ++a)
            {
                float v = ps.velocity[a][i] + ps.animatedVelocity[a][i];
                if (ps.usesSpeedModifier)
                    v = v * ps.speedModifier[i];
                ps.position[a][i] += -(&velocity.x)[a] * backBy + v * d;
            }
            if (ps.usesAngularVelocity)
                for (int a = ps.uses3DRotation ? 0 : 2; a < 3; ++a)
                    ps.rotation[a][i] += ps.angularVelocity[a][i] * d;
        }
        UpdateModulesChunkPost(start, start + granted);
        // The newborns' first partial steps are part of their lives: a birth
        // sub-emitter's burst at age 0 fires here or never, also for
        // particles a parent emitted (their sub-emitters' jobs follow this
        // system's, which follows the parent's).
        if (modules.m_SubModule.enabled && !system.m_SubEmitterLinks.empty())
            UpdateBirthSubEmitters(start, start + granted, steps.data(), 0.0f);
        size_t kept = granted;
        if (parentEmission)
            StepNewbornsForward(start, kept);
        FinishRequest(start, c, kept, maxCount);
    }

    void FinishRequest(size_t start, size_t c, size_t granted, size_t maxCount)
    {
        if (start > c)
        {
            const size_t gap = std::min(start - c, granted);
            for (size_t k = 0; k < gap; ++k)
                ps.CopyParticle(c + k, start + granted - gap + k);
        }
        ps.Resize(c + granted);
        // A newborn whose first partial step outlived it goes at once.
        size_t count = ps.GetParticleCount();
        for (size_t i = count; i-- > c;)
            if (!(ps.agePercent[i] <= 100.0f))
                ps.KillParticle(fireSubEmitters ? &context : nullptr, i, count);
        ps.Resize(count);
        if (count <= maxCount || ro.ringBufferMode == 0)
            return;
        if (maxCount == 0)
        {
            state.ringBufferIndex = 0;
            if (ro.ringBufferMode == 1)
                ps.Resize(0);
            return;
        }
        if (ro.ringBufferMode == 1)
        {
            for (size_t i = maxCount; i < count; ++i)
            {
                // The particle replaced ends its life here.
                if (fireSubEmitters)
                    FireEventSubEmitters(system, ps, state.ringBufferIndex, kSubEmitterDeath);
                ps.CopyParticle(state.ringBufferIndex, i);
                state.ringBufferIndex = static_cast<uint32_t>((state.ringBufferIndex + 1) % maxCount);
            }
            ps.Resize(maxCount);
        }
        else
        {
            const size_t first = std::max(c, maxCount);
            for (size_t i = first; i < count; ++i)
            {
                // The replaced particle moves above the limit and dies there.
                const size_t spare = ps.GetParticleCount();
                ps.Resize(spare + 1);
                ps.CopyParticle(spare, state.ringBufferIndex);
                ps.CopyParticle(state.ringBufferIndex, i);
                ps.CopyParticle(i, spare);
                ps.Resize(spare);
                state.ringBufferIndex = static_cast<uint32_t>((state.ringBufferIndex + 1) % maxCount);
            }
        }
    }

    // Sub-steps, start delay, cycles and emission of one update.
    // A fixed step runs whole steps only and carries what is left to the
    // next update; otherwise the last step takes the rest. A step counts
    // as whole within the rounding that subtracting many steps leaves (0.5 s
    // in steps of 0.02 is 25 of them, not 24 and a carried 0.0199999).
    static float WholeStep(float s) { return s * (1.0f - 1.0e-4f); }

    void UpdateLoop(float x, bool procedural, bool fixedStep)
    {
        if (!(state.accumulatedDt >= (fixedStep ? WholeStep(x) : 0.000001f)))
            return;
        const float t0 = state.t;
        float previous = x;
        for (;;)
        {
            float s;
            if (state.accumulatedDt > 10.0f)
                s = previous > 1.0f ? previous : std::min(ro.lengthInSec, 1.0f);
            else if (state.accumulatedDt > 5.0f)
                s = previous > 0.2f ? previous : std::min(ro.lengthInSec, 0.2f);
            else
                s = std::min(state.accumulatedDt, x);
            previous = s;
            const float t1 = state.t;
            const float windowStart = s >= ro.lengthInSec ? t1 + 0.000001f : t1;
            if (state.delayT < s)
                AdvanceTime(s - state.delayT);
            const float t2 = state.t;
            if (!ro.looping && state.t >= ro.lengthInSec && !state.stopEmitting)
                state.stopEmitting = true, emittingEndedThisStep = true;
            if (system.m_Modules->m_ShapeModule.enabled)
                system.m_Modules->m_ShapeModule.UpdatePhases(ro, state, s);
            // Alone, the events of this step lie what remains of the run
            // before its end.
            state.subEmissionElapsed = state.simulatingAlone ? std::max(state.accumulatedDt - s, 0.0f) : 0.0f;
            if (procedural)
                for (ParticleProceduralEmission& record : state.proceduralEmissions)
                    record.age += s;
            else
                SimulationStep(s);
            if (!state.stopEmitting || emittingEndedThisStep)
            {
                float e = s;
                if (t0 == 0.0f && state.delayT > 0.0f)
                {
                    const float delay = state.delayT;
                    state.delayT = std::max(delay - e, 0.0f);
                    e = std::max(e - delay, 0.0f);
                }
                if (e > 0.0f && emission.enabled)
                {
                    size_t r = 0, n = 0;
                    EmitOverTime(windowStart, t2, r, n);
                    if (procedural)
                        AddProceduralEmission(r, n, e);
                    else
                        Spawn(r, n, t2, e, std::max(state.accumulatedDt / s - 1.0f, 0.0f));
                }
            }
            emittingEndedThisStep = false;
            state.accumulatedDt = fixedStep ? std::max(state.accumulatedDt - s, 0.0f) : state.accumulatedDt - s;
            if (!(state.accumulatedDt >= (fixedStep ? WholeStep(s) : 0.000001f)))
                break;
        }
        state.subEmissionElapsed = 0.0f;
    }

    // The closed-form run keeps only what each step emitted, up to the
    // particle budget (the ring buffer lifts it).
    void AddProceduralEmission(size_t rateCount, size_t n, float e)
    {
        uint64_t total = 0;
        for (const ParticleProceduralEmission& record : state.proceduralEmissions)
            total += record.count;
        uint64_t newTotal = total + n;
        if (ro.ringBufferMode == 0)
            newTotal = std::min<uint64_t>(newTotal, static_cast<uint64_t>(std::max(initial.maxNumParticles, 0)));
        if (newTotal <= total)
            return;
        ParticleProceduralEmission record;
        record.time = state.t;
        record.accumulator = state.toEmitAccumulator;
        record.spacing = state.particleSpacing * e;
        record.count = static_cast<uint32_t>(newTotal - total);
        record.rateCount = static_cast<uint32_t>(std::min<uint64_t>(rateCount, record.count));
        state.proceduralEmissions.push_back(record);
    }

    // After a closed-form run: every record's survivors placed where they
    // would have got to under gravity and their start speed.
    void ProceduralBuild()
    {
        Vector3f g(0.0f, 0.0f, 0.0f);
        const float modifier = initial.gravityModifier.GetScalar();
        if (modifier != 0.0f)
        {
            g = state.gravity * modifier;
            if (ro.moveWithTransform != 1)
                g = state.worldToLocal.MultiplyVector3(g);
        }
        size_t total = 0;
        for (const ParticleProceduralEmission& record : state.proceduralEmissions)
            total += RoundUpParticles(record.count, 4);
        const size_t old = ps.GetParticleCount();
        ps.Reserve(RoundUpParticles(old + total, 32));
        ps.Resize(old + total);
        size_t count = old;
        Matrix4x4f matrix;
        matrix.SetIdentity();
        if (ro.moveWithTransform != 0)
            matrix = state.emitterMatrix;
        const Vector3f emitterVelocity = ro.moveWithTransform != 0 ? state.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
        std::vector<ParticleProceduralEmission>& records = state.proceduralEmissions;
        // The shape places the rebuilt particles from a generator seeded
        // afresh, so every build of the same records gives the same places.
        ShapeModule& shape = system.m_Modules->m_ShapeModule;
        XorShiftRandom4 shapeRandom;
        shapeRandom.Seed(ro.randomSeed);
        for (size_t i = 0; i < records.size();)
        {
            const ParticleProceduralEmission& record = records[i];
            ParticleProceduralBatch batch;
            batch.time = record.time;
            batch.elapsed = record.age;
            batch.firstOffset = record.accumulator;
            batch.spacing = record.spacing;
            batch.count = static_cast<int32_t>(record.count);
            batch.spacedCount = record.rateCount;
            const size_t before = count;
            InitialModuleStartBatch(initial, ro, state.startRandom4, ps, matrix, emitterVelocity, batch, count);
            if (shape.enabled && count > before)
                shape.PlaceNewParticles(state, ps, 0.0f, 0.0f, matrix, before, true, count - before, &shapeRandom);
            const float tn = record.time / ro.lengthInSec;
            for (size_t p = before; p < count; ++p)
            {
                const float lifetime = 1.0f / ps.invStartLifetime[p];
                const float a = ps.agePercent[p] * 0.01f * lifetime;
                const float speed = ParticleSystemCurveValue(initial.startSpeed, tn, ParticleRandom01(ps.randomSeed[p], kStartSpeedStream));
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float u = ps.velocity[axis][p];
                    const float ga = (&g.x)[axis];
                    ps.position[axis][p] += 0.5f * ga * a * a + speed * u * a;
                    ps.velocity[axis][p] = ga * a + speed * u;
                }
            }
            if (count == before)
            {
                // Nothing of it is left: the last record takes its place.
                records[i] = records.back();
                records.pop_back();
                continue;
            }
            ++i;
        }
        ps.Resize(count);
        // The modules' closed forms, from each particle's age.
        const ParticleModuleUpdateInput in = ModuleInput();
        if (modules.m_RotationModule.enabled)
            modules.m_RotationModule.IntegrateAge(ps, initial.randomizeRotationDirection, old);
        if (modules.m_VelocityModule.enabled)
            modules.m_VelocityModule.UpdateClosedForm(in, ps, old);
        if (modules.m_ForceModule.enabled)
            modules.m_ForceModule.UpdateProcedural(in, ps, old);
        size_t alive = count;
        for (size_t p = alive; p-- > old;)
            if (!(ps.agePercent[p] <= 100.0f))
                ps.KillParticle(nullptr, p, alive);
        ps.Resize(alive);
    }

    // The step that reaches the end of a non-looping cycle still emits.
    bool emittingEndedThisStep = false;
};

void InitialModuleStartBatch(const InitialModule& initial, const ParticleSystemReadOnlyState& ro, XorShiftRandom4& random, ParticleSystemParticles& ps,
                             const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity, const ParticleProceduralBatch& batch, size_t& count)
{
    if (batch.count <= 0)
        return;
    const float t = batch.time / ro.lengthInSec;
    Vector3f forward(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    const float forwardLength2 = SqrMagnitude(forward);
    forward = forwardLength2 > 1e-30f ? forward * (1.0f / std::sqrt(forwardLength2)) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f origin(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    const bool size3D = ps.uses3DSize && initial.size3D;
    const bool rotation3D = ps.uses3DRotation && initial.rotation3D;
    const MinMaxGradientInstance colourInstance = GetMinMaxGradientInstance(initial.startColor);
    const float times[4] = {t, t, t, t};
    const size_t n = static_cast<size_t>(batch.count);
    for (size_t g = 0; g < n; g += 4)
    {
        float age[4], lifetime[4], left[4], lifeR[4];
        Store(lifeR, random.NextFloat());
        bool anyAlive = false;
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t j = g + k;
            const float offset = j < batch.spacedCount ? batch.spacing * (batch.firstOffset + static_cast<float>(j)) : 0.0f;
            age[k] = batch.elapsed + offset;
            lifetime[k] = std::max(0.000001f, ParticleSystemCurveValue(initial.startLifetime, t, lifeR[k]));
            left[k] = lifetime[k] - age[k];
            anyAlive = anyAlive || left[k] > 0.0f;
        }
        if (!anyAlive)
            continue;
        const size_t base = count;
        count += std::min<size_t>(4, n - g);
        uint32_t seeds[4];
        float sizeR[4], sizeYR[4] = {}, sizeZR[4] = {}, rotationR[4], rotationXR[4] = {}, rotationYR[4] = {}, colourR[4];
        Store(seeds, random.NextUInt());
        Store(sizeR, random.NextFloat());
        if (size3D)
        {
            Store(sizeYR, random.NextFloat());
            Store(sizeZR, random.NextFloat());
        }
        Store(rotationR, random.NextFloat());
        if (rotation3D)
        {
            Store(rotationXR, random.NextFloat());
            Store(rotationYR, random.NextFloat());
        }
        Store(colourR, random.NextFloat());
        ColorRGBA32 colours[4];
        EvaluateStartColours4(initial.startColor, colourInstance, times, colourR, colours);
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t i = base + k;
            ps.randomSeed[i] = seeds[k];
            ps.position[0][i] = origin.x;
            ps.position[1][i] = origin.y;
            ps.position[2][i] = origin.z;
            ps.velocity[0][i] = forward.x;
            ps.velocity[1][i] = forward.y;
            ps.velocity[2][i] = forward.z;
            ps.animatedVelocity[0][i] = ps.animatedVelocity[1][i] = ps.animatedVelocity[2][i] = 0.0f;
            // A used-up element starts at 100 % or more and dies at once.
            ps.agePercent[i] = std::max(0.0f, 1.0f - left[k] / lifetime[k]) * 100.0f;
            ps.invStartLifetime[i] = 1.0f / lifetime[k];
            const float size = std::max(0.0f, ParticleSystemCurveValue(initial.startSize, t, sizeR[k]));
            ps.startSize[0][i] = size;
            if (ps.uses3DSize)
            {
                ps.startSize[1][i] = size3D ? std::max(0.0f, ParticleSystemCurveValue(initial.startSizeY, t, sizeYR[k])) : size;
                ps.startSize[2][i] = size3D ? std::max(0.0f, ParticleSystemCurveValue(initial.startSizeZ, t, sizeZR[k])) : size;
            }
            if (ps.usesSize)
                for (int a = 0; a < (ps.uses3DSize ? 3 : 1); ++a)
                    ps.size[a][i] = ps.startSize[a][i];
            const float sign = ParticleRandom01(seeds[k], kRotationDirectionStream) > initial.randomizeRotationDirection ? 1.0f : -1.0f;
            ps.rotation[2][i] = sign * ParticleSystemCurveValue(initial.startRotation, t, rotationR[k]);
            if (ps.uses3DRotation)
            {
                ps.rotation[0][i] = rotation3D ? sign * ParticleSystemCurveValue(initial.startRotationX, t, rotationXR[k]) : 0.0f;
                ps.rotation[1][i] = rotation3D ? sign * ParticleSystemCurveValue(initial.startRotationY, t, rotationYR[k]) : 0.0f;
            }
            StartOptionalStreams(ps, i, emitterVelocity, Vector3f(0.0f, 0.0f, 1.0f), 0u);
            ps.color[i] = colours[k];
        }
    }
}

// --- component -----------------------------------------------------------------------------

namespace
{
std::vector<ParticleSystem*> s_ActiveSystems;
}

ParticleSystem::ParticleSystem(MemLabelId label) : Zeruz::Component(label)
{
    m_Shared = new ParticleSystemShared(label);
    m_Particles = &m_Shared->particles;
    m_Modules = &m_Shared->modules;
    m_ReadOnlyState = new ParticleSystemReadOnlyState(label);
    m_Playback.emitterMatrix.SetIdentity();
    m_Playback.emitterToWorld.SetIdentity();
    m_Playback.localToWorld.SetIdentity();
    m_Playback.worldToLocal.SetIdentity();
}

namespace
{
// Completes a system's job as it goes away: no post-update (and so no
// questions to its renderer) for a system being destroyed.
void CompleteParticleJobForTeardown(ParticleSystem& system)
{
    if (!system.m_JobPending)
        return;
    system.m_JobPending = false;
    WaitForJobAndClear(system.m_UpdateJob);
}
}

ParticleSystem::~ParticleSystem()
{
    CompleteParticleJobForTeardown(*this);
    RemoveFromManager();
    m_Modules->m_ShapeModule.ReleaseEmissionData();
    m_ShapeMeshUser.reset();
    delete m_ReadOnlyState;
    ReleaseParticleSystemShared(m_Shared);
}

ParticleSystemShared* ParticleSystem::AcquireShared()
{
    SyncJobs();
    m_Shared->refs.fetch_add(1, std::memory_order_acq_rel);
    return m_Shared;
}

void ParticleSystem::Reset()
{
    Zeruz::Component::Reset();
    SyncJobs();
    m_ReadOnlyState->Reset();
    m_Modules->Reset();
}

void ParticleSystem::CheckConsistency()
{
    m_ReadOnlyState->CheckConsistency();
    m_Modules->m_EmissionModule.CheckConsistency(m_ReadOnlyState->lengthInSec);
    m_Modules->m_UVModule.CheckConsistency();
}

void ParticleSystem::AwakeFromLoad(int awakeMode)
{
    Zeruz::Component::AwakeFromLoad(awakeMode);
    // Values written by animation and plain awakenings (a copy, a reset)
    // leave the playback as it is; so does an object that is not active.
    if (awakeMode == 16 || awakeMode == kDefaultAwakeFromLoad || !IsActiveInHierarchy())
        return;
    const uint32_t seed = m_ReadOnlyState->randomSeed;
    m_Playback.startRandom4.Seed(seed);
    m_Modules->m_ShapeModule.ResetSeed(*m_ReadOnlyState);
    m_Modules->m_CollisionModule.ResetSeeds(seed);
    m_Modules->m_LightsModule.SeedRandom(seed);
    m_Modules->m_ForceModule.AwakeFromLoad(seed);
    m_Modules->m_NoiseModule.ResetScrollOffset();
    m_Playback.invalidateProcedural = false;
    if (IsWorldPlaying() && m_ReadOnlyState->playOnAwake)
        Play();
    if (m_Particles->GetParticleCount() > 0 || m_Playback.playState == 1)
        AddToManager();
}

void ParticleSystem::Deactivate(int operation)
{
    Zeruz::Component::Deactivate(operation);
    Stop(kStopEmittingAndClear);
    m_Playback.playState = 0;
    RemoveFromManager();
    SetTransformInterest(false);
}

void ParticleSystem::CleanupBeforeDestroy()
{
    CompleteParticleJobForTeardown(*this);
    RemoveFromManager();
    m_Modules->m_LightsModule.Cleanup();
    m_Modules->m_ShapeModule.ReleaseEmissionData();
    if (m_ShapeMeshUser)
        m_ShapeMeshUser->Unlink();
    Zeruz::Component::CleanupBeforeDestroy();
}

namespace
{
// The change system of the transforms of playing systems; the particle
// renderers' update consumes its bits.
int s_TRSInterest = -1;
ParticleSystemRendererHooks s_ParticleRendererHooks;
ParticleRenderColorStep s_ColorOverLifetimeStep = nullptr;
ParticleRenderColorStep s_ColorBySpeedStep = nullptr;

bool ParticleRendererIsVisible(ParticleSystem& system)
{
    return s_ParticleRendererHooks.isVisible == nullptr || s_ParticleRendererHooks.isVisible(system);
}

void TellParticleRenderer(ParticleSystem& system, bool allowed)
{
    // A system its renderer may draw follows its transform; one at the end
    // of its life no longer does.
    GameObject* go = system.GetGameObjectPtr();
    system.SetTransformInterest(allowed && go != nullptr && go->IsActive());
    if (s_ParticleRendererHooks.setSceneRenderingAllowed != nullptr)
        s_ParticleRendererHooks.setSceneRenderingAllowed(system, allowed);
}

// sRGB to linear for every 8-bit channel value, rounded to nearest.
struct ParticleLinearColourTable
{
    uint8_t values[256];
    ParticleLinearColourTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            const double c = i / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            values[i] = static_cast<uint8_t>(std::clamp(linear, 0.0, 1.0) * 255.0 + 0.5);
        }
    }
};
}

size_t ParticleSystem::GetRenderColors(ColorRGBA32* out, size_t count, bool linear)
{
    SyncJobs();
    const ParticleSystemParticles& ps = *m_Particles;
    const size_t n = std::min(count, ps.GetParticleCount());
    if (n == 0 || out == nullptr)
        return 0;
    std::copy(ps.color.begin(), ps.color.begin() + static_cast<std::ptrdiff_t>(n), out);
    if (m_Modules->m_ColorModule.enabled && s_ColorOverLifetimeStep != nullptr)
        s_ColorOverLifetimeStep(*m_Modules, ps, out, n);
    if (m_Modules->m_ColorBySpeedModule.enabled && s_ColorBySpeedStep != nullptr)
        s_ColorBySpeedStep(*m_Modules, ps, out, n);
    if (linear)
    {
        static const ParticleLinearColourTable s_Table;
        for (size_t i = 0; i < n; ++i)
        {
            out[i].r = s_Table.values[out[i].r];
            out[i].g = s_Table.values[out[i].g];
            out[i].b = s_Table.values[out[i].b];
        }
    }
    return n;
}

void SetParticleSystemRendererHooks(const ParticleSystemRendererHooks& hooks)
{
    s_ParticleRendererHooks = hooks;
}

void SetParticleRenderColorSteps(ParticleRenderColorStep colorOverLifetime, ParticleRenderColorStep colorBySpeed)
{
    s_ColorOverLifetimeStep = colorOverLifetime;
    s_ColorBySpeedStep = colorBySpeed;
}

ParticleSystemParticles& ParticleSystem::GetParticles()
{
    SyncJobs();
    return *m_Particles;
}

const ParticleSystemPlayback& ParticleSystem::GetPlayback()
{
    SyncJobs();
    return m_Playback;
}

size_t ParticleSystem::GetParticleCount()
{
    SyncJobs();
    return m_Particles->GetParticleCount();
}

void ParticleSystem::AddToManager()
{
    if (m_ManagerIndex >= 0)
        return;
    m_ManagerIndex = static_cast<int32_t>(s_ActiveSystems.size());
    s_ActiveSystems.push_back(this);
}

void ParticleSystem::RemoveFromManager()
{
    if (m_ManagerIndex < 0)
        return;
    const size_t index = static_cast<size_t>(m_ManagerIndex);
    ParticleSystem* last = s_ActiveSystems.back();
    s_ActiveSystems[index] = last;
    last->m_ManagerIndex = m_ManagerIndex;
    s_ActiveSystems.pop_back();
    m_ManagerIndex = -1;
}

namespace
{
// The manager's generator of automatic seeds.
XorShiftRandom s_SeedRandom{5489u};

int DestroyStoppedParticleGameObject(Object* object, void*)
{
    if (object != nullptr)
        DestroyObject(object);
    return 0;
}
}

bool ParticleSystem::IsActiveInHierarchy() const
{
    return m_GameObject != nullptr && m_GameObject->IsActive();
}

void ParticleSystem::ResetSeeds(bool withSubEmitters)
{
    ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    if (ro.autoRandomSeed)
        ro.randomSeed = s_SeedRandom.NextUInt();
    m_Playback.toEmitAccumulator = 0.0f;
    m_Playback.particleSpacing = 0.0f;
    m_Playback.emissionRandom.Seed(ro.randomSeed);
    m_Playback.startRandom4.Seed(ro.randomSeed);
    m_Modules->m_ForceModule.ResetSeeds(ro.randomSeed);
    m_Modules->m_CollisionModule.ResetSeeds(ro.randomSeed);
    m_Modules->m_ShapeModule.ResetSeed(ro);
    m_Modules->m_LightsModule.SeedRandom(ro.randomSeed);
    m_Modules->m_NoiseModule.ResetScrollOffset();
    if (!withSubEmitters)
        return;
    std::vector<ParticleSystem*> subEmitters;
    GetSubEmitterSystems(subEmitters);
    for (ParticleSystem* sub : subEmitters)
    {
        sub->SyncJobs();
        sub->ResetSeeds(false);
    }
}

void ParticleSystem::GatherSubEmitterLinks(bool scheduledOnly)
{
    m_SubEmitterLinks.clear();
    const SubModule& sub = m_Modules->m_SubModule;
    const size_t n = sub.GetSubEmittersCount();
    if (!sub.enabled || n == 0)
        return;
    std::vector<ParticleSystem*> systems(n);
    std::vector<int32_t> properties(n);
    std::vector<float> probabilities(n);
    size_t counts[SubModule::kTypeCount];
    const size_t found = sub.GetSubEmitters(systems.data(), properties.data(), probabilities.data(), counts);
    size_t slot = 0;
    for (int type = 0; type < SubModule::kTypeCount; ++type)
        for (size_t k = 0; k < counts[type] && slot < found; ++k, ++slot)
        {
            ParticleSystem* system = systems[slot];
            // Never into itself; manual sub-emitters have no event here.
            if (system == this || type == kSubEmitterManual)
                continue;
            if (scheduledOnly && !system->m_JobPending)
                continue;
            if (!scheduledOnly)
                system->SyncJobs();
            m_SubEmitterLinks.push_back(ParticleSubEmitterLink{system, type, properties[slot], probabilities[slot]});
        }
}

void ParticleSystem::EmitFromParent(const Vector3f& worldPosition, const Vector3f& worldVelocity, const ParticleInheritedStart& inherited, size_t count,
                                    size_t rateCount, const ParticleParentStep& step)
{
    // Particles of an event older than any of them could live are gone.
    if (count == 0 || (IsWorldPlaying() && step.elapsed >= LongestLifetime()))
        return;
    ParticleSystemUpdater updater(*this, true);
    updater.EnsureModuleStreams();
    m_Playback.invalidateProcedural = true;
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    // New particles start at the parent particle and leave along its
    // direction: a frame looking along the parent's velocity (its up axis
    // blended from this emitter's up towards its right as the two align, so
    // it never degenerates) times this emitter's own rotation, at the
    // parent's position; taken into this system's space when it simulates
    // locally.  A parent at rest keeps this emitter's own directions.
    const Matrix4x4f& emitter = m_Playback.emitterToWorld;
    const Matrix4x4f& worldToLocal = m_Playback.worldToLocal;
    Matrix4x4f look;
    look.SetIdentity();
    const float speed = Magnitude(worldVelocity);
    if (speed > 0.00001f)
    {
        const Vector3f z = worldVelocity / speed;
        Vector3f up(emitter.m_Data[4], emitter.m_Data[5], emitter.m_Data[6]);
        Vector3f right(emitter.m_Data[0], emitter.m_Data[1], emitter.m_Data[2]);
        up = SqrMagnitude(up) > 1e-20f ? Normalize(up) : Vector3f(0.0f, 1.0f, 0.0f);
        right = SqrMagnitude(right) > 1e-20f ? Normalize(right) : Vector3f(1.0f, 0.0f, 0.0f);
        const float c = std::fabs(Dot(z, up));
        const Vector3f blended = up * (1.0f - c) + right * c;
        Vector3f x = Cross(blended, z);
        x = SqrMagnitude(x) > 1e-20f ? Normalize(x) : right;
        look.SetPositionAndAxes(Vector3f(0.0f, 0.0f, 0.0f), x, Cross(z, x), z);
    }
    Matrix4x4f rotation = emitter;
    rotation.m_Data[12] = rotation.m_Data[13] = rotation.m_Data[14] = 0.0f;
    Matrix4x4f matrix;
    MultiplyMatrices3x4(look, rotation, matrix);
    matrix.m_Data[12] = worldPosition.x;
    matrix.m_Data[13] = worldPosition.y;
    matrix.m_Data[14] = worldPosition.z;
    // A local or custom space takes the world frame into its own.
    const bool local = ro.moveWithTransform != 1;
    if (local)
    {
        Matrix4x4f inLocal;
        MultiplyMatrices3x4(worldToLocal, matrix, inLocal);
        matrix = inLocal;
    }
    updater.parentEmission = true;
    updater.fireSubEmitters = false;
    updater.parentMatrix = matrix;
    updater.parentVelocity = ro.moveWithTransform == 1 ? worldVelocity : worldToLocal.MultiplyVector3(worldVelocity);
    const float length = std::max(ro.lengthInSec, 0.0001f);
    const float time = std::isfinite(inherited.timeOverride) ? std::clamp(inherited.timeOverride, 0.0f, 1.0f) * length : m_Playback.t;
    updater.inherited = inherited;
    updater.parentStep = step;
    // Each newborn lives its share of the parent's step and starts where the
    // parent was when it emitted it, back along the parent's velocity.
    // The newborns' own birth events lie as long ago as the parent's, and
    // so do their first trail points: the trail clock runs from as far back
    // through their catching up and is put back afterwards.
    const float elapsed = std::isfinite(step.elapsed) ? std::max(step.elapsed, 0.0f) : 0.0f;
    updater.parentStep.elapsed = elapsed;
    const float saved = m_Playback.subEmissionElapsed;
    float& trailClock = m_Modules->m_TrailModule.trailClock;
    const float clock = trailClock;
    m_Playback.subEmissionElapsed = elapsed;
    trailClock = clock - elapsed;
    updater.Spawn(std::min(rateCount, count), count, time, std::isfinite(step.length) ? step.length : 0.0f, 0.0f);
    trailClock = clock;
    m_Playback.subEmissionElapsed = saved;
}

void ParticleSystem::GetSubEmitterSystems(std::vector<ParticleSystem*>& out) const
{
    const SubModule& sub = m_Modules->m_SubModule;
    std::vector<ParticleSystem*> systems(sub.GetSubEmittersCount());
    size_t counts[SubModule::kTypeCount];
    systems.resize(sub.GetSubEmitters(systems.data(), nullptr, nullptr, counts));
    // Each system once, the system itself never.
    for (ParticleSystem* system : systems)
        if (system != this && std::find(out.begin(), out.end(), system) == out.end())
            out.push_back(system);
}

float ParticleSystem::LongestLifetime() const
{
    return ParticleSystemCurveMaximum(m_Modules->m_InitialModule.startLifetime);
}

float ParticleSystem::EvaluateStartDelay() const
{
    XorShiftRandom delayRandom(m_ReadOnlyState->randomSeed);
    return std::max(0.0f, ParticleSystemCurveValue(m_ReadOnlyState->startDelay, 0.0f, delayRandom.NextFloat()));
}

void ParticleSystem::RestartPlayback()
{
    ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    m_Playback.playState = 1;
    m_Playback.t = 0.0f;
    m_Playback.numLoops = 0;
    m_Playback.accumulatedDt = 0.0f;
    m_Playback.ringBufferIndex = 0;
    m_Playback.invalidateProcedural = false;
    m_Playback.supportsProcedural = SupportsProceduralSimulation();
    ResetSeeds();
    // A prewarmed cycle starts without a delay: the prewarm stands in for
    // the time before it.
    m_Playback.startDelay = ro.prewarm ? 0.0f : EvaluateStartDelay();
    m_Playback.delayT = m_Playback.startDelay;
}

bool ParticleSystem::GetLooping() const
{
    return m_ReadOnlyState->looping;
}

void ParticleSystem::SetLooping(bool looping)
{
    m_ReadOnlyState->looping = looping;
}

float ParticleSystem::GetSimulationSpeed() const
{
    return m_ReadOnlyState->simulationSpeed;
}

void ParticleSystem::SetSimulationSpeed(float speed)
{
    // A NaN takes the lower bound.
    m_ReadOnlyState->simulationSpeed = speed > 100.0f ? 100.0f : (speed >= 0.0f ? speed : 0.0f);
}

float ParticleSystem::GetStartDelay() const
{
    return m_ReadOnlyState->startDelay.GetScalar();
}

void ParticleSystem::SetStartDelay(float delay)
{
    MinMaxCurve& curve = m_ReadOnlyState->startDelay;
    curve.SetScalar(delay);
    curve.SetOptimized(curve.BuildCurves());
    ComputeStartDelay();
}

void ParticleSystem::ComputeStartDelay()
{
    const float delay = EvaluateStartDelay();
    // The delay runs out before the cycle's time moves (t stays 0).
    if (m_Playback.t == 0.0f)
    {
        const float waited = std::max(m_Playback.startDelay - m_Playback.delayT, 0.0f);
        m_Playback.delayT = std::max(delay - waited, 0.0f);
    }
    m_Playback.startDelay = delay;
}

void ParticleSystem::Play(bool allowPrewarm)
{
    if (!IsActiveInHierarchy())
        return;
    SyncJobs();
    ReserveForPlay();
    ParticleSystemPlayback& state = m_Playback;
    if (state.isSubEmitter)
    {
        // Its parent drives it this frame: it only becomes playing.
        if (state.playState != 1)
        {
            state.playState = 1;
            state.needRestart = true;
            AddToManager();
        }
        return;
    }
    if (state.needRestart)
    {
        RestartPlayback();
        if (m_ReadOnlyState->prewarm && allowPrewarm && m_ReadOnlyState->looping)
            Simulate(0.0f, true, true);
        if (!IsActiveInHierarchy())
            return;
    }
    state.playState = 1;
    state.stopEmitting = false;
    state.firstUpdateAfterPlay = true;
    SetTransformInterest(true);
    PrepareUpdate();
    state.needRestart = false;
    if (state.culled)
    {
        // Still unseen: it stays out of the updates from now on.
        TellParticleRenderer(*this, true);
        state.cullTime = ParticleHostCurrentTime();
        RemoveFromManager();
    }
    else
        AddToManager();
}

bool ParticleSystem::IsAliveAt(double now) const
{
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    const double lifetime = LongestLifetime();
    if (!ro.looping && now - m_Playback.cullTime + m_Playback.t > double(ro.lengthInSec) + lifetime)
        return false;
    return !(m_Playback.stopEmitting && now - m_Playback.stopTime > lifetime);
}

bool ParticleSystem::IsPlaying()
{
    SyncJobs();
    return m_Playback.playState == 1 && (!m_Playback.culled || IsAliveAt(ParticleHostCurrentTime()));
}

bool ParticleSystem::IsStopped()
{
    SyncJobs();
    return m_Playback.playState == 0 || (m_Playback.culled && !IsAliveAt(ParticleHostCurrentTime()));
}

void ParticleSystem::PostUpdate()
{
    // The collision and trigger modules' script messages, on the main thread
    // now that the update is complete.
    if (m_GameObject != nullptr)
    {
        if (m_Modules->m_CollisionModule.enabled && m_Particles->collisionMessages != 0)
            SendCollisionMessages(*m_Particles, *this);
        if (m_Modules->m_TriggerModule.enabled)
            SendTriggerMessage(*this, *m_Particles);
    }
    ClearTriggerLists(*m_Particles);
    CullIfInvisible();
    if (m_Playback.playState == 0)
        SetTransformInterest(false);
}

void ParticleSystem::CullIfInvisible()
{
    ParticleSystemPlayback& state = m_Playback;
    if (state.culled || !IsWorldPlaying() || ParticleRendererIsVisible(*this))
        return;
    const int32_t mode = m_ReadOnlyState->cullingMode;
    const bool cull = mode == 1 || mode == 2 || (mode == 0 && m_ReadOnlyState->looping && state.supportsProcedural && !state.invalidateProcedural);
    if (!cull)
        return;
    state.culled = true;
    state.cullTime = ParticleHostCurrentTime();
    RemoveFromManager();
}

void ParticleSystem::RendererBecameVisible()
{
    SyncJobs();
    ParticleSystemPlayback& state = m_Playback;
    // A system that was never culled has nothing to catch up.
    if (!state.culled)
        return;
    state.culled = false;
    if (state.playState != 1)
        return;
    const double now = ParticleHostCurrentTime();
    if (!IsAliveAt(now))
    {
        Stop(kStopEmittingAndClear);
        return;
    }
    const bool stopEmitting = state.stopEmitting;
    const double stopTime = state.stopTime;
    const bool needRestart = state.needRestart;
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    if (ro.cullingMode == 1)
    {
        // The missed time, within one cycle when looping.
        auto missed = [&ro](double span) { return static_cast<float>(ro.looping ? std::fmod(span, double(ro.lengthInSec)) : span); };
        if (stopEmitting && stopTime > state.cullTime)
        {
            // Stopped while unseen: emitting up to the stop, then not.
            state.stopEmitting = false;
            Simulate(missed(stopTime - state.cullTime), false, true);
            state.stopEmitting = true;
            Simulate(missed(now - stopTime), false, true);
        }
        else if (const float span = missed(now - state.cullTime); span > 0.0f)
            Simulate(span, false, true);
    }
    state.needRestart = false;
    Play(false);
    state.stopEmitting = stopEmitting;
    state.stopTime = stopTime;
    state.needRestart = needRestart;
}

void ParticleSystem::ReserveForPlay()
{
    // Capacity for what lives at once: the rate over the longest lifetime
    // and the bursts within one lifetime of each other.
    const InitialModule& initial = m_Modules->m_InitialModule;
    const EmissionModule& emission = m_Modules->m_EmissionModule;
    const float lifetime = ParticleSystemCurveMaximum(initial.startLifetime);
    double estimate = std::ceil(double(lifetime) * (double(ParticleSystemCurveMaximum(emission.rateOverTime)) + ParticleSystemCurveMaximum(emission.rateOverDistance)));
    double largestBurstSum = 0.0;
    for (size_t i = 0; i < emission.bursts.size(); ++i)
    {
        double sum = 0.0;
        for (size_t j = i; j < emission.bursts.size(); ++j)
            if (emission.bursts[j].time >= emission.bursts[i].time && emission.bursts[j].time <= emission.bursts[i].time + lifetime)
                sum += emission.bursts[j].countCurve.GetScalar();
        largestBurstSum = std::max(largestBurstSum, sum);
    }
    estimate += largestBurstSum;
    if (!(estimate >= 0.0))
        estimate = 0.0;
    double capacity = std::min(estimate, 50000.0);
    if (m_ReadOnlyState->ringBufferMode == 0)
        capacity = std::min(capacity, double(std::max(initial.maxNumParticles, 0)));
    m_Particles->Reserve(RoundUpParticles(static_cast<size_t>(capacity), 32));
}

void ParticleSystem::Pause()
{
    SyncJobs();
    m_Playback.playState = 2;
    RemoveFromManager();
}

void ParticleSystem::Clear()
{
    SyncJobs();
    // Render jobs may still read the store.
    ParticleSystemManager::DrainRenderJobHandles(true);
    m_Particles->Resize(0);
    ClearTriggerLists(*m_Particles);
    if (m_Particles->usesInsideTrigger)
        m_Particles->insideTrigger.ClearAll();
    m_Playback.proceduralEmissions.clear();
    m_Playback.supportsProcedural = SupportsProceduralSimulation();
    m_Playback.ringBufferIndex = 0;
    m_Playback.cullTime = 0.0;
    m_Playback.stopTime = 0.0;
    if (m_Playback.stopEmitting)
    {
        m_Playback.playState = 0;
        m_Modules->m_LightsModule.RecycleLights();
    }
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior)
{
    SyncJobs();
    m_Playback.needRestart = true;
    m_Playback.stopEmitting = true;
    m_Playback.stopTime = ParticleHostCurrentTime();
    if (behavior == kStopEmittingAndClear || (m_Particles->GetParticleCount() == 0 && m_Playback.proceduralEmissions.empty()))
        Clear();
}

bool ParticleSystem::EndIfFinished()
{
    if (!m_Playback.stopEmitting || m_Particles->GetParticleCount() != 0)
        return false;
    m_Playback.playState = 0;
    // A stopped system shows no lights.
    m_Modules->m_LightsModule.RecycleLights();
    RemoveFromManager();
    TellParticleRenderer(*this, false);
    RunStopAction();
    return true;
}

void ParticleSystem::RunStopAction()
{
    const int32_t action = m_ReadOnlyState->stopAction;
    if (action == 0 || m_Playback.isSubEmitter || m_GameObject == nullptr || !IsWorldPlaying())
        return;
    switch (action)
    {
    case 1:
        m_GameObject->SetActive(false);
        break;
    case 2:
        // Goes at the next delayed-call pass.
        if (DelayedCallManager* calls = DelayedCallManager::Instance())
            calls->Schedule(&DestroyStoppedParticleGameObject, m_GameObject->GetInstanceID(), nullptr, nullptr,
                            kRunFixedFrameRate | kRunDynamicFrameRate, -100.0f, 0.0f);
        break;
    case 3:
    {
        MessageData data;
        m_GameObject->SendMessageAny(kOnParticleSystemStopped, data);
        break;
    }
    default:
        ErrorString("Unexpected ParticleSystemStopAction");
        break;
    }
}

void ParticleSystem::EnsurePlayingForEmit()
{
    if (!IsActiveInHierarchy() || m_Playback.playState == 1)
        return;
    m_Playback.playState = 1;
    m_Playback.stopEmitting = true;
    m_Playback.firstUpdateAfterPlay = true;
    // A system its parent drives keeps the seeds its parent's play gave it.
    if (m_Playback.needRestart && !m_Playback.isSubEmitter)
        ResetSeeds();
    PrepareUpdate();
    m_Playback.supportsProcedural = SupportsProceduralSimulation();
    AddToManager();
}

namespace
{
// Script emission holds the shape's source data (mesh data, a skinned
// pose) for its own pass only, as the update does.
struct ShapeEmissionDataScope
{
    ShapeModule& shape;
    ~ShapeEmissionDataScope() { shape.ReleaseEmissionData(); }
};
}

void ParticleSystem::Emit(int count)
{
    if (count <= 0)
        return;
    SyncJobs();
    ParticleSystemManager::DrainRenderJobHandles(true);
    m_Playback.invalidateProcedural = true;
    // A stopped system plays in the stopping state: its particles live out
    // their lifetimes and the system then ends.
    EnsurePlayingForEmit();
    // The transform is read for this emission only: what the last update
    // cached stays in use until the next one (a script may move the
    // emitter, emit and move it back).
    const Matrix4x4f savedMatrix = m_Playback.emitterMatrix, savedEmitterToWorld = m_Playback.emitterToWorld;
    const Matrix4x4f savedLocalToWorld = m_Playback.localToWorld, savedWorldToLocal = m_Playback.worldToLocal;
    const Vector3f savedAppliedScale = m_Playback.appliedScale, savedEmitterScale = m_Playback.emitterScale;
    PrepareUpdate();
    {
        const ShapeEmissionDataScope held{m_Modules->m_ShapeModule};
        // Particles it replaces or that die at once fire its sub-emitters.
        GatherSubEmitterLinks(false);
        ParticleSystemUpdater updater(*this);
        updater.EnsureModuleStreams();
        const size_t c = m_Particles->GetParticleCount();
        updater.Spawn(0, static_cast<size_t>(count), m_Playback.t, 0.0f, 0.0f);
        updater.UpdateNewCurrentSizes(c);
    }
    m_Playback.emitterMatrix = savedMatrix;
    m_Playback.emitterToWorld = savedEmitterToWorld;
    m_Playback.localToWorld = savedLocalToWorld;
    m_Playback.worldToLocal = savedWorldToLocal;
    m_Playback.appliedScale = savedAppliedScale;
    m_Playback.emitterScale = savedEmitterScale;
}

namespace
{
// Room for n more particles: the granted count, the store sized to the old
// count plus the grant rounded up to 4 (capacity in multiples of 32).
size_t MakeRoomForScriptedParticles(ParticleSystemParticles& ps, size_t n, int32_t maxNumParticles, bool ringBuffer)
{
    const size_t c = ps.GetParticleCount();
    const size_t maxCount = static_cast<size_t>(std::max(maxNumParticles, 0));
    const size_t limit = ringBuffer ? c + n : (c >= maxCount ? c : std::min(maxCount, c + n));
    const size_t granted = std::min(limit - c, n);
    if (granted == 0)
        return 0;
    const size_t size = RoundUpParticles(c + granted, 4);
    ps.Reserve(RoundUpParticles(size, 32));
    ps.Resize(size);
    return granted;
}

bool ScriptRecordAsksFor3DRotation(const ParticleScriptRecord& r)
{
    return r.rotation.x != 0.0f || r.rotation.y != 0.0f || r.angularVelocity.x != 0.0f || r.angularVelocity.y != 0.0f;
}
}

void ParticleSystem::Emit(const ParticleEmitParams& params, int count)
{
    if (count <= 0)
        return;
    SyncJobs();
    ParticleSystemManager::DrainRenderJobHandles(true);
    m_Playback.invalidateProcedural = true;
    EnsurePlayingForEmit();
    PrepareUpdate();
    const ShapeEmissionDataScope held{m_Modules->m_ShapeModule};
    // Particles the ring buffer replaces fire their death sub-emitters.
    GatherSubEmitterLinks(false);
    ParticleSystemUpdater updater(*this, true);
    updater.EnsureModuleStreams();
    ParticleSystemParticles& ps = *m_Particles;
    const ParticleScriptRecord& given = params.particle;
    if (given.angularVelocity.x != 0.0f || given.angularVelocity.y != 0.0f || given.angularVelocity.z != 0.0f)
        ps.EnableAngularVelocity();
    if (ScriptRecordAsksFor3DRotation(given))
        ps.Enable3DRotation();
    if (given.startSize.x != given.startSize.y || given.startSize.y != given.startSize.z)
        ps.Enable3DSize();
    if (given.axisOfRotation.x != 0.0f || given.axisOfRotation.y != 0.0f || given.axisOfRotation.z != 0.0f)
        ps.EnableAxisOfRotation();

    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    const InitialModule& initial = m_Modules->m_InitialModule;
    const bool world = ro.moveWithTransform == 1;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    if (ro.moveWithTransform != 0)
        matrix = m_Playback.emitterMatrix;
    const float t = m_Playback.t / ro.lengthInSec;
    const size_t n = static_cast<size_t>(count);
    // One record per particle, rounded up to whole groups of four; each
    // unset field group is filled in a pass of its own, the sampled ones
    // drawing the start generator once per group.
    std::vector<ParticleScriptRecord> records(RoundUpParticles(n, 4), given);
    XorShiftRandom4& random = m_Playback.startRandom4;
    float draw[4];
    const auto drawGroup = [&]() { Store(draw, random.NextFloat()); };
    for (ParticleScriptRecord& r : records)
    {
        r.emitterVelocity = world ? m_Playback.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
        if (!params.positionSet)
            r.position = matrix.GetPosition();
        if (!params.velocitySet)
            r.velocity = matrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        if (!params.axisOfRotationSet)
            r.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    }
    if (!params.rotationSet)
        for (size_t g = 0; g < records.size(); g += 4)
        {
            if (ps.uses3DRotation)
            {
                drawGroup();
                for (size_t k = 0; k < 4; ++k)
                    records[g + k].rotation.x = ParticleSystemCurveValue(initial.startRotationX, t, draw[k]);
                drawGroup();
                for (size_t k = 0; k < 4; ++k)
                    records[g + k].rotation.y = ParticleSystemCurveValue(initial.startRotationY, t, draw[k]);
            }
            drawGroup();
            for (size_t k = 0; k < 4; ++k)
            {
                Vector3f& rotation = records[g + k].rotation;
                if (!ps.uses3DRotation)
                    rotation.x = rotation.y = 0.0f;
                rotation.z = ParticleSystemCurveValue(initial.startRotation, t, draw[k]);
            }
        }
    if (!params.rotationalSpeedSet)
        for (ParticleScriptRecord& r : records)
            r.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    if (!params.startSizeSet)
        for (size_t g = 0; g < records.size(); g += 4)
        {
            drawGroup();
            for (size_t k = 0; k < 4; ++k)
            {
                const float size = std::max(0.0f, ParticleSystemCurveValue(initial.startSize, t, draw[k]));
                records[g + k].startSize = Vector3f(size, size, size);
            }
            if (ps.uses3DSize)
            {
                drawGroup();
                for (size_t k = 0; k < 4; ++k)
                    records[g + k].startSize.y = std::max(0.0f, ParticleSystemCurveValue(initial.startSizeY, t, draw[k]));
                drawGroup();
                for (size_t k = 0; k < 4; ++k)
                    records[g + k].startSize.z = std::max(0.0f, ParticleSystemCurveValue(initial.startSizeZ, t, draw[k]));
            }
        }
    if (!params.startColorSet)
    {
        const MinMaxGradientInstance instance = GetMinMaxGradientInstance(initial.startColor);
        const float times[4] = {t, t, t, t};
        for (size_t g = 0; g < records.size(); g += 4)
        {
            drawGroup();
            ColorRGBA32 colours[4];
            EvaluateStartColours4(initial.startColor, instance, times, draw, colours);
            for (size_t k = 0; k < 4; ++k)
            {
                const ColorRGBA32 c = colours[k];
                records[g + k].color = static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
                                       static_cast<uint32_t>(c.a) << 24;
            }
        }
    }
    if (!params.randomSeedSet)
        for (size_t g = 0; g < records.size(); g += 4)
        {
            uint32_t seeds[4];
            Store(seeds, random.NextUInt());
            for (size_t k = 0; k < 4; ++k)
                records[g + k].randomSeed = seeds[k];
        }
    if (params.startLifetimeSet)
        for (ParticleScriptRecord& r : records)
            r.remainingLifetime = r.startLifetime;
    else
        for (size_t g = 0; g < records.size(); g += 4)
        {
            drawGroup();
            for (size_t k = 0; k < 4; ++k)
            {
                ParticleScriptRecord& r = records[g + k];
                r.remainingLifetime = r.startLifetime = std::max(0.00001f, ParticleSystemCurveValue(initial.startLifetime, t, draw[k]));
            }
        }
    for (ParticleScriptRecord& r : records)
        r.remainingLifetime = std::min(r.remainingLifetime, r.startLifetime);
    const size_t c = ps.GetParticleCount();
    const size_t granted = MakeRoomForScriptedParticles(ps, n, initial.maxNumParticles, ro.ringBufferMode != 0);
    if (granted == 0)
        return;
    const size_t padded = ps.GetParticleCount();
    ps.CopyFromScriptRecords(records.data(), granted, c);
    for (size_t i = c + granted; i < padded; ++i)
        ps.CopyFromScriptRecords(&records[granted - 1], 1, i);
    ShapeModule& shape = m_Modules->m_ShapeModule;
    if (shape.enabled && (!params.positionSet || params.applyShapeToPosition))
    {
        // A given velocity survives the shape's direction; a given axis of
        // rotation its axis.
        shape.PlaceNewParticles(m_Playback, ps, 0.0f, 0.0f, matrix, c, !params.axisOfRotationSet, granted);
        if (params.velocitySet)
            for (size_t i = c; i < c + granted; ++i)
                for (int a = 0; a < 3; ++a)
                    ps.velocity[a][i] = (&records[i - c].velocity.x)[a];
    }
    if (!params.velocitySet)
        for (size_t i = c; i < c + granted; ++i)
        {
            const float speed = ParticleSystemCurveValue(initial.startSpeed, t, ParticleRandom01(ps.randomSeed[i], kStartSpeedStream));
            for (int a = 0; a < 3; ++a)
                ps.velocity[a][i] *= speed;
        }
    if (m_Modules->m_LightsModule.enabled)
        m_Modules->m_LightsModule.FlagNewParticles(ps, c, granted);
    if (world && m_Modules->m_InheritVelocityModule.enabled)
        m_Modules->m_InheritVelocityModule.ApplyAtBirth(ps, c, c + granted, m_Playback.emitterVelocity);
    const size_t maxCount = static_cast<size_t>(std::max(initial.maxNumParticles, 0));
    updater.UpdateNewCurrentSizes(c);
    updater.FinishRequest(c, c, granted, maxCount);
}

void ParticleSystem::EmitOld(const ParticleScriptRecord& given)
{
    ParticleScriptRecord record = given;
    record.remainingLifetime = std::min(record.remainingLifetime, record.startLifetime);
    // NaN compares false: such a record is ignored too.
    if (!(record.remainingLifetime > 0.0f))
        return;
    SyncJobs();
    m_Playback.invalidateProcedural = true;
    EnsurePlayingForEmit();
    PrepareUpdate();
    const ShapeEmissionDataScope held{m_Modules->m_ShapeModule};
    ParticleSystemUpdater updater(*this, true);
    updater.EnsureModuleStreams();
    ParticleSystemParticles& ps = *m_Particles;
    if (record.angularVelocity.x != 0.0f || record.angularVelocity.y != 0.0f || record.angularVelocity.z != 0.0f)
        ps.EnableAngularVelocity();
    if ((record.flags & 2u) != 0 || ScriptRecordAsksFor3DRotation(record))
        ps.Enable3DRotation();
    if ((record.flags & 1u) != 0)
        ps.Enable3DSize();
    if (record.axisOfRotation.x != 0.0f || record.axisOfRotation.y != 0.0f || record.axisOfRotation.z != 0.0f)
        ps.EnableAxisOfRotation();
    record.emitterVelocity = m_ReadOnlyState->moveWithTransform == 1 ? m_Playback.emitterVelocity : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t c = ps.GetParticleCount();
    if (MakeRoomForScriptedParticles(ps, 1, m_Modules->m_InitialModule.maxNumParticles, m_ReadOnlyState->ringBufferMode != 0) == 0)
        return;
    for (size_t i = c; i < ps.GetParticleCount(); ++i)
        ps.CopyFromScriptRecords(&record, 1, i);
    ps.Resize(c + 1);
    updater.UpdateNewCurrentSizes(c);
}

void ParticleSystem::MainThreadUpdate(float time, bool procedural, bool fixedStep)
{
    PrepareUpdate();
    GatherSubEmitterLinks(false);
    // No update of the sub-emitters follows this one.
    m_Playback.simulatingAlone = true;
    UpdateForDelta(m_Playback.playState == 1 ? time : 0.0f, procedural, fixedStep);
    m_Playback.simulatingAlone = false;
    m_Modules->m_ShapeModule.ReleaseEmissionData();
    PostUpdate();
}

namespace
{
// The longest chain of sub-emitter lifetimes below a system (cycles end at
// a fixed depth).
float ParticleSubEmitterChainLifetime(const ParticleSystem& system, float (*lifetimeOf)(const ParticleSystem&), int depth)
{
    if (depth <= 0)
        return 0.0f;
    std::vector<ParticleSystem*> subEmitters;
    system.GetSubEmitterSystems(subEmitters);
    float longest = 0.0f;
    for (const ParticleSystem* sub : subEmitters)
        longest = std::max(longest, lifetimeOf(*sub) + ParticleSubEmitterChainLifetime(*sub, lifetimeOf, depth - 1));
    return longest;
}
}

bool ParticleSystem::Prewarm(float target, float& simulationTime)
{
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    const float hostFixed = ParticleHostFixedDeltaTime();
    const float fixed = hostFixed > 0.0f ? hostFixed : 0.02f;
    const float own = LongestLifetime();
    const float duration = ro.lengthInSec;
    if (!ro.looping && own + duration < target)
        return false;
    // Particles of sub-emitters outlive their parents' by their own
    // lifetimes.
    const float lifetime = own + ParticleSubEmitterChainLifetime(*this, [](const ParticleSystem& sub) { return sub.LongestLifetime(); }, 8);
    const float remainder = std::fmod(target, fixed);
    float start = target - lifetime - remainder;
    float length = lifetime + remainder;
    if (!ro.prewarm)
    {
        start = std::max(start, 0.0f);
        length = std::min(length, target);
    }
    simulationTime = length / std::max(ro.simulationSpeed, 0.001f);
    const float s0 = start < 0.0f ? start + duration * std::ceil(-start / duration) : start;
    m_Playback.t = std::fmod(s0, duration);

    // The emission accumulator as the skipped time would have left it.
    const float end = std::fabs(start) + s0;
    XorShiftRandom replay(ro.randomSeed);
    const EmissionModule& emission = m_Modules->m_EmissionModule;
    float accumulator = 0.0f;
    auto precisionIssue = [this] {
        DebugStringToFile("Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.", 0,
                          __FILE__, __LINE__, kError, GetInstanceID());
        return false;
    };
    // Times too large to step by the fixed step: the replay would never end.
    if (!(s0 + fixed > s0) || !(end + fixed > end) || !std::isfinite(s0) || !std::isfinite(end))
        return precisionIssue();
    for (float p = s0; p + fixed < end - 0.0001f;)
    {
        const float next = p + fixed;
        if (!(next > p) || !std::isfinite(next))
            return precisionIssue();
        if (emission.enabled)
        {
            const float from = std::fmod(p, duration), to = std::fmod(next, duration);
            const float rate = std::max(0.0f, ParticleSystemCurveValue(emission.rateOverTime, to / duration, replay.NextFloat()));
            const float elapsed = to >= from ? to - from : duration - from + to;
            accumulator += rate * elapsed;
            accumulator -= std::floor(accumulator);
        }
        p = next;
    }
    m_Playback.toEmitAccumulator = (start < 0.0f ? 1.0f - accumulator : accumulator) + 0.0001f;
    return true;
}

void ParticleSystem::Simulate(float time, bool restart, bool fixedStep)
{
    if (!std::isfinite(time))
        return;
    SyncJobs();
    // Render jobs of the last frame may still read the store it grows.
    ParticleSystemManager::DrainRenderJobHandles(true);
    if (!restart)
    {
        m_Playback.playState = 1;
        MainThreadUpdate(time, false, fixedStep);
    }
    else
    {
        Stop(kStopEmittingAndClear);
        m_Playback.needRestart = true;
        Play(false);
        if (m_Playback.playState != 1)
            return;
        const bool looping = m_ReadOnlyState->looping;
        float target = looping && time != 0.0f ? 0.0f : time;
        if (!(looping && time != 0.0f) && m_Playback.t == 0.0f)
        {
            target -= m_Playback.delayT;
            m_Playback.delayT = 0.0f;
        }
        float simulationTime = 0.0f;
        if (!Prewarm(std::max(target, 0.0f), simulationTime))
        {
            Stop(kStopEmittingAndClear);
            m_Playback.playState = 0;
            RemoveFromManager();
            RefreshSubEmitterRenderers();
            return;
        }
        MainThreadUpdate(simulationTime, m_Playback.supportsProcedural && !m_Playback.invalidateProcedural, fixedStep);
        if (looping && time != 0.0f)
            MainThreadUpdate(time, false, fixedStep);
    }
    m_Playback.playState = 2;
    m_Playback.needRestart = false;
    RemoveFromManager();
    RefreshSubEmitterRenderers();
}

void ParticleSystem::RefreshSubEmitterRenderers()
{
    // What the simulation emitted into them is drawn: their renderers'
    // bounds follow at the next bounds pass.
    std::vector<ParticleSystem*> subEmitters;
    GetSubEmitterSystems(subEmitters);
    for (ParticleSystem* sub : subEmitters)
        if (sub->GetParticleCount() > 0)
            TellParticleRenderer(*sub, true);
}

void ParticleSystem::GetBounds(Vector3f& boundsMin, Vector3f& boundsMax)
{
    SyncJobs();
    const size_t count = m_Particles->GetParticleCount();
    if (count > 0 && m_Playback.supportsProcedural && !m_Playback.invalidateProcedural)
    {
        // Travel along the emission axis over the longest lifetime, widened
        // on its own side by the fall under gravity over that time.
        const InitialModule& initial = m_Modules->m_InitialModule;
        const float lifetime = ParticleSystemCurveMaximum(initial.startLifetime);
        const float slowest = ParticleSystemCurveMinimum(initial.startSpeed);
        const float fastest = ParticleSystemCurveMaximum(initial.startSpeed);
        boundsMin = Vector3f(0.0f, 0.0f, std::min(0.0f, slowest * lifetime));
        boundsMax = Vector3f(0.0f, 0.0f, std::max(0.0f, fastest * lifetime));
        float nearTravel = slowest * lifetime, farTravel = fastest * lifetime;
        if (m_Modules->m_ShapeModule.enabled)
            m_Modules->m_ShapeModule.ComputeEmissionBounds(boundsMin, boundsMax, m_Playback.emitterScale, nearTravel, farTravel);
        Vector3f g = m_Playback.gravity;
        if (m_ReadOnlyState->moveWithTransform != 1)
            g = m_Playback.worldToLocal.MultiplyVector3(g);
        const Vector3f fall = g * (0.5f * lifetime * lifetime * initial.gravityModifier.GetScalar());
        for (int a = 0; a < 3; ++a)
        {
            const float d = (&fall.x)[a];
            if (d < 0.0f)
                (&boundsMin.x)[a] += d;
            else
                (&boundsMax.x)[a] += d;
        }
        // The velocity and force modules' reach over the longest lifetime,
        // each side moved outward by what points outward.
        const Matrix4x4f& worldToLocal = m_Playback.worldToLocal;
        auto grow = [&](const Vector3f& lo, const Vector3f& hi) {
            for (int a = 0; a < 3; ++a)
            {
                (&boundsMin.x)[a] += std::min(0.0f, (&lo.x)[a]);
                (&boundsMax.x)[a] += std::max(0.0f, (&hi.x)[a]);
            }
        };
        if (m_Modules->m_VelocityModule.enabled)
        {
            float box[6];
            m_Modules->m_VelocityModule.GetDisplacementBounds(box, worldToLocal, lifetime);
            grow(Vector3f(box[0], box[1], box[2]), Vector3f(box[3], box[4], box[5]));
        }
        if (m_Modules->m_ForceModule.enabled)
        {
            Vector3f lo, hi;
            m_Modules->m_ForceModule.CalculateProceduralBounds(lo, hi, worldToLocal, lifetime);
            grow(lo, hi);
        }
        return;
    }
    bool any = false;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f p(m_Particles->position[0][i], m_Particles->position[1][i], m_Particles->position[2][i]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            continue;
        if (!any)
        {
            boundsMin = boundsMax = p;
            any = true;
            continue;
        }
        boundsMin = Vector3f(std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y), std::min(boundsMin.z, p.z));
        boundsMax = Vector3f(std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y), std::max(boundsMax.z, p.z));
    }
    if (any)
        return;
    const Vector3f centre = m_ReadOnlyState->moveWithTransform == 1 ? m_Playback.emitterMatrix.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f margin(0.00001f, 0.00001f, 0.00001f);
    boundsMin = centre - margin;
    boundsMax = centre + margin;
}

namespace
{
// The shape's texture, read once per texture object on the main thread
// before the jobs emit with it.
void PrepareShapeTexture(ShapeModule& shape)
{
    const int32_t id = shape.m_Texture.m_InstanceID;
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    Texture2D* texture = object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
    const int32_t resolved = texture != nullptr ? id : 0;
    if (resolved == shape.cachedTextureID)
        return;
    shape.cachedTextureID = resolved;
    if (texture == nullptr)
    {
        shape.SetTexturePixels(nullptr, 0, 0);
        return;
    }
    if (!texture->IsReadable())
        DebugStringToFile("Ensure Read/Write is enabled on the Particle System's Texture.", 0, __FILE__, __LINE__, kError, id);
    const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
    std::vector<ColorRGBA32> pixels(width > 0 && height > 0 ? size_t(width) * size_t(height) : 0);
    if (texture->GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())))
        shape.SetTexturePixels(pixels.data(), width, height);
    else
        shape.SetTexturePixels(nullptr, 0, 0);
}
}

namespace
{
template<class T>
T* ResolveShapeObject(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

// A sprite source: its render geometry as tables (white slots: a sprite has
// no materials), rebuilt when the sprite changes, and held for the pass.
void PrepareShapeSprite(ShapeModule& shape, MeshObjectUserNode& user)
{
    user.Unlink();
    Sprite* sprite = ResolveShapeObject<Sprite>(shape.m_Sprite.m_InstanceID);
    const SharedMeshData* geometry = sprite != nullptr ? sprite->GetRenderData().GetGeometry() : nullptr;
    const int32_t id = geometry != nullptr ? sprite->GetInstanceID() : 0;
    if (id == 0 || id != shape.cachedMeshID || shape.cachedMaterialIndex != shape.m_MeshMaterialIndex ||
        shape.cachedUseMeshMaterialIndex != shape.m_UseMeshMaterialIndex || shape.cachedUseMeshColors != shape.m_UseMeshColors)
    {
        shape.cachedMeshID = 0;
        shape.cachedMaterialIndex = shape.m_MeshMaterialIndex;
        shape.cachedUseMeshMaterialIndex = shape.m_UseMeshMaterialIndex;
        shape.cachedUseMeshColors = shape.m_UseMeshColors;
        if (!shape.BuildMeshSamplingTables(geometry))
            DebugStringToFile("Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag", 0, __FILE__, __LINE__,
                              kScriptingWarning, id);
        else if (geometry != nullptr)
            shape.cachedMeshID = id;
    }
    if (shape.cachedMeshID != 0)
    {
        geometry->AddRef();
        shape.meshData = geometry;
    }
}

// Said at every pass that would place particles on a surface of no area,
// whichever geometry the shape takes them from.
void WarnOfZeroShapeArea(ParticleSystem& system, const ShapeModule& shape)
{
    if (shape.totalSize == 0.0f && shape.placementMode != kMeshVertex)
        DebugStringToFile("Particle System is trying to spawn on a mesh with zero surface area", 0, __FILE__, __LINE__, kScriptingWarning,
                          system.GetInstanceID());
}

// The shape's mesh source before a pass: resolved, checked and turned into
// tables when it changed, and its shared data taken for the pass.
void PrepareShapeMesh(ParticleSystem& system, ShapeModule& shape, MeshObjectUserNode& user, const Matrix4x4f& emitterMatrix)
{
    shape.ReleaseEmissionData();
    if (!shape.IsMeshType())
        return;
    if (shape.type == kShapeSprite)
    {
        PrepareShapeSprite(shape, user);
        WarnOfZeroShapeArea(system, shape);
        return;
    }
    Mesh* mesh = nullptr;
    Renderer* renderer = nullptr;
    SkinnedMeshRenderer* skinned = nullptr;
    if (shape.type == kShapeMesh)
        mesh = ResolveShapeObject<Mesh>(shape.m_Mesh.m_InstanceID);
    else if (shape.type == kShapeMeshRenderer)
    {
        MeshRenderer* meshRenderer = ResolveShapeObject<MeshRenderer>(shape.m_MeshRenderer.m_InstanceID);
        renderer = meshRenderer;
        mesh = meshRenderer != nullptr ? ResolveShapeObject<Mesh>(meshRenderer->GetMeshFromFilter()) : nullptr;
    }
    else if (shape.type == kShapeSkinnedMeshRenderer && (skinned = ResolveShapeObject<SkinnedMeshRenderer>(shape.m_SkinnedMeshRenderer.m_InstanceID)) != nullptr)
    {
        renderer = skinned;
        mesh = skinned->GetMesh();
    }
    const int32_t meshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    const bool stale = meshID == 0 || meshID != shape.cachedMeshID || shape.cachedMaterialIndex != shape.m_MeshMaterialIndex ||
                       shape.cachedUseMeshMaterialIndex != shape.m_UseMeshMaterialIndex || shape.cachedUseMeshColors != shape.m_UseMeshColors;
    if (stale)
    {
        user.Unlink();
        shape.cachedMeshID = 0;
        shape.cachedBoundsCenter = shape.cachedBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
        shape.BuildMeshSamplingTables(nullptr);
        if (mesh != nullptr && !mesh->GetReadable() && !mesh->GetKeepVertices())
        {
            DebugStringToFileFormat(__FILE__, __LINE__, kScriptingWarning,
                                    "Mesh %s requires Read/Write Enabled to be set in the importer to work on the particle system shape module", mesh->GetName());
            // Said once per assignment: the reference is dropped.
            if (shape.type == kShapeMesh)
                shape.m_Mesh.m_InstanceID = 0;
            else if (shape.type == kShapeMeshRenderer)
                shape.m_MeshRenderer.m_InstanceID = 0;
            else
                shape.m_SkinnedMeshRenderer.m_InstanceID = 0;
            mesh = nullptr;
        }
        if (mesh != nullptr)
        {
            shape.cachedMaterialIndex = shape.m_MeshMaterialIndex;
            shape.cachedUseMeshMaterialIndex = shape.m_UseMeshMaterialIndex;
            shape.cachedUseMeshColors = shape.m_UseMeshColors;
            mesh->AddObjectUser(user);
            const int32_t subMeshes = static_cast<int32_t>(mesh->GetSubMeshCount());
            shape.m_MeshMaterialIndex = subMeshes > 0 ? std::clamp(shape.m_MeshMaterialIndex, 0, subMeshes - 1) : 0;
            SharedMeshData* data = mesh->AcquireSharedMeshData();
            if (shape.BuildMeshSamplingTables(data))
            {
                shape.cachedMeshID = meshID;
                if (renderer != nullptr)
                {
                    const AABB& bounds = renderer->GetWorldAABB();
                    shape.cachedBoundsCenter = bounds.center, shape.cachedBoundsExtent = bounds.extent;
                }
                else if (!data->subMeshes.empty())
                    shape.cachedBoundsCenter = data->subMeshes[0].localAABB.center, shape.cachedBoundsExtent = data->subMeshes[0].localAABB.extent;
            }
            else
                DebugStringToFile("Mesh used in Particle System Shape Module is not valid, possibly due to missing read/write flag", 0, __FILE__, __LINE__,
                                  kScriptingWarning, meshID);
            data->Release();
        }
    }
    if (shape.cachedMeshID != 0 && mesh != nullptr)
    {
        shape.meshData = mesh->AcquireSharedMeshData();
        if (renderer != nullptr && shape.m_UseMeshColors)
            for (size_t j = 0, slot = 0; j < shape.meshData->subMeshes.size() && slot < shape.slotColors.size(); ++j)
                if (!shape.m_UseMeshMaterialIndex || static_cast<int32_t>(j) == shape.m_MeshMaterialIndex)
                    shape.slotColors[slot++] =
                        ShapeMaterialColor(j < renderer->GetMaterialCount() ? renderer->GetMaterial(static_cast<uint32_t>(j)) : 0);
        // The skinned source's particles start on its current pose, in the
        // system's own space (the finishing step applies the emitter's).
        Matrix4x4f worldToLocal;
        if (skinned != nullptr && Matrix4x4f::Invert3DAffine(emitterMatrix, worldToLocal))
            shape.skinning = skinned->PrepareParticleSkinning(worldToLocal);
    }
    WarnOfZeroShapeArea(system, shape);
}

void ShapeMeshModifiedMessage(void* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->ShapeMeshModified();
}

void ShapeMeshDeletedMessage(void* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->ShapeMeshDeleted();
}

void RegisterParticleSystemMessages()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &ShapeMeshModifiedMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete, &ShapeMeshDeletedMessage, nullptr);
}
}

void ParticleSystem::ShapeMeshModified()
{
    // The update reading the tables ends first.
    SyncJobs();
    m_Modules->m_ShapeModule.cachedMeshID = 0;
}

void ParticleSystem::ShapeMeshDeleted()
{
    SyncJobs();
    ShapeModule& shape = m_Modules->m_ShapeModule;
    shape.ReleaseEmissionData();
    shape.cachedMeshID = 0;
    shape.BuildMeshSamplingTables(nullptr);
}

void ParticleSystem::CacheTransform(Transform& own)
{
    ParticleSystemPlayback& state = m_Playback;
    // A shape on a renderer emits from that renderer's Transform, with all
    // its scales: its vertices are where the renderer draws them.
    Transform* shapeSource = GetShapeRendererTransform();
    Transform& t = shapeSource != nullptr ? *shapeSource : own;
    switch (shapeSource != nullptr ? 0 : m_ReadOnlyState->scalingMode)
    {
    case 0:
        state.emitterToWorld = t.GetLocalToWorldMatrix();
        state.appliedScale = t.GetWorldScaleLossy();
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        break;
    case 1:
        state.appliedScale = t.GetLocalScale();
        state.emitterToWorld = t.GetLocalToWorldMatrixNoScale();
        state.emitterToWorld.Scale(state.appliedScale);
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        break;
    default:
        state.emitterToWorld = t.GetLocalToWorldMatrixNoScale();
        state.appliedScale = Vector3f(1.0f, 1.0f, 1.0f);
        state.emitterScale = t.GetWorldScaleLossy();
        break;
    }
    // In a custom space the particles live in that Transform's frame, with
    // its scales, and start where the emitter is within it; when the
    // Transform is gone the emitter's own frame stands in for it.
    Transform* custom = GetCustomSimulationTransform();
    state.localToWorld = custom != nullptr ? custom->GetLocalToWorldMatrix() : state.emitterToWorld;
    if (!Matrix4x4f::Invert3DAffine(state.localToWorld, state.worldToLocal))
        state.worldToLocal.SetIdentity();
    if (custom != nullptr)
        MultiplyMatrices3x4(state.worldToLocal, state.emitterToWorld, state.emitterMatrix);
    else if (m_ReadOnlyState->moveWithTransform == 2)
        state.emitterMatrix.SetIdentity();
    else
        state.emitterMatrix = state.emitterToWorld;
}

Transform* ParticleSystem::GetShapeRendererTransform() const
{
    const ShapeModule& shape = m_Modules->m_ShapeModule;
    if (!shape.enabled)
        return nullptr;
    int32_t id = 0;
    if (shape.type == kShapeMeshRenderer)
        id = shape.m_MeshRenderer.m_InstanceID;
    else if (shape.type == kShapeSkinnedMeshRenderer)
        id = shape.m_SkinnedMeshRenderer.m_InstanceID;
    else if (shape.type == kShapeSpriteRenderer)
        id = shape.m_SpriteRenderer.m_InstanceID;
    const Zeruz::Component* renderer = id != 0 ? dynamic_cast<const Zeruz::Component*>(Object::IDToPointer(id)) : nullptr;
    GameObject* owner = renderer != nullptr ? renderer->GetGameObjectPtr() : nullptr;
    return owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
}

Transform* ParticleSystem::GetCustomSimulationTransform() const
{
    if (m_ReadOnlyState->moveWithTransform != 2 || m_ReadOnlyState->customSimulationSpace == 0)
        return nullptr;
    return dynamic_cast<Transform*>(Object::IDToPointer(m_ReadOnlyState->customSimulationSpace));
}

Matrix4x4f ParticleSystem::GetParticleSpaceToWorld() const
{
    Matrix4x4f m;
    m.SetIdentity();
    if (m_ReadOnlyState->moveWithTransform == 1)
        return m;
    if (Transform* custom = GetCustomSimulationTransform())
        return custom->GetLocalToWorldMatrix();
    if (Transform* source = m_ReadOnlyState->moveWithTransform == 0 ? GetShapeRendererTransform() : nullptr)
        return source->GetLocalToWorldMatrix();
    if (Transform* own = m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr)
        m = own->GetLocalToWorldMatrix();
    return m;
}

void ParticleSystem::UpdateForRender()
{
    SyncJobs();
    if (Transform* t = m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr)
        CacheTransform(*t);
}

void ParticleSystem::SetTransformInterest(bool on)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatch();
    Transform* t = m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr;
    if (dispatch == nullptr || s_TRSInterest < 0 || t == nullptr)
        return;
    const TransformAccess access = t->GetTransformAccess();
    if (dispatch->IsSystemInterested(access, s_TRSInterest) != on)
        dispatch->SetSystemInterested(access, s_TRSInterest, on);
}

uint64_t GetParticleSystemTransformInterestMask()
{
    return s_TRSInterest >= 0 ? 1ull << s_TRSInterest : 0;
}

void ParticleSystem::PrepareUpdate()
{
    if (m_Modules->m_LightsModule.enabled)
        m_Modules->m_LightsModule.Prepare();
    // The sources are chosen here, on the main thread, for the update that
    // runs next.
    if (m_Modules->m_ExternalForcesModule.enabled)
        m_Modules->m_ExternalForcesModule.GatherPending(static_cast<float>(ParticleHostCurrentTime()), &ReadForceFieldVolume);
    else
        m_Modules->m_ExternalForcesModule.ReleasePending();
    Transform* transform = m_GameObject != nullptr ? m_GameObject->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr)
    {
        Transform& t = *transform;
        CacheTransform(t);
        if (m_Modules->m_InitialModule.gravityModifier.GetScalar() != 0.0f)
            m_Playback.gravity = GetParticleGravity();
        FindRigidbodyVelocity(t);
    }
    // After the emitter matrix: a skinned source's pose is taken into the
    // system's space.
    if (m_Modules->m_ShapeModule.enabled)
    {
        PrepareShapeTexture(m_Modules->m_ShapeModule);
        if (!m_ShapeMeshUser)
            m_ShapeMeshUser = std::make_unique<MeshObjectUserNode>(this);
        PrepareShapeMesh(*this, m_Modules->m_ShapeModule, *m_ShapeMeshUser, m_Playback.emitterToWorld);
    }
    PrepareCollision();
}

void ParticleSystem::PrepareCollision()
{
    CollisionModule& collision = m_Modules->m_CollisionModule;
    // The last update's pushes go into the bodies before anything moves on.
    std::vector<ParticleCollisionForce>& forces = collision.GetColliderForces();
    if (!forces.empty())
    {
        if (const IRaycast* raycast = GetRaycastInterface())
            raycast->ApplyParticleCollisionForces(forces);
        forces.clear();
    }
    TriggerModule& trigger = m_Modules->m_TriggerModule;
    if (trigger.enabled)
    {
        // Each referenced component's game object gives its first collider.
        const RuntimeTypeRecord* colliderType = FindTypeByName("Collider");
        std::vector<Object*> colliders;
        for (const auto& slot : trigger.collisionShape)
        {
            const Zeruz::Component* component = dynamic_cast<const Zeruz::Component*>(Object::IDToPointer(slot.m_InstanceID));
            const GameObject* owner = component != nullptr ? component->GetGameObjectPtr() : nullptr;
            if (owner == nullptr || colliderType == nullptr)
                continue;
            for (size_t c = 0; c < owner->GetComponentCount(); ++c)
                if (Zeruz::Component* candidate = owner->ComponentAt(c); candidate != nullptr && candidate->IsDerivedFromType(colliderType))
                {
                    colliders.push_back(candidate);
                    break;
                }
        }
        trigger.PrepareFrame(std::move(colliders));
    }
    if (!collision.enabled)
        return;
    std::vector<CollisionPlane> planes;
    if (collision.type == CollisionModule::kPlanes)
        for (const auto& slot : collision.plane)
            if (Transform* t = dynamic_cast<Transform*>(Object::IDToPointer(slot.m_InstanceID)))
            {
                // The transform's up axis by its world rotation alone.
                const Vector3f n = t->GetLocalToWorldMatrixNoScale().MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
                planes.push_back(NormalizeCollisionPlane(n, -Dot(n, t->GetPosition()), t->GetInstanceID()));
            }
    collision.PrepareFrame(std::move(planes));
    IPhysics* physics = GetPhysicsModuleInterface();
    collision.sceneHandle = physics != nullptr && m_GameObject != nullptr ? physics->GetPhysicsSceneOf(*m_GameObject) : -1;
}

void ParticleSystem::FindRigidbodyVelocity(Transform& transform)
{
    ParticleSystemPlayback& state = m_Playback;
    IPhysics* physics = GetPhysicsModuleInterface();
    const RuntimeTypeRecord* rigidbodyType = physics != nullptr ? FindTypeByName("Rigidbody") : nullptr;
    Rigidbody* body = nullptr;
    if (rigidbodyType != nullptr && IsWorldPlaying() && m_ReadOnlyState->useRigidbodyForVelocity)
        for (Transform* t = &transform; t != nullptr && body == nullptr; t = t->GetParent())
            if (GameObject* owner = t->GetGameObjectPtr())
                body = static_cast<Rigidbody*>(owner->QueryComponentByType(rigidbodyType));
    if (body == nullptr || physics->IsRigidbodyKinematic(*body))
    {
        // No body (or one moved by hand): the emitter's own displacement.
        state.rigidbodyVelocityValid = false;
        state.rigidbodyHasOldPosition = false;
        return;
    }
    state.rigidbodyVelocity = physics->GetRigidbodyVelocity(*body);
    Transform* bodyTransform = body->GetGameObjectPtr() != nullptr ? body->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const Vector3f position = bodyTransform != nullptr ? bodyTransform->GetPosition() : state.rigidbodyPosition;
    if (!state.rigidbodyHasOldPosition || state.firstUpdateAfterPlay)
        state.rigidbodyOldPosition = position;
    state.rigidbodyPosition = position;
    state.rigidbodyHasOldPosition = true;
    state.rigidbodyVelocityValid = true;
}

void ParticleSystem::UpdateForDelta(float deltaTime, bool procedural, bool fixedStep)
{
    ParticleSystemUpdater updater(*this);
    ParticleSystemPlayback& state = m_Playback;
    const Vector3f position = state.emitterMatrix.GetPosition();
    if (state.firstUpdateAfterPlay)
    {
        state.oldPosition = position;
        state.firstUpdateAfterPlay = false;
    }
    if (deltaTime > 0.0001f)
    {
        const Vector3f emitterDisplacement = position - state.oldPosition;
        if (state.rigidbodyVelocityValid)
        {
            // The body's velocity, plus how far the emitter moved against
            // its body (a child swinging on a moving body).
            const Vector3f bodyDisplacement = state.rigidbodyPosition - state.rigidbodyOldPosition;
            state.emitterVelocity = state.rigidbodyVelocity + (emitterDisplacement - bodyDisplacement) * (1.0f / deltaTime);
            state.rigidbodyOldPosition = state.rigidbodyPosition;
        }
        else
            state.emitterVelocity = emitterDisplacement * (1.0f / deltaTime);
        state.oldPosition = position;
    }
    const float dt = deltaTime * std::max(m_ReadOnlyState->simulationSpeed, 0.0f);
    if (!(dt >= 0.00001f) || !std::isfinite(dt))
        return;
    updater.PrepareModuleState();
    updater.EnsureModuleStreams();
    // The last update's collision events have had their messages.
    m_Particles->collisionEvents.clear();
    float step = dt;
    const float maximum = ParticleHostMaximumParticleTimestep();
    if (fixedStep)
        step = IsWorldPlaying() ? ParticleHostFixedDeltaTime() : 0.02f;
    else if (maximum > 0.0f && dt > maximum)
        step = dt / std::ceil(dt / maximum);
    if (!(step >= 0.00001f))
        return;
    state.accumulatedDt += dt;
    updater.EmitOverDistance(dt);
    updater.UpdateLoop(step, procedural, fixedStep);
    if (procedural)
        updater.ProceduralBuild();
    updater.UpdateAllCurrentSizes();
    if (m_Modules->m_LightsModule.enabled)
        PlaceParticleLights();
}

void ParticleSystem::PlaceParticleLights()
{
    const ParticleSystemParticles& ps = *m_Particles;
    const size_t count = ps.GetParticleCount();
    // The lights take the particles' colours as they are drawn.
    std::vector<ColorRGBA32> colors(ps.color.begin(), ps.color.begin() + static_cast<std::ptrdiff_t>(count));
    if (m_Modules->m_ColorModule.enabled && s_ColorOverLifetimeStep != nullptr)
        s_ColorOverLifetimeStep(*m_Modules, ps, colors.data(), count);
    if (m_Modules->m_ColorBySpeedModule.enabled && s_ColorBySpeedStep != nullptr)
        s_ColorBySpeedStep(*m_Modules, ps, colors.data(), count);
    ParticleLightPlacement in;
    if (m_ReadOnlyState->moveWithTransform != 1)
        in.space = &m_Playback.localToWorld;
    in.emitterScale = m_Playback.emitterScale;
    const ParticleSystemRenderer* renderer = m_GameObject != nullptr ? m_GameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
    in.meshSizes = ps.uses3DSize && renderer != nullptr && renderer->GetData().m_RenderMode == kParticleRenderMesh;
    in.colors = colors.data();
    m_Modules->m_LightsModule.Update(ps, in, 0, count);
}

namespace
{
void ParticleSystemUpdateJob(void* userData)
{
    ParticleSystem* system = static_cast<ParticleSystem*>(userData);
    system->UpdateForDelta(system->m_PendingDelta);
}
}

void ParticleSystem::SyncJobs()
{
    if (!m_JobPending)
        return;
    m_JobPending = false;
    WaitForJobAndClear(m_UpdateJob);
    m_Modules->m_ShapeModule.ReleaseEmissionData();
    if (m_PendingDelta != 0.0f)
        PostUpdate();
}

namespace
{
struct ParticleRingBufferRange
{
    float x = 0.0f, y = 1.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferClamped(transfer, x, "x", 0.0f, 1.0f);
        TransferClamped(transfer, y, "y", 0.0f, 1.0f);
    }
};
}

namespace
{
// Constants, two constants, or curves the segmented form accepts.
bool IsClosedFormParticleCurve(const MinMaxCurve& curve)
{
    const uint16_t mode = curve.GetState();
    if (mode == kMinMaxCurveConstant || mode == kMinMaxCurveTwoConstants)
        return true;
    static const AnimationCurve empty;
    const AnimationCurve* maxCurve = curve.GetMaxCurve();
    if (SegmentedPolynomial::CheckCurve(maxCurve != nullptr ? *maxCurve : empty) != 0)
        return false;
    const AnimationCurve* minCurve = curve.GetMinCurve();
    return mode != kMinMaxCurveTwoCurves || SegmentedPolynomial::CheckCurve(minCurve != nullptr ? *minCurve : empty) == 0;
}
}

bool ParticleSystem::SupportsProceduralSimulation() const
{
    const ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    const ParticleSystemModules& m = *m_Modules;
    if (ro.moveWithTransform != 0 || ro.stopAction != 0 || m.m_EmissionModule.rateOverDistance.GetScalar() != 0.0f)
        return false;
    if (m.m_ExternalForcesModule.enabled || m.m_ClampVelocityModule.enabled || m.m_RotationBySpeedModule.enabled || m.m_CollisionModule.enabled ||
        m.m_TriggerModule.enabled || m.m_SubModule.enabled || m.m_NoiseModule.enabled)
        return false;
    // The trail mode decides, and counts as unpredictable while enabled
    // until its settings exist.
    if (m.m_TrailModule.enabled)
        return false;
    if (m.m_ShapeModule.enabled && !m.m_ShapeModule.SupportsProceduralSimulation())
        return false;
    // Rotation, velocity and force only with curves the closed form can
    // integrate; no orbit and no per-frame random force.
    const RotationModule& rotation = m.m_RotationModule;
    if (rotation.enabled)
        for (int a = rotation.separateAxes ? 0 : 2; a < 3; ++a)
            if (!IsClosedFormParticleCurve(rotation.AxisCurve(a)))
                return false;
    const VelocityModule& velocity = m.m_VelocityModule;
    if (velocity.enabled &&
        (!IsClosedFormParticleCurve(velocity.x) || !IsClosedFormParticleCurve(velocity.y) || !IsClosedFormParticleCurve(velocity.z) ||
         velocity.orbitalX.GetScalar() != 0.0f || velocity.orbitalY.GetScalar() != 0.0f || velocity.orbitalZ.GetScalar() != 0.0f ||
         velocity.radial.GetScalar() != 0.0f))
        return false;
    const ForceModule& force = m.m_ForceModule;
    if (force.enabled && (force.randomizePerFrame || !IsClosedFormParticleCurve(force.x) || !IsClosedFormParticleCurve(force.y) ||
                          !IsClosedFormParticleCurve(force.z)))
        return false;
    return m.m_InitialModule.gravityModifier.GetState() == kMinMaxCurveConstant &&
           std::isfinite(ParticleSystemCurveMaximum(m.m_InitialModule.startLifetime));
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(6);
    SyncJobs();
    ParticleSystemReadOnlyState& ro = *m_ReadOnlyState;
    [[maybe_unused]] const int32_t cullingModeBefore = ro.cullingMode;
    TransferClamped(transfer, ro.lengthInSec, "lengthInSec", 0.05f, 100000.0f);
    TransferClamped(transfer, ro.simulationSpeed, "simulationSpeed", 0.0f, 100.0f);
    TransferClamped(transfer, ro.stopAction, "stopAction", int32_t(0), int32_t(3));
    TransferClamped(transfer, ro.cullingMode, "cullingMode", int32_t(0), int32_t(3));
    TransferClamped(transfer, ro.ringBufferMode, "ringBufferMode", int32_t(0), int32_t(2));
    ParticleRingBufferRange range;
    range.x = ro.ringBufferLoopStart;
    range.y = ro.ringBufferLoopEnd;
    transfer.Transfer(range, "ringBufferLoopRange");
    ro.ringBufferLoopStart = range.x;
    ro.ringBufferLoopEnd = range.y;
    transfer.Transfer(ro.looping, "looping");
    transfer.Transfer(ro.prewarm, "prewarm");
    transfer.Transfer(ro.playOnAwake, "playOnAwake");
    transfer.Transfer(ro.useUnscaledTime, "useUnscaledTime");
    transfer.Transfer(ro.autoRandomSeed, "autoRandomSeed");
    transfer.Transfer(ro.useRigidbodyForVelocity, "useRigidbodyForVelocity");
    transfer.Align();
    constexpr bool kSafeReading = std::is_same_v<TransferFunction, SafeBinaryReader>;
    // Older data: version 1 kept the start delay as a plain float (taken
    // as it is) and had no scaling mode, which then meant the transform's
    // shape only; version 4 and below kept the simulation space as a bool,
    // true for particles that move with the transform.
    bool plainDelay = false, boolSpace = false;
    if constexpr (kSafeReading)
    {
        plainDelay = transfer.IsVersionSmallerOrEqual(1);
        boolSpace = transfer.IsVersionSmallerOrEqual(4);
    }
    if (plainDelay)
    {
        float delay = ro.startDelay.GetScalar();
        transfer.Transfer(delay, "startDelay");
        ro.startDelay.Reset(kMinMaxCurveConstant, delay);
    }
    else
        TransferMinMaxCurveNonNegative(transfer, ro.startDelay, "startDelay");
    transfer.Align();
    if (boolSpace)
    {
        bool withTransform = ro.moveWithTransform == 0;
        transfer.Transfer(withTransform, "moveWithTransform");
        if constexpr (kSafeReading)
            if (transfer.DidReadLastProperty())
                ro.moveWithTransform = withTransform ? 0 : 1;
    }
    else
        TransferClamped(transfer, ro.moveWithTransform, "moveWithTransform", int32_t(0), int32_t(2));
    transfer.Align();
    ParticleModuleReference<kCollisionPlaneTypeName> customSpace;
    customSpace.m_InstanceID = ro.customSimulationSpace;
    transfer.Transfer(customSpace, "moveWithCustomTransform");
    ro.customSimulationSpace = customSpace.m_InstanceID;
    if (plainDelay)
        ro.scalingMode = 2;
    else
        TransferClamped(transfer, ro.scalingMode, "scalingMode", int32_t(0), int32_t(2));
    bool seedOnly = false;
    if constexpr (kSafeReading)
        seedOnly = transfer.IsVersionSmallerOrEqual(3);
    if (seedOnly)
    {
        // Before the choice was stored, a seed of 0 meant a new one at every
        // Play.
        int32_t stored = 0;
        transfer.Transfer(stored, "randomSeed");
        if constexpr (kSafeReading)
            if (!transfer.DidReadLastProperty())
                stored = 0;
        ro.randomSeed = static_cast<uint32_t>(stored);
        ro.autoRandomSeed = stored == 0;
    }
    else
    {
        // A seed chosen at every Play is not part of the data: 0 is written
        // and what is read is passed over.
        int32_t seed = ro.autoRandomSeed ? 0 : static_cast<int32_t>(ro.randomSeed);
        transfer.Transfer(seed, "randomSeed");
        if constexpr (TransferFunction::IsReading())
            if (!ro.autoRandomSeed)
                ro.randomSeed = static_cast<uint32_t>(seed);
    }
    m_Modules->Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Read settings may no longer match what a closed-form run assumed.
        m_Playback.supportsProcedural = SupportsProceduralSimulation();
        m_Playback.invalidateProcedural = true;
    }
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Version 1 data kept the inherited velocity in the initial module.
        const float inherited = m_Modules->m_InitialModule.legacyInheritVelocity;
        if (inherited > 0.0f)
        {
            InheritVelocityModule& inherit = m_Modules->m_InheritVelocityModule;
            inherit.enabled = true;
            inherit.m_Curve.Reset(kMinMaxCurveConstant, inherited);
            m_Modules->m_InitialModule.legacyInheritVelocity = 0.0f;
        }
        // Data from before the culling modes took their present meaning.
        if (transfer.IsVersionSmallerOrEqual(5))
            ro.cullingMode = SupportsProceduralSimulation() ? 1 : 3;
    }
    // Now always simulated: a culled system resumes at once.
    if constexpr (TransferFunction::IsReading())
        if (cullingModeBefore != 3 && ro.cullingMode == 3)
            RendererBecameVisible();
}

RuntimeTypeRecord ParticleSystem::s_TypeRecord;
ZERUZ_IMPLEMENT_TRANSFER(ParticleSystem)

// --- hierarchies ---------------------------------------------------------------------------

namespace
{
template<class F>
void ForEachParticleSystemBelow(Transform& transform, bool withChildren, F&& f)
{
    if (GameObject* go = transform.GetGameObjectPtr())
        if (ParticleSystem* system = go->QueryComponent<ParticleSystem>())
            f(*system);
    if (!withChildren)
        return;
    for (size_t i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ForEachParticleSystemBelow(*child, true, f);
}
}

namespace
{
// The sub-emitters met so far: a system among them is driven by one handled
// earlier and is not handled on its own.
struct ParticleHierarchyList
{
    std::vector<ParticleSystem*> systems;
    ParticleHierarchyList() { systems.reserve(32); }
    bool Contains(const ParticleSystem& system) const { return std::find(systems.begin(), systems.end(), &system) != systems.end(); }
};
}

void PlayParticleSystems(Transform& root, bool withChildren)
{
    ParticleHierarchyList list;
    ForEachParticleSystemBelow(root, withChildren, [&list](ParticleSystem& system) {
        const bool listed = list.Contains(system);
        system.GetSubEmitterSystems(list.systems);
        if (!listed)
            system.Play();
        else if (system.GetGameObjectPtr() != nullptr && system.GetGameObjectPtr()->IsActive())
        {
            system.SyncJobs();
            system.SetTransformInterest(true);
            system.PrepareUpdate();
        }
    });
}

void StopParticleSystems(Transform& root, bool withChildren, ParticleSystemStopBehavior behavior)
{
    ParticleHierarchyList list;
    ForEachParticleSystemBelow(root, withChildren, [&list, behavior](ParticleSystem& system) {
        const bool listed = list.Contains(system);
        const size_t first = list.systems.size();
        system.GetSubEmitterSystems(list.systems);
        if (behavior == kStopEmittingAndClear)
            for (size_t i = first; i < list.systems.size(); ++i)
                list.systems[i]->Stop(kStopEmittingAndClear);
        if (!listed)
            system.Stop(behavior);
    });
}

void SetParticlePlayOnAwakeBelow(Transform& transform, bool value)
{
    GameObject* go = transform.GetGameObjectPtr();
    ParticleSystem* system = go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
    if (system == nullptr)
        return;
    system->SyncJobs();
    system->GetReadOnlyState().playOnAwake = value;
    for (size_t i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            SetParticlePlayOnAwakeBelow(*child, value);
}

namespace
{
int s_HierarchyInterest = -1;

// A system whose children changed hands its playOnAwake to the systems
// below it, so a system joining a hierarchy plays on awake as it does.
void OnParticleSystemHierarchyChanged(const TransformAccess* accesses, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (Transform* t = accesses[i].hierarchy->transform[accesses[i].index])
            if (GameObject* go = t->GetGameObjectPtr())
                if (ParticleSystem* system = go->QueryComponent<ParticleSystem>())
                    SetParticlePlayOnAwakeBelow(*t, system->GetReadOnlyState().playOnAwake);
}
}

void SimulateParticleSystems(Transform& root, bool withChildren, float time, bool restart, bool fixedStep)
{
    ParticleHierarchyList list;
    ForEachParticleSystemBelow(root, withChildren, [&](ParticleSystem& system) {
        const bool listed = list.Contains(system);
        system.GetSubEmitterSystems(list.systems);
        if (!listed)
            system.Simulate(time, restart, fixedStep);
    });
}

void ClearParticleSystems(Transform& root, bool withChildren)
{
    ParticleHierarchyList list;
    ForEachParticleSystemBelow(root, withChildren, [&list](ParticleSystem& system) {
        const bool listed = list.Contains(system);
        const size_t first = list.systems.size();
        system.GetSubEmitterSystems(list.systems);
        for (size_t i = first; i < list.systems.size(); ++i)
            list.systems[i]->Clear();
        if (!listed)
            system.Clear();
    });
}

namespace
{
// Counts the manager's frames, for the sub-emitter marks.
uint32_t s_SubEmitterMarkFrame = 0;
}

// What the manager's frame sets on the systems it updates.
struct ParticleSystemManagerAccess
{
    static ParticleSystemPlayback& Playback(ParticleSystem& system) { return system.m_Playback; }

    // Marks the sub-emitters of a listed system, and theirs through those
    // that are not listed themselves.
    static void MarkSubEmitters(ParticleSystem& system, std::vector<ParticleSystem*>& scratch)
    {
        const size_t first = scratch.size();
        system.GetSubEmitterSystems(scratch);
        for (size_t i = first; i < scratch.size(); ++i)
        {
            ParticleSystem& sub = *scratch[i];
            sub.SyncJobs();
            ParticleSystemPlayback& state = sub.m_Playback;
            state.stopEmitting = true;
            state.invalidateProcedural = true;
            // Marked already this frame (also ends cycles); a mark left
            // from an earlier frame on a system that left the list is not.
            if (state.isSubEmitter && state.subEmitterMarkFrame == s_SubEmitterMarkFrame)
                continue;
            state.isSubEmitter = true;
            state.subEmitterMarkFrame = s_SubEmitterMarkFrame;
            if (sub.m_ManagerIndex < 0)
            {
                // Driven by its parent, it plays while it is listed; with
                // nothing left it ends at the frame's end.
                if (sub.IsActiveInHierarchy())
                {
                    state.playState = 1;
                    sub.AddToManager();
                    TellParticleRenderer(sub, true);
                }
                MarkSubEmitters(sub, scratch);
            }
        }
        scratch.resize(first);
    }

    // The listed systems, each before the sub-emitters it drives (a cycle is
    // cut where the walk meets it again): reverse post-order from the
    // unmarked systems first.
    static std::vector<ParticleSystem*> UpdateOrder(const std::vector<ParticleSystem*>& listed)
    {
        std::vector<ParticleSystem*> post;
        std::unordered_set<ParticleSystem*> seen;
        std::vector<ParticleSystem*> children;
        struct Frame
        {
            ParticleSystem* system;
            std::vector<ParticleSystem*> children;
            size_t next;
        };
        const auto walk = [&](ParticleSystem* root) {
            if (!seen.insert(root).second)
                return;
            std::vector<Frame> stack;
            stack.push_back(Frame{root, {}, 0});
            root->GetSubEmitterSystems(stack.back().children);
            while (!stack.empty())
            {
                Frame& top = stack.back();
                if (top.next < top.children.size())
                {
                    ParticleSystem* child = top.children[top.next++];
                    if (child->m_ManagerIndex < 0 || !seen.insert(child).second)
                        continue;
                    Frame frame{child, {}, 0};
                    child->GetSubEmitterSystems(frame.children);
                    stack.push_back(std::move(frame));
                    continue;
                }
                post.push_back(top.system);
                stack.pop_back();
            }
        };
        for (ParticleSystem* system : listed)
            if (!system->m_Playback.isSubEmitter)
                walk(system);
        for (ParticleSystem* system : listed)
            walk(system);
        std::reverse(post.begin(), post.end());
        return post;
    }

    // This frame's world-query budgets: the whole particle count at High
    // quality, the quality level's budget shared at Medium and Low (Low one
    // frame in five), 0 otherwise.
    static void DistributeCollisionBudgets(const std::vector<ParticleSystem*>& updates)
    {
        std::vector<ParticleSystem*> sharing;
        std::vector<int> counts;
        for (ParticleSystem* system : updates)
        {
            CollisionModule& collision = system->m_Modules->m_CollisionModule;
            if (!collision.enabled || collision.type != CollisionModule::kWorld)
                continue;
            const bool active = system->GetGameObjectPtr() != nullptr && system->GetGameObjectPtr()->IsActive();
            if (!collision.TakesPartInBudget() || !active)
                continue;
            const int count = static_cast<int>(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            if (collision.quality == CollisionModule::kQualityHigh)
                collision.SetQueryBudget(count);
            else
            {
                sharing.push_back(system);
                counts.push_back(count);
            }
        }
        std::vector<int> shares(sharing.size());
        DistributeParticleRaycastBudget(GetParticleRaycastBudget(), counts.data(), shares.data(), sharing.size());
        for (size_t i = 0; i < sharing.size(); ++i)
            sharing[i]->m_Modules->m_CollisionModule.SetQueryBudget(shares[i]);
    }
};

// --- manager -------------------------------------------------------------------------------

namespace ParticleSystemManager
{
namespace
{
// Completes every listed system; one that leaves the list on completion
// (culled) has its place taken by the last, which is completed next.
void SyncListedParticleSystems(bool clearSubEmitterMarks)
{
    for (size_t i = 0; i < s_ActiveSystems.size();)
    {
        ParticleSystem* system = s_ActiveSystems[i];
        system->SyncJobs();
        if (i < s_ActiveSystems.size() && s_ActiveSystems[i] == system)
        {
            if (clearSubEmitterMarks)
                ParticleSystemManagerAccess::Playback(*system).isSubEmitter = false;
            ++i;
        }
    }
}
}

void BeginUpdateAll()
{
    SyncListedParticleSystems(true);
    ++s_SubEmitterMarkFrame;
    std::vector<ParticleSystem*> scratch;
    for (size_t i = 0; i < s_ActiveSystems.size(); ++i)
        ParticleSystemManagerAccess::MarkSubEmitters(*s_ActiveSystems[i], scratch);
    // Sub-emitters are driven by their parents: each is updated once, in a
    // job that follows every job emitting into it.
    const std::vector<ParticleSystem*> updates = ParticleSystemManagerAccess::UpdateOrder(s_ActiveSystems);
    DrainRenderJobHandles(true);
    ParticleSystemManagerAccess::DistributeCollisionBudgets(updates);
    for (ParticleSystem* system : updates)
    {
        float delta = 0.0f;
        if (ParticleSystemManagerAccess::Playback(*system).playState == 1)
            delta = system->GetReadOnlyState().useUnscaledTime ? ParticleHostUnscaledDeltaTime() : ParticleHostDeltaTime();
        system->m_PendingDelta = delta;
        system->PrepareUpdate();
    }
    for (ParticleSystem* system : updates)
        system->m_JobPending = true;
    for (ParticleSystem* system : updates)
        system->GatherSubEmitterLinks(true);
    // Every job that touches a system (its own update, or a parent's that
    // emits into it) waits for the one before it: parents sharing a
    // sub-emitter take turns, and the sub-emitter follows them all.
    JobBatcher batcher(0, 100);
    std::unordered_map<ParticleSystem*, JobWaitHandle> lastTouch;
    // The first system this frame that emits into each sub-emitter: a
    // second is told, once per frame and shared system, and takes its turn.
    std::unordered_map<ParticleSystem*, ParticleSystem*> spawner;
    bool physicsSynced = false;
    for (ParticleSystem* system : updates)
    {
        // Jobs query the physics scene without synchronising it themselves:
        // Transform changes since the last step reach it before the first.
        const ParticleSystemModules& modules = system->GetModules();
        if (!physicsSynced && ((modules.m_CollisionModule.enabled && modules.m_CollisionModule.type == CollisionModule::kWorld) ||
                                  modules.m_TriggerModule.enabled))
        {
            physicsSynced = true;
            if (IPhysics* physics = GetPhysicsModuleInterface())
                physics->SyncTransforms();
        }
        for (const ParticleSubEmitterLink& link : system->GetSubEmitterLinks())
        {
            auto placed = spawner.try_emplace(link.system, system);
            if (!placed.second && placed.first->second != system && placed.first->second != nullptr)
            {
                DebugStringToFile("Sub-emitters must be children of the system that spawns them", 0, __FILE__, __LINE__, kError,
                                  system->GetInstanceID());
                placed.first->second = nullptr;
            }
        }
        std::vector<JobWaitHandle> waits;
        const auto waitFor = [&](ParticleSystem* touched) {
            auto found = lastTouch.find(touched);
            if (found != lastTouch.end())
                waits.push_back(found->second);
        };
        waitFor(system);
        for (const ParticleSubEmitterLink& link : system->GetSubEmitterLinks())
            waitFor(link.system);
        JobWaitHandle dependency;
        if (waits.size() == 1)
            dependency = waits[0];
        else if (waits.size() > 1)
            batcher.CombineDependencies(dependency, waits.data(), static_cast<unsigned>(waits.size()));
        batcher.ScheduleJob(system->m_UpdateJob, &ParticleSystemUpdateJob, system, dependency);
        lastTouch[system] = system->m_UpdateJob;
        for (const ParticleSubEmitterLink& link : system->GetSubEmitterLinks())
            lastTouch[link.system] = system->m_UpdateJob;
    }
    batcher.Kick();
    // World queries read the physics scene, which the frame goes on to step:
    // those systems complete here.
    for (ParticleSystem* system : updates)
        if ((system->GetModules().m_CollisionModule.enabled && system->GetModules().m_CollisionModule.type == CollisionModule::kWorld) ||
            system->GetModules().m_TriggerModule.enabled)
            system->SyncJobs();
}

void EndUpdateAll()
{
    size_t i = 0;
    while (i < s_ActiveSystems.size())
    {
        ParticleSystem* system = s_ActiveSystems[i];
        system->SyncJobs();
        // Culled on completion, it left the list, but may end all the same;
        // a system that left has its place taken by the last, examined next.
        const bool listed = i < s_ActiveSystems.size() && s_ActiveSystems[i] == system;
        const bool ended = system->EndIfFinished();
        if (listed && !ended)
            ++i;
    }
}

namespace
{
struct ParticleRenderJobNode : AtomicStackLink
{
    JobWaitHandle handle;
};
AtomicStack s_RenderJobHandles;
std::atomic<int32_t> s_RenderJobsAwaitingSchedule{0};
// The count reaches zero only under the lock, so a drain that found it
// above zero under the lock cannot miss the wake-up.
std::mutex s_RenderJobsScheduleMutex;
std::condition_variable s_RenderJobsScheduled;
}

void ExpectRenderJobHandle()
{
    s_RenderJobsAwaitingSchedule.fetch_add(1, std::memory_order_acq_rel);
}

void RenderJobHandleScheduled(const JobWaitHandle& handle)
{
    PushRenderJobHandle(handle);
    std::lock_guard<std::mutex> lock(s_RenderJobsScheduleMutex);
    if (s_RenderJobsAwaitingSchedule.fetch_sub(1, std::memory_order_acq_rel) == 1)
        s_RenderJobsScheduled.notify_all();
}

void RenderJobHandleDropped()
{
    std::lock_guard<std::mutex> lock(s_RenderJobsScheduleMutex);
    if (s_RenderJobsAwaitingSchedule.fetch_sub(1, std::memory_order_acq_rel) == 1)
        s_RenderJobsScheduled.notify_all();
}

void PushRenderJobHandle(const JobWaitHandle& handle)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ParticleRenderJobNode), alignof(ParticleRenderJobNode));
    ParticleRenderJobNode* node = new (memory) ParticleRenderJobNode();
    node->handle = handle;
    s_RenderJobHandles.Push(node);
}

void DrainRenderJobHandles(bool wait)
{
    // Jobs the render thread has yet to schedule read the store too.  The
    // render thread may be a whole frame behind: sleep rather than take the
    // processor it and the rasteriser need.
    if (wait && s_RenderJobsAwaitingSchedule.load(std::memory_order_acquire) > 0)
    {
        std::unique_lock<std::mutex> lock(s_RenderJobsScheduleMutex);
        s_RenderJobsScheduled.wait(lock, [] { return s_RenderJobsAwaitingSchedule.load(std::memory_order_acquire) <= 0; });
    }
    AtomicStackLink* link = s_RenderJobHandles.PopAll();
    while (link != nullptr)
    {
        ParticleRenderJobNode* node = static_cast<ParticleRenderJobNode*>(link);
        link = link->next.load(std::memory_order_acquire);
        if (wait)
            WaitForJobAndClear(node->handle);
        node->~ParticleRenderJobNode();
        ZERUZ_FREE(kMemTempJobAlloc, node);
    }
}

void SyncAll()
{
    SyncListedParticleSystems(false);
}

size_t GetActiveCount()
{
    return s_ActiveSystems.size();
}
}

int GetParticleRaycastBudget()
{
    const QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr || settings->GetCurrentIndex() < 0 || static_cast<size_t>(settings->GetCurrentIndex()) >= settings->m_QualitySettings.size())
        return 4;
    return settings->GetCurrent().particleRaycastBudget;
}

void DistributeParticleRaycastBudget(int budget, const int* particleCounts, int* shares, size_t count)
{
    if (count == 0)
        return;
    int left = std::max(budget, 0);
    const int each = std::max(left / static_cast<int>(count), 0);
    for (size_t i = 0; i < count; ++i)
    {
        shares[i] = std::max(std::min(each, particleCounts[i]), 0);
        left = std::max(left - shares[i], 0);
    }
    for (size_t i = 0; i < count; ++i)
    {
        const int more = std::min(std::max(particleCounts[i] - shares[i], 0), left);
        shares[i] += more;
        left -= more;
    }
}

void CullParticleSystemLights(const LightCullingView* view, VisibleLights* lights, int type, uint64_t* added)
{
    if (view == nullptr || lights == nullptr)
        return;
    // The frame's updates have completed before culling reads their lights.
    for (ParticleSystem* system : s_ActiveSystems)
    {
        LightsModule& module = system->GetModules().m_LightsModule;
        if (module.enabled)
            module.AddVisibleLights(*view, *lights, added, type);
    }
}

namespace
{
// The engine's particle interface: completes every listed system's job.
class ParticlesModule : public IParticleSystem
{
public:
    void SyncAllJobs() override { ParticleSystemManager::SyncAll(); }
};
ParticlesModule* s_ParticlesModule = nullptr;

void CreateParticlesModule()
{
    // Older data stored the simulation speed as "speed".
    RegisterSerializedFieldRename("ParticleSystem", "speed", "simulationSpeed");
    if (TransformChangeDispatch* d = GetTransformChangeDispatch(); d != nullptr && s_TRSInterest < 0)
    {
        s_TRSInterest = d->RegisterSystem("gParticleSystemTRSInterest",
                                          KindBit(kTransformChangePosition) | KindBit(kTransformChangeRotation) | KindBit(kTransformChangeScale));
        ParticleSystemRenderer::SetSystemTransformInterest(GetParticleSystemTransformInterestMask());
    }
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch(); d != nullptr && s_HierarchyInterest < 0)
        s_HierarchyInterest = d->RegisterSystemForType("gParticleSystemHierarchyInterest", TypeOf<ParticleSystem>(), kHierarchyChangeChildren,
                                                       &OnParticleSystemHierarchyChanged);
    if (s_ParticlesModule != nullptr)
        return;
    s_ParticlesModule = new ParticlesModule();
    SetParticleSystemModuleInterface(s_ParticlesModule);
    SetParticleLightRelease(&ReleaseParticleLightRecord);
    GetExtraLightsCallbacks().Register(&CullParticleSystemLights);
    CreateExternalForceComponentList();
    CreateParticleSystemPropertyBinding();
}

void DestroyParticlesModule()
{
    ParticleSystemRenderer::SetSystemTransformInterest(0);
    if (TransformChangeDispatch* d = GetTransformChangeDispatch())
        d->UnregisterSystem(s_TRSInterest);
    if (TransformHierarchyChangeDispatch* d = GetTransformHierarchyChangeDispatch())
        d->UnregisterSystem(s_HierarchyInterest);
    DestroyParticleSystemPropertyBinding();
    SetParticleSystemModuleInterface(nullptr);
    GetExtraLightsCallbacks().Unregister(&CullParticleSystemLights);
    DestroyExternalForceComponentList();
    delete s_ParticlesModule;
    s_ParticlesModule = nullptr;
}

void ListParticleSystemModuleClasses()
{
    SetParticleSystemModuleClass(0, TypeOf<ParticleSystem>(), TypeOf<Transform>());
    SetRuntimeModuleStages(kModuleParticleSystem, &CreateParticlesModule, &DestroyParticlesModule);
    // The shape's mesh messages, resolved with every other class's.
    RegisterParticleSystemMessages();
}
}

void RegisterParticleSystemClasses()
{
    // Dying particles fire their system's death sub-emitters.
    SetParticleDeathHandler(&ParticleSystemUpdater::OnParticleDeath);
    RegisterObjectClass(&ParticleSystem::s_TypeRecord, {"ParticleSystem", "", 198, TypeOf<Zeruz::Component>(), false, true},
        &ProduceObjectOfClass<ParticleSystem>, sizeof(ParticleSystem), "ParticleSystem", &ListParticleSystemModuleClasses);
    RegisterParticleSystemRendererClass();
}

namespace
{
ParticleSystemModuleHost s_ParticleHost;
}

void SetParticleSystemModuleHost(const ParticleSystemModuleHost& host)
{
    s_ParticleHost = host;
}

const ParticleSystemModuleHost& GetParticleSystemModuleHost()
{
    return s_ParticleHost;
}

float ParticleHostDeltaTime()
{
    return s_ParticleHost.deltaTime != nullptr ? s_ParticleHost.deltaTime() : 0.0f;
}

float ParticleHostUnscaledDeltaTime()
{
    return s_ParticleHost.unscaledDeltaTime != nullptr ? s_ParticleHost.unscaledDeltaTime() : 0.0f;
}

float ParticleHostFixedDeltaTime()
{
    return s_ParticleHost.fixedDeltaTime != nullptr ? s_ParticleHost.fixedDeltaTime() : 0.02f;
}

float ParticleHostMaximumParticleTimestep()
{
    return s_ParticleHost.maximumParticleTimestep != nullptr ? s_ParticleHost.maximumParticleTimestep() : 0.0f;
}

double ParticleHostCurrentTime()
{
    return s_ParticleHost.currentTime != nullptr ? s_ParticleHost.currentTime() : 0.0;
}

void RegisterParticleSystemPlayerLoopSteps()
{
    if (s_ParticleHost.beginUpdateAllSlot != nullptr)
        *s_ParticleHost.beginUpdateAllSlot = &ParticleSystemManager::BeginUpdateAll;
    if (s_ParticleHost.endUpdateAllSlot != nullptr)
        *s_ParticleHost.endUpdateAllSlot = &ParticleSystemManager::EndUpdateAll;
}
