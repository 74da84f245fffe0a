// Noise: particles pushed, turned and scaled by a curl field of gradient
// noise sampled at their positions.  The field scrolls over time; the
// per-chunk update picks one of twelve kernels by quality, octave count and
// axis mode and splits the range into batches of at most 500 particles run
// as jobs.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class NoiseModule;

class NoiseModule : public ParticleSystemModule
{
public:
    explicit NoiseModule(MemLabelId label);
    void Reset() override;
    static const char* GetTypeString() { return "NoiseModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferMinMaxCurveBounded(transfer, strength, "strength");
        TransferMinMaxCurveBounded(transfer, strengthY, "strengthY");
        TransferMinMaxCurveBounded(transfer, strengthZ, "strengthZ");
        TransferBool(transfer, separateAxes, "separateAxes");
        transfer.Align();
        TransferClamped(transfer, frequency, "frequency", 0.0001f, 100000.0f);
        TransferBool(transfer, damping, "damping");
        transfer.Align();
        TransferClamped(transfer, octaves, "octaves", int32_t(1), int32_t(4));
        TransferClamped(transfer, octaveMultiplier, "octaveMultiplier", 0.0f, 1.0f);
        TransferClamped(transfer, octaveScale, "octaveScale", 1.0f, 4.0f);
        TransferClamped(transfer, quality, "quality", int32_t(0), int32_t(2));
        TransferMinMaxCurveBounded(transfer, scrollSpeed, "scrollSpeed");
        TransferMinMaxCurveBounded(transfer, remap, "remap");
        TransferMinMaxCurveBounded(transfer, remapY, "remapY");
        TransferMinMaxCurveBounded(transfer, remapZ, "remapZ");
        TransferBool(transfer, remapEnabled, "remapEnabled");
        transfer.Align();
        TransferMinMaxCurve(transfer, positionAmount, "positionAmount");
        TransferMinMaxCurve(transfer, rotationAmount, "rotationAmount");
        TransferMinMaxCurve(transfer, sizeAmount, "sizeAmount");
    }

    void ResetScrollOffset() { scrollOffset = 0.0f; }

    // The per-chunk update of [first, end) (whole groups of four from
    // first).  firstPass: the regular chunk pass, which alone scrolls the
    // field; timeInCycle over lengthInSec places the scroll speed's curve.
    // oneLane runs the one-lane twins.
    void Update(ParticleSystemParticles& ps, uint32_t randomSeed, float lengthInSec, size_t first, size_t end, const float dt[4], bool firstPass,
                float timeInCycle, bool oneLane);
    // The noise share of the current sizes of [first, end): size = base x
    // max(0, 1 + 0.5 a n) per axis, base the current size when sizesWritten,
    // else the start size.
    void UpdateSize(ParticleSystemParticles& ps, bool sizesWritten, size_t first, size_t end, bool oneLane) const;
    // Whether the size pass needs the per-particle noise samples.
    bool NeedsNoiseSamples() const { return enabled && sizeAmount.GetScalar() > 0.0f; }

    MinMaxCurve strength, strengthY, strengthZ;
    float frequency = 0.5f;
    bool separateAxes = false;
    bool damping = true;
    int32_t octaves = 1;
    float octaveMultiplier = 0.5f;
    float octaveScale = 2.0f;
    int32_t quality = 2;
    MinMaxCurve scrollSpeed;
    MinMaxCurve remap, remapY, remapZ;
    bool remapEnabled = false;
    MinMaxCurve positionAmount, rotationAmount, sizeAmount;
    float scrollOffset = 0.0f;  // not serialized
};

// ---- the cores -------------------------------------------------------------
// Partial derivatives (g0, g1) of gradient noise along the point's first two
// coordinates at frequency f, scaled per dimension (1D: 2f, 2D: f sqrt 2, 3D:
// f); one sample per lane.  The octave sums add octaves - 1 further layers at
// f x scale^k with amplitude multiplier^k and divide by the summed
// amplitudes.  Lanes4 or Lanes1 (the one-lane twins give the same bits).
// The 512-entry permutation the cores hash with.
const int* GetNoisePermutation();
struct NoiseDerivatives4
{
    float g0[4], g1[4];
};
template<int Dimensions>
void PerlinDerivatives(const float* p0, const float* p1, const float* p2, float f, NoiseDerivatives4& out, int lanes);
template<int Dimensions>
void OctavePerlinDerivatives(const float* p0, const float* p1, const float* p2, float f, int octaves, float scale, float multiplier,
                             NoiseDerivatives4& out, int lanes);

// ---- the dispatch ----------------------------------------------------------
// How a range of n particles is cut: count batches of step particles (a
// multiple of four, at most 500), the last one shorter; the batch records
// live on the stack up to kNoiseStackBatches batches.
inline constexpr int kNoiseBatchSize = 500;
inline constexpr int kNoiseStackBatches = 31;
struct NoiseBatchPlan
{
    int count = 0;
    int step = 0;
    bool recordsOnHeap = false;
};
NoiseBatchPlan PlanNoiseBatches(size_t first, size_t end);

// One batch's job record.
struct alignas(16) NoiseJobData
{
    const NoiseModule* module;
    ParticleSystemParticles* particles;
    uint64_t first;
    uint64_t end;
    float offsets[4];
    float deltaTime[4];
};
typedef void (*NoiseBatchFunc)(void* data);
// The batch kernel for quality 0..2, single octave or octave sum, combined
// or separate axes; the one-lane twin when oneLane.  Null for another
// quality.
NoiseBatchFunc GetNoiseBatchKernel(int quality, bool octaveSum, bool separateAxes, bool oneLane);
// The three per-call offsets of a system seed (a fresh generator seeded
// with the seed, three draws).
void NoiseSeedOffsets(uint32_t randomSeed, float out[3]);
// Cuts [first, end) into batches, runs a single batch on the calling thread
// and more as jobs, and waits for all of them.  Answers the plan it used.
NoiseBatchPlan DispatchNoiseJobs(NoiseBatchFunc kernel, const NoiseModule& module, ParticleSystemParticles& ps, uint32_t randomSeed, size_t first,
                                 size_t end, const float dt[4]);
