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

// What the layout does with a frame value: frac(f), or for a single row
// a + frac(f) w with the row's start a and width w.
template<class L>
struct SheetLayout
{
    typedef typename L::F F;
    bool singleRow = false, perParticleRow = false;
    F rowSize, tilesY, fixedStart, fixedWidth;

    SheetLayout(const UVModule& m)
    {
        singleRow = m.mode != UVModule::kModeSprites && m.animationType == UVModule::kSingleRow;
        const float tx = static_cast<float>(m.tilesX), ty = static_cast<float>(m.tilesY);
        const float rs = tx * (1.0f / (tx * ty));
        rowSize = L::Set(rs);
        tilesY = L::Set(ty);
        perParticleRow = singleRow && m.randomRow;
        const int row = m.rowIndex < 0 ? 0 : std::min(m.rowIndex, m.tilesY - 1);
        const F a = RowStart(L::Set(rs * static_cast<float>(row)));
        fixedStart = a;
        fixedWidth = (rowSize + a) - a;
    }
    F RowStart(F q) const { return rowSize * SheetFloor<L>(tilesY * q); }
    F Position(F f, typename L::I seeds) const
    {
        const F wrapped = f - SheetFloor<L>(f);
        if (!singleRow)
            return wrapped;
        if (!perParticleRow)
            return fixedStart + wrapped * fixedWidth;
        const F a = RowStart(ParticleRandomFirst<L>(seeds, kRandomRowSalt));
        const F w = (rowSize + a) - a;
        return a + wrapped * w;
    }
};

template<class L>
void SheetLoop(const UVModule& m, const ParticleSystemParticles& ps, float* out)
{
    typedef typename L::F F;
    const size_t count = ps.GetParticleCount();
    const SheetLayout<L> layout(m);
    const RuntimeCurveLanes<L> start(m.startFrame), overTime(m.frameOverTime);
    const bool startRandom = start.NeedsRandom(), overTimeRandom = overTime.NeedsRandom();
    float kValue = m.cycles;
    if (m.timeMode == UVModule::kTimeSpeed)
        kValue = m.cycles * 0.999999f;
    else if (m.timeMode != UVModule::kTimeLifetime)
        kValue = m.fps / static_cast<float>(m.tilesX * m.tilesY);
    const F k = L::Set(kValue), zero = L::Set(0.0f), one = L::Set(1.0f);
    const ParticleSpeedScaleOffset speed = SpeedRangeToScaleOffset(m.speedRange.x, m.speedRange.y);
    const F speedScale = L::Set(speed.scale), speedOffset = L::Set(speed.offset);
    for (size_t i = 0; i < count; i += L::kCount)
    {
        const typename L::I seeds = L::Load(ps.randomSeed.data() + i);
        const F s = start.Evaluate(zero, startRandom ? ParticleRandomFirst<L>(seeds, kStartFrameSalt) : zero);
        F tau;
        if (m.timeMode == UVModule::kTimeLifetime)
            tau = overTime.Evaluate(L::Load(ps.agePercent.data() + i) * L::Set(0.01f),
                                    overTimeRandom ? ParticleRandomFirst<L>(seeds, kFrameOverTimeSalt) : zero);
        else if (m.timeMode == UVModule::kTimeSpeed)
        {
            F v[3];
            for (int a = 0; a < 3; ++a)
                v[a] = L::Load(ps.velocity[a].data() + i) + L::Load(ps.animatedVelocity[a].data() + i);
            tau = Min(one, Max(zero, speedOffset + ParticleSpeedLanes<L>(v[0], v[1], v[2]) * speedScale));
        }
        else
            tau = Max((L::Load(ps.agePercent.data() + i) * L::Set(0.01f)) / L::Load(ps.invStartLifetime.data() + i), zero);
        Store(out + i, layout.Position(s + k * tau, seeds));
    }
}
}

void UVModule::Update(const ParticleSystemParticles& ps, float* out, bool oneLane) const
{
    if (oneLane)
        SheetLoop<Lanes1>(*this, ps, out);
    else
        SheetLoop<Lanes4>(*this, ps, out);
}
