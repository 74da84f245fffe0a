#include "Runtime/ParticleSystem/Modules/UVModule.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ClampUVCurve(MinMaxCurve& curve)
{
    curve.SetScalar(ClampParticleSetting(curve.GetScalar(), 0.0f, 0.9999f));
    curve.SetOptimized(curve.BuildCurves());
    curve.SetMinScalar(ClampParticleSetting(curve.GetMinScalar(), 0.0f, 0.9999f));
}

UVModule::UVModule(MemLabelId label) : frameOverTime(label), startFrame(label), sprites(label), spriteTiles(label)
{
    UVModule::Reset();
}

void UVModule::Reset()
{
    enabled = false;
    mode = kModeGrid;
    timeMode = kTimeLifetime;
    fps = 30.0f;
    frameOverTime.Reset(kMinMaxCurveCurve, 0.9999f);
    startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    speedRange = ParticleSpeedRange();
    tilesX = tilesY = 1;
    animationType = kWholeSheet;
    rowIndex = 0;
    cycles = 1.0f;
    uvChannelMask = -1;
    randomRow = true;
    // One frame: the first reference kept, or a null one.
    sprites.resize_initialized(1);
    flipU = flipV = 0.0f;
}

void UVModule::CheckConsistency()
{
    rowIndex = std::clamp(rowIndex, 0, std::max(tilesY - 1, 0));
}

namespace
{
constexpr uint32_t kFrameOverTimeSalt = 326370691u;
constexpr uint32_t kStartFrameSalt = 1454627760u;
constexpr uint32_t kRandomRowSalt = 2941263940u;

template<class L>
inline typename L::F SheetFloor(typename L::F x)
{
    const typename L::F t = SignedToFloat(TruncateToInt(x));
    return Select(CmpGt(t, x), t - L::Set(1.0f), t);
}

// The three ways a frame value becomes a sheet position: frac(f) (sprites
// and the whole sheet read the same value), a fixed row, or the row each
// particle's seed draws.
enum SheetLayoutKind
{
    kSheetWrap = 0,
    kSheetFixedRow = 1,
    kSheetRandomRow = 2,
};

int GetSheetLayoutKind(const UVModule& m)
{
    if (m.mode == UVModule::kModeSprites || m.animationType != UVModule::kSingleRow)
        return kSheetWrap;
    return m.randomRow ? kSheetRandomRow : kSheetFixedRow;
}

// A fixed row's start and width are taken once, before the loop.
template<class L, int Layout>
struct SheetLayout
{
    typedef typename L::F F;
    F rowSize, tilesY, fixedStart, fixedWidth;

    explicit SheetLayout(const UVModule& m)
    {
        const float tx = static_cast<float>(m.tilesX), ty = static_cast<float>(m.tilesY);
        const float rs = tx * (1.0f / (tx * ty));
        rowSize = L::Set(rs);
        tilesY = L::Set(ty);
        const int row = m.rowIndex < 0 ? 0 : std::min(m.rowIndex, m.tilesY - 1);
        const F a = RowStart(L::Set(rs * static_cast<float>(row)));
        fixedStart = a;
        fixedWidth = (rowSize + a) - a;
    }
    F RowStart(F q) const { return rowSize * SheetFloor<L>(tilesY * q); }
    static F Wrap(F f) { return f - SheetFloor<L>(f); }
    // From a value already wrapped into [0, 1].
    F FromWrapped(F wrapped, typename L::I seeds, typename L::I product) const
    {
        if constexpr (Layout == kSheetWrap)
            return wrapped;
        else if constexpr (Layout == kSheetFixedRow)
            return fixedStart + wrapped * fixedWidth;
        else
        {
            const F a = RowStart(ParticleRandomFirstFrom<L>(seeds, product, kRandomRowSalt));
            const F w = (rowSize + a) - a;
            return a + wrapped * w;
        }
    }
};

// What the time modes read per particle (tau) beside the rate k fixed for
// the call: the frame-over-time curve at the normalised age, the speed
// mapped through the speed range, or the age in seconds.
template<class L, int TimeMode, int OverKind>
struct SheetTime
{
    typedef typename L::F F;
    CurveLanes<L, OverKind> overTime;
    F speedScale, speedOffset;

    explicit SheetTime(const UVModule& m) : overTime(m.frameOverTime)
    {
        const ParticleSpeedScaleOffset speed = SpeedRangeToScaleOffset(m.speedRange.x, m.speedRange.y);
        speedScale = L::Set(speed.scale);
        speedOffset = L::Set(speed.offset);
    }
    F Tau(const ParticleSystemParticles& ps, size_t i, typename L::I seeds, typename L::I product) const
    {
        const F zero = L::Set(0.0f);
        if constexpr (TimeMode == UVModule::kTimeLifetime)
        {
            F r = zero;
            if constexpr (CurveLanes<L, OverKind>::kNeedsRandom)
                r = ParticleRandomFirstFrom<L>(seeds, product, kFrameOverTimeSalt);
            if constexpr (OverKind == kParticleCurveConstant || OverKind == kParticleCurveTwoConstants)
                return overTime.Evaluate(zero, r);
            else
                return overTime.Evaluate(L::Load(ps.agePercent.data() + i) * L::Set(0.01f), r);
        }
        else if constexpr (TimeMode == UVModule::kTimeSpeed)
        {
            F v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
            return Min(L::Set(1.0f), Max(zero, speedOffset + ParticleSpeedLanes<L>(v[0], v[1], v[2]) * speedScale));
        }
        else
            return Max((L::Load(ps.agePercent.data() + i) * L::Set(0.01f)) / L::Load(ps.invStartLifetime.data() + i), zero);
    }
};

// One member of the kernel family: time mode, layout and both curve forms
// fixed at compile time, so the loop tests no setting per particle.
template<class L, int TimeMode, int Layout, int OverKind, int StartKind>
void SheetPositionKernel(const UVModule& m, const ParticleSystemParticles& ps, float* out, float kValue)
{
    typedef typename L::F F;
    typedef typename L::I I;
    const size_t count = ps.GetParticleCount();
    const SheetLayout<L, Layout> layout(m);
    const CurveLanes<L, StartKind> start(m.startFrame);
    const SheetTime<L, TimeMode, OverKind> time(m);
    const F k = L::Set(kValue), zero = L::Set(0.0f);
    constexpr bool startRandom = CurveLanes<L, StartKind>::kNeedsRandom;
    if constexpr (TimeMode == UVModule::kTimeLifetime && OverKind == kParticleCurveConstant && StartKind == kParticleCurveConstant)
    {
        // Both constant: one frame value for every particle; only a random
        // row still differs between them.
        const F wrapped = layout.Wrap(start.scalar + k * time.overTime.scalar);
        if constexpr (Layout == kSheetRandomRow)
        {
            for (size_t i = 0; i < count; i += L::kCount)
            {
                const I seeds = L::Load(ps.randomSeed.data() + i);
                Store(out + i, layout.FromWrapped(wrapped, seeds, ParticleSeedProduct<L>(seeds)));
            }
        }
        else
        {
            const F position = layout.FromWrapped(wrapped, L::SetInt(0u), L::SetInt(0u));
            for (size_t i = 0; i < count; i += L::kCount)
                Store(out + i, position);
        }
        return;
    }
    for (size_t i = 0; i < count; i += L::kCount)
    {
        // The draws of up to three streams share one multiply of the seeds.
        I seeds = L::SetInt(0u), product = seeds;
        if constexpr (startRandom || Layout == kSheetRandomRow || (TimeMode == UVModule::kTimeLifetime && CurveLanes<L, OverKind>::kNeedsRandom))
        {
            seeds = L::Load(ps.randomSeed.data() + i);
            product = ParticleSeedProduct<L>(seeds);
        }
        F r = zero;
        if constexpr (startRandom)
            r = ParticleRandomFirstFrom<L>(seeds, product, kStartFrameSalt);
        const F s = start.Evaluate(zero, r);
        const F tau = time.Tau(ps, i, seeds, product);
        Store(out + i, layout.FromWrapped(layout.Wrap(s + k * tau), seeds, product));
    }
}

// The selector of one time mode (and frame-over-time form): the layout and
// the start-frame form, each tested once per call.
template<class L, int TimeMode, int OverKind>
void RunSheetKernel(const UVModule& m, const ParticleSystemParticles& ps, float* out, float k)
{
    const int layout = GetSheetLayoutKind(m);
    WithParticleCurveKind(GetParticleCurveGroupKind(m.startFrame, nullptr, 0), [&](auto startKind) {
        constexpr int S = decltype(startKind)::value;
        if (layout == kSheetWrap)
            SheetPositionKernel<L, TimeMode, kSheetWrap, OverKind, S>(m, ps, out, k);
        else if (layout == kSheetFixedRow)
            SheetPositionKernel<L, TimeMode, kSheetFixedRow, OverKind, S>(m, ps, out, k);
        else
            SheetPositionKernel<L, TimeMode, kSheetRandomRow, OverKind, S>(m, ps, out, k);
    });
}

template<class L>
void UpdateLifetimeLanes(const UVModule& m, const ParticleSystemParticles& ps, float* out)
{
    WithParticleCurveKind(GetParticleCurveGroupKind(m.frameOverTime, nullptr, 0), [&](auto overKind) {
        RunSheetKernel<L, UVModule::kTimeLifetime, decltype(overKind)::value>(m, ps, out, m.cycles);
    });
}
}

void UVModule::Update(const ParticleSystemParticles& ps, float* out, bool oneLane) const
{
    if (timeMode == kTimeSpeed)
        UpdateSpeed(ps, out, oneLane);
    else if (timeMode == kTimeLifetime)
        UpdateLifetime(ps, out, oneLane);
    else
        UpdateFPS(ps, out, oneLane);
}

void UVModule::UpdateLifetime(const ParticleSystemParticles& ps, float* out, bool oneLane) const
{
    if (oneLane)
        UpdateLifetimeLanes<Lanes1>(*this, ps, out);
    else
        UpdateLifetimeLanes<Lanes4>(*this, ps, out);
}

// The speed mode stops just short of a whole cycle at full speed, so the
// last frame shows rather than the first.
void UVModule::UpdateSpeed(const ParticleSystemParticles& ps, float* out, bool oneLane) const
{
    const float k = cycles * 0.999999f;
    if (oneLane)
        RunSheetKernel<Lanes1, kTimeSpeed, kParticleCurveConstant>(*this, ps, out, k);
    else
        RunSheetKernel<Lanes4, kTimeSpeed, kParticleCurveConstant>(*this, ps, out, k);
}

void UVModule::UpdateFPS(const ParticleSystemParticles& ps, float* out, bool oneLane) const
{
    const float k = fps / static_cast<float>(tilesX * tilesY);
    if (oneLane)
        RunSheetKernel<Lanes1, kTimeFPS, kParticleCurveConstant>(*this, ps, out, k);
    else
        RunSheetKernel<Lanes4, kTimeFPS, kParticleCurveConstant>(*this, ps, out, k);
}
