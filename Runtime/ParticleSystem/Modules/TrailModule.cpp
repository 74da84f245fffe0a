/*
 * Keeps a ring of timed positions for each particle and drops the points that have outlived the
 * trail lifetime. Update first honours a pending clear, then advances the module's clock, and for
 * each particle expires old points before it considers a new one. Point times and expiry share
 * that clock, so only differences between its values matter. Whether a particle records depends on
 * its seed and the ratio alone, so the answer holds from step to step while the ratio does.
 */
#include "Runtime/ParticleSystem/Modules/TrailModule.h"

#include <algorithm>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Separate streams keep a particle's lifetime draw from following its ratio draw, although both
// start from one seed.
constexpr uint32_t kLifetimeStream = 884714267u;
constexpr uint32_t kRatioStream = uint32_t(-1967131808);

void EmptyAll(ParticleSystemParticles& ps)
{
    ParticleTrailHistory& h = ps.trailHistory;
    for (size_t i = 0; i < ps.GetParticleCount() && i < h.count.size(); ++i)
        h.EmptyRing(i);
}
}

TrailModule::TrailModule(MemLabelId label) : lifetime(label), colorOverLifetime(label), widthOverTrail(label), colorOverTrail(label)
{
    TrailModule::Reset();
}

void TrailModule::Reset()
{
    enabled = false;
    mode = 0;
    ratio = 1.0f;
    lifetime.Reset(kMinMaxCurveConstant, 1.0f);
    minVertexDistance = 0.2f;
    textureMode = 0;
    ribbonCount = 1;
    shadowBias = 0.5f;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    generateLightingData = false;
    splitSubEmitterRibbons = false;
    attachRibbonsToTransform = false;
    colorOverLifetime.Reset(kMinMaxGradientColor);
    widthOverTrail.Reset(kMinMaxCurveConstant, 1.0f);
    colorOverTrail.Reset(kMinMaxGradientColor);
    clearRequest = false;
    trailClock = 0.0f;
}

float TrailModule::GetTrailLifetime(const ParticleSystemParticles& ps, size_t i) const
{
    const float t = ps.agePercent[i] * 0.01f;
    float value = ParticleCurveValue(lifetime, t, ParticleRandom01(ps.randomSeed[i], kLifetimeStream));
    if (sizeAffectsLifetime)
    {
        const ParticleFloatStream* s = ps.usesSize ? ps.size : ps.startSize;
        value *= ps.uses3DSize ? std::max(s[0][i], std::max(s[1][i], s[2][i])) : s[0][i];
    }
    // The curve gives a fraction of the particle's own lifetime, and dividing by the inverse
    // lifetime turns it into seconds: 0.5 with an inverse of 0.25 (a four second particle) gives
    // 2.
    return value / ps.invStartLifetime[i];
}

bool TrailModule::RecordsTrail(uint32_t randomSeed) const
{
    // A draw equal to the ratio records, so zero needs its own test: a draw of exactly 0 would
    // otherwise pass.
    return ratio != 0.0f && !(ParticleRandom01(randomSeed, kRatioStream) > ratio);
}

void TrailModule::Update(ParticleSystemParticles& ps, size_t first, size_t end, float dt, const Matrix4x4f* toWorld)
{
    if (!ps.usesTrailHistory)
        return;
    if (clearRequest)
    {
        // Empties every particle's ring, not just [first, end), because the request is dropped
        // right after.
        EmptyAll(ps);
        clearRequest = false;
    }
    trailClock += dt;
    end = std::min(end, ps.GetParticleCount());
    ParticleTrailHistory& h = ps.trailHistory;
    const float minDistance2 = minVertexDistance * minVertexDistance;
    for (size_t i = first; i < end; ++i)
    {
        if (h.count[i] > 0)
        {
            // The oldest point stays until the one after it has expired.
            const float life = GetTrailLifetime(ps, i);
            // The index wraps: with four places and start at 3, the next point is at 0. With a
            // lifetime of 1 and the clock at 5, points timed 3.5, 3.9 and 4.2 lose only the first,
            // since 4.2 has not expired and 3.9 still anchors the segment leading to it.
            while (h.count[i] >= 2 && trailClock > life + h.Ring(i)[(h.start[i] + 1) % h.entriesPerParticle].time)
                h.DropOldest(i);
            if (h.count[i] == 1 && trailClock > life + h.Ring(i)[h.start[i]].time)
                h.DropOldest(i);
        }
        // Tested after expiry, so a particle that no longer records still sheds its old points.
        if (!RecordsTrail(ps.randomSeed[i]) || !(ps.agePercent[i] < 100.0f))
            continue;
        Vector3f p(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
        if (toWorld != nullptr)
            p = toWorld->MultiplyPoint3(p);
        if (h.count[i] > 0)
        {
            const ParticleTrailEntry& last = h.Ring(i)[h.head[i]];
            const float dx = p.x - last.x, dy = p.y - last.y, dz = p.z - last.z;
            // Squared lengths are compared: a minimum of 0.2 gives 0.04, and a move of 0.15
            // (0.0225) adds nothing. A NaN distance adds nothing either.
            if (!(dx * dx + dy * dy + dz * dz > minDistance2))
                continue;
        }
        // A full ring doubles every ring, keeping their points.
        if (h.count[i] == h.entriesPerParticle)
            ps.ResizeTrailHistory(std::max<size_t>(size_t(h.particleCapacity), ps.GetParticleCount()), size_t(h.entriesPerParticle) * 2);
        h.Append(i, ParticleTrailEntry{p.x, p.y, p.z, trailClock});
    }
}
