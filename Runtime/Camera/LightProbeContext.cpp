/*
 * Blends the light probes around a position into spherical harmonics and occlusion for the render
 * code. Init borrows pointers into the current asset, so that asset must stay alive and unchanged
 * while the context or a copy of it is read. GetTetrahedronWeights then finds a cell and its
 * weights, and the Interpolate methods turn that result into values. A result never marked valid
 * falls back to its singleProbe, and with no probe the SH is zero and the occlusion 1.
 */
#include "Runtime/Camera/LightProbeContext.h"

#include "Runtime/Graphics/LightmapSettings.h"

// The pointers are cleared before any early return, so a reused context can't keep arrays of an
// earlier asset. realtimeScale is set ahead of the probe checks and keeps its previous value when
// there are no settings or shared data.
void LightProbeContext::Init(const LightmapSettings* settings, const SphericalHarmonicsL2& ambient)
{
    ambientProbe = ambient;
    data = nullptr;
    bakedCoefficients = nullptr;
    occlusion = nullptr;
    realtimeCoefficients = nullptr;
    flags = 0;
    if (settings == nullptr)
        return;
    if (const SharedLightmapSettingsData* shared = settings->GetSharedData())
        realtimeScale = shared->m_GISettings.value5;
    Object* object = settings->GetLightProbes();
    if (object == nullptr || !object->Is<LightProbes>())
        return;
    const LightProbes& probes = *static_cast<LightProbes*>(object);
    if (probes.m_Data.GetProbeCount() == 0)
        return;
    data = &probes.m_Data;
    bakedCoefficients = &probes.m_BakedCoefficients;
    occlusion = &probes.m_BakedLightOcclusion;
    realtimeCoefficients = probes.GetRealtimeCoefficients();
    flags = uint8_t(1 | (probes.m_Data.GetCellCount() > 0 ? 2 : 0));
}

bool LightProbeContext::GetTetrahedronWeights(const Vector3f& position, int32_t& hint, LightProbeSampleResult& result) const
{
    if (data == nullptr || data->GetCellCount() == 0)
    {
        result.cell = -1;
        return false;
    }
    // hint goes in as the starting cell and is read back as the cell found, so passing the same
    // variable for nearby positions continues from the last one.
    LightProbeData::FindTetrahedron(*data, position, hint, result.weights);
    result.cell = hint;
    result.valid = true;
    return true;
}

namespace
{
void AddProbeCoefficients(const LightProbeContext& context, int32_t probe, int kind, float weight, float out[27])
{
    if (probe < 0)
        return;
    // Each array is checked by itself: a missing or shorter one adds nothing and doesn't hold back
    // the other.
    auto add = [&](const std::vector<SphericalHarmonicsL2>* array, float scale) {
        if (array != nullptr && size_t(probe) < array->size())
            for (int i = 0; i < 27; ++i)
                out[i] += (*array)[size_t(probe)].sh[i] * weight * scale;
    };
    if (kind == kLightProbeBaked || kind == kLightProbeCombined)
        add(context.bakedCoefficients, 1.0f);
    // Combined passes both tests. With weight 0.25, realtimeScale 2, baked 0.4 and realtime 0.1,
    // the sum grows by 0.1 + 0.05 = 0.15.
    if (kind == kLightProbeRealtime || kind == kLightProbeCombined)
        add(context.realtimeCoefficients, context.realtimeScale);
}
}

void LightProbeContext::InterpolateSH(const LightProbeSampleResult& result, int kind, float out[27]) const
{
    // Cleared first because the probes accumulate into out, and because every early return must
    // leave zeros.
    for (int i = 0; i < 27; ++i)
        out[i] = 0.0f;
    if (data == nullptr)
        return;
    if (!result.valid)
    {
        AddProbeCoefficients(*this, result.singleProbe, kind, 1.0f, out);
        return;
    }
    if (result.cell < 0 || result.cell >= data->GetCellCount())
        return;
    const Tetrahedron& cell = data->m_Tetrahedralization.m_Tetrahedra[size_t(result.cell)];
    // A negative fourth index marks a cell with three corners; its fourth weight is then not read.
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < corners; ++i)
        AddProbeCoefficients(*this, cell.indices[i], kind, result.weights.w[i], out);
}

void LightProbeContext::InterpolateOcclusion(const LightProbeSampleResult& result, float out[4]) const
{
    // Tells a channel no probe wrote, which must come out as 1, from one whose sum really is 0.
    bool written[4] = {false, false, false, false};
    float sum[4] = {0, 0, 0, 0};
    auto add = [&](int32_t probe, float weight) {
        if (probe < 0 || size_t(probe) >= occlusion->size())
            return;
        const LightProbeOcclusion& o = (*occlusion)[size_t(probe)];
        for (int slot = 0; slot < 4; ++slot)
        {
            // Probes may keep the same channel in different slots, so sums are gathered by
            // channel, not by slot. Out-of-range channels are skipped.
            const int channel = o.m_OcclusionMaskChannel[slot];
            if (channel < 0 || channel > 3)
                continue;
            sum[channel] += weight * o.m_Occlusion[slot];
            written[channel] = true;
        }
    };
    if (occlusion != nullptr && data != nullptr && !occlusion->empty())
    {
        if (!result.valid)
            add(result.singleProbe, 1.0f);
        else if (result.cell >= 0 && result.cell < data->GetCellCount())
        {
            const Tetrahedron& cell = data->m_Tetrahedralization.m_Tetrahedra[size_t(result.cell)];
            const int corners = cell.indices[3] < 0 ? 3 : 4;
            for (int i = 0; i < corners; ++i)
                add(cell.indices[i], result.weights.w[i]);
        }
    }
    for (int c = 0; c < 4; ++c)
        out[c] = written[c] ? sum[c] : 1.0f;
}

float LightProbeContext::InterpolateLightOcclusion(const LightProbeSampleResult& result, int32_t lightIndex) const
{
    if (lightIndex < 0 || occlusion == nullptr || occlusion->empty() || data == nullptr)
        return 1.0f;
    // A probe that doesn't list the light counts as unoccluded. With weights 0.75 and 0.25, a
    // first probe storing 0.4 and a second not listing the light, the blend is 0.3 + 0.25 = 0.55.
    auto of = [&](int32_t probe) {
        if (probe < 0 || size_t(probe) >= occlusion->size())
            return 1.0f;
        const LightProbeOcclusion& o = (*occlusion)[size_t(probe)];
        for (int slot = 0; slot < 4; ++slot)
            if (o.m_ProbeOcclusionLightIndex[slot] == lightIndex)
                return o.m_Occlusion[slot];
        return 1.0f;
    };
    if (!result.valid)
        return of(result.singleProbe);
    if (result.cell < 0 || result.cell >= data->GetCellCount())
        return 1.0f;
    const Tetrahedron& cell = data->m_Tetrahedralization.m_Tetrahedra[size_t(result.cell)];
    const int corners = cell.indices[3] < 0 ? 3 : 4;
    float sum = 0.0f;
    for (int i = 0; i < corners; ++i)
        sum += result.weights.w[i] * of(cell.indices[i]);
    return sum;
}

// Channel c reads the nine coefficients from sh[c * 9]. n must have unit length, since the
// quadratic terms aren't normalised: for (0, 0, 1) only basis 0, 2 and 6 are nonzero, the last
// being 0.9461747 x 2/3 = 0.6307831.
void EvaluateProbeSH(const float sh[27], const Vector3f& n, float rgb[3])
{
    const float basis[9] = {0.2820948f, -0.48860252f * n.y, 0.48860252f * n.z, -0.48860252f * n.x, 1.0925485f * n.x * n.y,
        -1.0925485f * n.y * n.z, 0.9461747f * (n.z * n.z - 1.0f / 3.0f), -1.0925485f * n.x * n.z,
        0.54627424f * (n.x * n.x - n.y * n.y)};
    for (int c = 0; c < 3; ++c)
    {
        float v = 0.0f;
        for (int i = 0; i < 9; ++i)
            v += sh[c * 9 + i] * basis[i];
        rgb[c] = v;
    }
}
