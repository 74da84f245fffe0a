// The particle system component: its main settings, runtime state, particle
// store and module block; playback, emission and the per-system update that
// the manager runs on the job workers once per frame.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

class ParticleSystemParticles;
class ParticleSystemModules;
struct MeshObjectUserNode;
class Transform;
struct ParticleSystemShared;
// Drops one reference; the last frees the store and the module block.
void ReleaseParticleSystemShared(ParticleSystemShared* shared);
ParticleSystemParticles& GetSharedParticles(ParticleSystemShared* shared);

// The main settings of one system (the serialized top-level fields).
struct ParticleSystemReadOnlyState
{
    explicit ParticleSystemReadOnlyState(MemLabelId label) : startDelay(label) { Reset(); }
    void Reset();
    // Applies the allowed ranges ("lengthInSec" at least 0.05,
    // "simulationSpeed" within [0, 100]).
    void CheckConsistency();

    float lengthInSec;
    float simulationSpeed;
    int32_t stopAction;
    int32_t cullingMode;
    int32_t ringBufferMode;
    // Ring-buffer mode 2: a particle within the budget whose age reaches
    // the upper end (a fraction of its lifetime) goes back to the lower.
    float ringBufferLoopStart;
    float ringBufferLoopEnd;
    int32_t moveWithTransform;  // 0 local, 1 world, 2 custom
    // The custom simulation space's Transform instance ID (0 none).
    int32_t customSimulationSpace;
    int32_t scalingMode;
    uint32_t randomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    bool useUnscaledTime;
    bool autoRandomSeed;
    bool useRigidbodyForVelocity;
    MinMaxCurve startDelay;
};

// What one emission step of a closed-form run produced: replayed as a
// batch of particles by the build that follows the run.
struct ParticleProceduralEmission
{
    float time = 0.0f;         // playback time t when emitted
    float age = 0.0f;          // time since emission
    float accumulator = 0.0f;  // the carried rate fraction at that moment
    float spacing = 0.0f;      // seconds between consecutive rate particles
    uint32_t count = 0;
    uint32_t rateCount = 0;    // the first rateCount are spread by spacing
};

// One batch handed to InitialModuleStartBatch.
struct ParticleProceduralBatch
{
    float time = 0.0f;         // emission time in the cycle, seconds
    float elapsed = 0.0f;      // from emission to the end of the run
    float firstOffset = 0.0f;  // index of the batch's first particle in its emission
    float spacing = 0.0f;
    int32_t count = 0;
    uint64_t spacedCount = 0;  // elements below this index are spaced
};

// Runtime state of one system; never serialized.
struct ParticleSystemPlayback
{
    float accumulatedDt = 0.0f;
    // The start delay in effect and what remains of it.
    float startDelay = 0.0f;
    float delayT = 0.0f;
    float t = 0.0f;
    int32_t numLoops = 0;
    int32_t playState = 0;  // 0 stopped, 1 playing, 2 paused
    bool needRestart = true;
    bool stopEmitting = false;
    bool firstUpdateAfterPlay = true;
    uint32_t ringBufferIndex = 0;
    float particleSpacing = 1.0f;
    float toEmitAccumulator = 0.0f;
    XorShiftRandom emissionRandom{0};
    // The start values of new particles (emitted and scripted): element k
    // serves particle k of each group of four.
    XorShiftRandom4 startRandom4;
    // The emitter's world matrix as the scaling mode gives it.
    Matrix4x4f emitterToWorld;
    // The particles' own space (a local or custom simulation) in the world:
    // the emitter's matrix, or the custom space's Transform.
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    // Where new particles start, in the particles' space when that is the
    // world or a custom space (the emitter's world matrix, or the emitter
    // as the custom space sees it).
    Matrix4x4f emitterMatrix;
    Vector3f appliedScale{1.0f, 1.0f, 1.0f};  // the scale inside emitterMatrix
    Vector3f emitterScale{1.0f, 1.0f, 1.0f};  // handed to the shape only
    Vector3f oldPosition{0.0f, 0.0f, 0.0f};
    Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
    // The velocity of a rigid body the emitter rides on (taken on the main
    // thread before the update), its body's position now and at the last
    // update.
    bool rigidbodyVelocityValid = false;
    bool rigidbodyHasOldPosition = false;
    Vector3f rigidbodyVelocity{0.0f, 0.0f, 0.0f};
    Vector3f rigidbodyPosition{0.0f, 0.0f, 0.0f};
    Vector3f rigidbodyOldPosition{0.0f, 0.0f, 0.0f};
    // The world gravity the update applies, read on the main thread so
    // scripts may change it while the update jobs run.
    Vector3f gravity{0.0f, -9.81f, 0.0f};
    // Whether the settings allow the closed-form run, and whether script
    // emission or newly read settings have ruled it out until the next
    // normal play.
    bool supportsProcedural = true;
    bool invalidateProcedural = false;
    std::vector<ParticleProceduralEmission> proceduralEmissions;
    // Driven by a parent's sub-emitters this frame: updated inside the
    // parent's work, not on its own.
    bool isSubEmitter = false;
    uint32_t subEmitterMarkFrame = 0;  // the manager frame that marked it
    // While a simulation on the main thread runs a system alone (its
    // sub-emitters' own updates do not follow), what remains of it after the
    // step under way: the particles its events emit are stepped through it.
    bool simulatingAlone = false;
    float subEmissionElapsed = 0.0f;
    // Left out of the updates while its renderer is not seen; cullTime and
    // stopTime are game times.
    bool culled = false;
    double cullTime = 0.0;
    double stopTime = 0.0;
};

// Script emission with given values: each flag keeps the record's value for
// its group of fields; the rest come from the main module.
struct ParticleEmitParams
{
    ParticleScriptRecord particle{};
    bool positionSet = false;
    bool velocitySet = false;
    bool axisOfRotationSet = false;
    bool rotationSet = false;
    bool rotationalSpeedSet = false;
    bool startSizeSet = false;
    bool startColorSet = false;
    bool randomSeedSet = false;
    bool startLifetimeSet = false;
    bool applyShapeToPosition = false;
};

class ParticleSystem;
// What the new particles of one sub-emitter emission take from their parent
// particle; the defaults take nothing.
struct ParticleInheritedStart
{
    ColorRGBA32 colour{255, 255, 255, 255};
    Vector3f size{1.0f, 1.0f, 1.0f};
    Vector3f rotation{0.0f, 0.0f, 0.0f};
    Vector3f axis{0.0f, 0.0f, 1.0f};
    float lifetimeFactor = 1.0f;
    float timeOverride = INFINITY;  // normalised emitter time when finite
    uint32_t ribbonGroup = 0;
};

// The parent's step a birth emission spreads its rate particles over: each
// newborn's first step is its share of it.  Other events give no step.
struct ParticleParentStep
{
    float length = 0.0f;
    float spacing = 1.0f;
    float accumulator = 0.0f;
    // The time since the parent's event: the newborns are stepped forward
    // through it.
    float elapsed = 0.0f;
};

// One live sub-emitter of a system for the update under way.
struct ParticleSubEmitterLink
{
    ParticleSystem* system;
    int32_t type;
    int32_t properties;
    float probability;
};

enum ParticleSystemStopBehavior
{
    kStopEmittingAndClear = 0,
    kStopEmitting = 1,
};

class ParticleSystem : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(ParticleSystem)
    ZERUZ_DECLARE_TRANSFER(ParticleSystem)
public:
    explicit ParticleSystem(MemLabelId label);
    ~ParticleSystem() override;

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int awakeMode) override;
    void Deactivate(int operation) override;
    void CleanupBeforeDestroy() override;

    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    // Completes the pending update job first.
    ParticleSystemParticles& GetParticles();
    const ParticleSystemPlayback& GetPlayback();
    size_t GetParticleCount();
    // The renderer's colours of the first count particles (at most the
    // current count; the number written is returned), converted from sRGB
    // to linear when asked; alpha as stored.  Completes the pending update
    // job first.
    size_t GetRenderColors(ColorRGBA32* out, size_t count, bool linear);

    // Plays a system; a looping system set to prewarm starts with a
    // prewarmed cycle when prewarm is allowed.
    void Play(bool allowPrewarm = true);
    void Stop(ParticleSystemStopBehavior behavior);
    void Pause();
    void Clear();
    // A culled system counts as playing while it would still be alive.
    bool IsPlaying();
    bool IsStopped();
    // Whether a culled system would still be alive at game time now.
    bool IsAliveAt(double now) const;
    // The renderer's callback: a culled system is no longer culled and, in
    // the pause-and-catch-up mode, first simulates the time it missed.
    void RendererBecameVisible();
    // Script emission of count particles at the current time.
    void Emit(int count);
    void Emit(const ParticleEmitParams& params, int count);
    // One legacy particle record; one with no lifetime left is ignored.
    void EmitOld(const ParticleScriptRecord& record);
    // Advances the system by time on the calling thread and leaves it
    // paused; with restart it starts over (prewarmed as its settings say).
    // A NaN or infinite time does nothing.
    void Simulate(float time, bool restart, bool fixedStep);
    // The exact bounds of the particles (non-finite positions are left
    // out); an empty system's box is +-0.00001 around the emitter (world
    // simulation space) or the origin.  A closed-form system with particles
    // answers the box its particles can reach over the longest lifetime.
    void GetBounds(Vector3f& boundsMin, Vector3f& boundsMax);
    // Whether the settings make particle motion predictable in closed form.
    bool SupportsProceduralSimulation() const;

    // Completes the update job; the main-thread post-update follows.
    void SyncJobs();
    // Main settings the update job reads: callers change them while no
    // update is pending (SyncJobs).  The simulation speed is kept within
    // [0, 100]; the start delay's scalar is stored as given, its curve
    // rebuilt and the delay in effect recomputed.
    bool GetLooping() const;
    void SetLooping(bool looping);
    float GetSimulationSpeed() const;
    void SetSimulationSpeed(float speed);
    float GetStartDelay() const;
    void SetStartDelay(float delay);
    // The start delay curve at time 0 becomes the delay in effect; while the
    // cycle has not begun, the part of the old delay already waited counts.
    void ComputeStartDelay();
    // Settings changed from outside (scripts): no closed-form run until the
    // next play from the stopped state.
    void InvalidateProcedural() { m_Playback.invalidateProcedural = true; }

    // The whole update of one frame on the calling thread (jobs call it
    // too): time advanced by deltaTime scaled by the simulation speed.
    // With fixedStep the steps are the fixed time step while the world
    // plays (else 0.02 s).
    void UpdateForDelta(float deltaTime, bool procedural = false, bool fixedStep = false);
    // The per-frame pre-update on the main thread: the emitter matrix by the
    // scaling mode (0 the whole hierarchy's scale, 1 only the Transform's
    // own, 2 none: the shape gets the world scale).
    void PrepareUpdate();
    // The emitter matrix and scales of the pre-update from the transform,
    // and the particles' space (the custom space's Transform when it is set
    // and still there, else the emitter's).
    void CacheTransform(Transform& transform);
    // The Transform of the renderer an enabled shape emits from (a mesh,
    // skinned mesh or sprite renderer), or null.
    Transform* GetShapeRendererTransform() const;
    // The custom simulation space's Transform, or null when the system does
    // not simulate in one or it is gone.
    Transform* GetCustomSimulationTransform() const;
    // Where the particles' positions are drawn from: identity for a world
    // simulation, else the current world matrix of the custom space's
    // Transform, of a local system's shape renderer, or of the system's own.
    Matrix4x4f GetParticleSpaceToWorld() const;
    // The renderer's call when the transform of a playing system moved:
    // the update completes and the emitter follows the transform.
    void UpdateForRender();
    // Playing systems are interested in their transform's moves (the
    // particle renderers' update takes the changes); stopped ones are not.
    void SetTransformInterest(bool on);
    // The lights module's placement after an update, over every particle.
    void PlaceParticleLights();
    // The collision planes, physics scene and pending collider forces of the
    // next update (main thread).
    void PrepareCollision();
    // The velocity of the rigid body the emitter rides on, through the
    // physics module.
    void FindRigidbodyVelocity(Transform& transform);
    // Ends the system when it has stopped emitting and has no particles;
    // answers whether it ended.
    bool EndIfFinished();
    // The systems this one's sub-emitters drive (itself left out).
    void GetSubEmitterSystems(std::vector<ParticleSystem*>& out) const;
    // Emission into this system from a parent particle at a world position
    // with a world velocity.  Runs on the thread updating the parent; the
    // caller makes sure nothing else touches this system meanwhile.
    void EmitFromParent(const Vector3f& worldPosition, const Vector3f& worldVelocity, const ParticleInheritedStart& inherited, size_t count,
                        size_t rateCount, const ParticleParentStep& step = {});
    // The sub-emitters the next update emits into (main thread); with
    // scheduledOnly only systems the manager updates this frame.
    void GatherSubEmitterLinks(bool scheduledOnly);
    const std::vector<ParticleSubEmitterLink>& GetSubEmitterLinks() const { return m_SubEmitterLinks; }

    // The store and module block, referenced by a reader (a render job)
    // until it calls ReleaseParticleSystemShared; they outlive the system.
    ParticleSystemShared* AcquireShared();

    int32_t m_ManagerIndex = -1;
    bool m_JobPending = false;
    JobWaitHandle m_UpdateJob;
    float m_PendingDelta = 0.0f;

private:
    friend struct ParticleSystemUpdater;
    friend struct ParticleSystemManagerAccess;
    void AddToManager();
    void RemoveFromManager();
    void RestartPlayback();
    void ResetSeeds(bool withSubEmitters = true);
    float EvaluateStartDelay() const;
    void ReserveForPlay();
    void RunStopAction();
    void EnsurePlayingForEmit();
    bool IsActiveInHierarchy() const;
    // The simulation time that rebuilds the state at target time T; false
    // when nothing would be alive or the time cannot be stepped.
    bool Prewarm(float target, float& simulationTime);
    void MainThreadUpdate(float time, bool procedural = false, bool fixedStep = false);
    // The last step of Simulate: the sub-emitters' renderers take what the
    // simulation gave them.
    void RefreshSubEmitterRenderers();
    // After a completed update with time to add: the culling test.
    void PostUpdate();
    void CullIfInvisible();
    float LongestLifetime() const;

    ParticleSystemShared* m_Shared = nullptr;
    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
    ParticleSystemReadOnlyState* m_ReadOnlyState = nullptr;
    ParticleSystemPlayback m_Playback;
    std::vector<ParticleSubEmitterLink> m_SubEmitterLinks;
    // The shape's link in the user list of the mesh it emits from.
    std::unique_ptr<MeshObjectUserNode> m_ShapeMeshUser;

public:
    // The shape's mesh messages: its tables are rebuilt at the next pass, or
    // its mesh is forgotten.
    void ShapeMeshModified();
    void ShapeMeshDeleted();
};

// What the particle renderer answers and is told about its system.  Until a
// renderer fills them every system counts as visible and in the renderer
// scene, and nothing is told.
struct ParticleSystemRendererHooks
{
    bool (*isVisible)(ParticleSystem& system) = nullptr;
    void (*setSceneRenderingAllowed)(ParticleSystem& system, bool allowed) = nullptr;
};
void SetParticleSystemRendererHooks(const ParticleSystemRendererHooks& hooks);
// The bit of the change system that playing systems' transforms carry (0
// before the module's start-up).
uint64_t GetParticleSystemTransformInterestMask();

// The render-colour steps of the colour-over-lifetime and colour-by-speed
// modules, installed by those modules: each runs, when its module is
// enabled, over the copied 8-bit colours of the first count particles
// before any linear conversion.
typedef void (*ParticleRenderColorStep)(const ParticleSystemModules& modules, const ParticleSystemParticles& ps, ColorRGBA32* colors, size_t count);
void SetParticleRenderColorSteps(ParticleRenderColorStep colorOverLifetime, ParticleRenderColorStep colorBySpeed);

class Transform;
// Play, Stop and Clear on the system of a Transform's game object and, with
// children, on every system below it, depth first in child order.
void PlayParticleSystems(Transform& root, bool withChildren);
void StopParticleSystems(Transform& root, bool withChildren, ParticleSystemStopBehavior behavior);
void ClearParticleSystems(Transform& root, bool withChildren);
// Simulate on the same systems; each is simulated once, those reached as
// another's sub-emitters by their parent.
void SimulateParticleSystems(Transform& root, bool withChildren, float time, bool restart, bool fixedStep);
// Sets playOnAwake on the system of transform and down through every child
// that carries one; a child without a system ends its branch.
void SetParticlePlayOnAwakeBelow(Transform& transform, bool value);

struct LightCullingView;
struct VisibleLights;
// Light culling's extra lights: every playing system's particle lights of
// the type that reach the view.
void CullParticleSystemLights(const LightCullingView* view, VisibleLights* lights, int type, uint64_t* added);

// Every playing system, updated by the two player-loop steps.
namespace ParticleSystemManager
{
// "PreLateUpdate/ParticleSystemBeginUpdateAll": one update job per system,
// kicked in batches of 100.
void BeginUpdateAll();
// "PostLateUpdate/ParticleSystemEndUpdateAll": completes the jobs and ends
// the systems whose particles are gone.
void EndUpdateAll();
// Completes every listed system's job.
void SyncAll();
// A render job that must end before particle data changes; any thread may
// push (the stack is lock-free and tagged against reuse of its nodes).
void PushRenderJobHandle(const JobWaitHandle& handle);
// On the threaded device the render thread schedules a render job (and
// pushes its handle) only when it reaches the draw, which can be after the
// main thread's next update has begun.  The main thread counts each job it
// asks for; the render thread's scheduling pushes the handle and takes the
// count back, and draining waits until every job asked for is pushed.
void ExpectRenderJobHandle();
void RenderJobHandleScheduled(const JobWaitHandle& handle);
// Takes the count back for a job the device dropped without scheduling it.
void RenderJobHandleDropped();
// Detaches every pushed handle, waits for each (or only forgets it) and
// frees the nodes.  Main thread.
void DrainRenderJobHandles(bool wait);
size_t GetActiveCount();
}

// One simulation step of the existing particles [first, end) (whole groups
// of four, padding included): velocity += gravityStep, animated velocity
// cleared, age += s * 100 * invStartLifetime capped at ageCap, position +=
// (velocity + animated velocity) * s.  The *1 twin takes one particle at a
// time with the same rounding steps and gives the same bits.
void IntegrateParticles4(ParticleSystemParticles& ps, size_t first, size_t end, float s, const Vector3f& gravityStep, float ageCap);
void IntegrateParticles1(ParticleSystemParticles& ps, size_t first, size_t end, float s, const Vector3f& gravityStep, float ageCap);
// The integration of the chunk passes over [first, end) (whole groups of
// four): age as above, position += (velocity + animated velocity) * speed
// modifier * s (the modifier when the store has one), and each present
// rotation angle += angular velocity * s.  The *1 twin gives the same bits.
void IntegrateChunk4(ParticleSystemParticles& ps, size_t first, size_t end, float s, float ageCap);
void IntegrateChunk1(ParticleSystemParticles& ps, size_t first, size_t end, float s, float ageCap);
class InitialModule;
struct XorShiftRandom4;
// The surviving particles of one closed-form batch, appended at count
// (which grows): per group of four one lifetime draw decides whether any
// element is still alive; a living group is written whole with the age each
// element reached.  The store must already hold every batch's particles.
void InitialModuleStartBatch(const InitialModule& initial, const ParticleSystemReadOnlyState& ro, XorShiftRandom4& random,
                             ParticleSystemParticles& ps, const Matrix4x4f& emitterMatrix, const Vector3f& emitterVelocity,
                             const ParticleProceduralBatch& batch, size_t& count);

// Makes every update use the one-lane twin (for comparisons).
void SetParticleUpdateUsesOneLane(bool oneLane);

// The collision raycast budget of the current quality level
// ("particleRaycastBudget"); 4 without quality settings or a level.
int GetParticleRaycastBudget();
// Shares a raycast budget among systems that take part in it: each first
// gets min(budget / n, its particle count) taken off the budget, then, in
// list order, what it still lacks of what is left.
void DistributeParticleRaycastBudget(int budget, const int* particleCounts, int* shares, size_t count);

// Registers the class (its player-loop steps come with the module host).
void RegisterParticleSystemClasses();
// The gravity of new and existing particles: the physics module's when it
// is present, else (0, -9.81, 0) with a message once per process.  Main
// thread only.
Vector3f GetParticleGravity();
