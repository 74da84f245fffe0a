/*
 * Finds which particles touch the prepared colliders and applies the action set for each of the
 * four conditions. Update packs the particles into groups of four, each with the path covered in
 * this step, runs one overlap query over them all, and turns the results into a list of entries
 * that the actions walk. Entering and leaving are judged against the inside bits kept in the
 * particle store from the step before. Those bits must therefore be read before they are
 * overwritten near the end.
 */
#include "Runtime/ParticleSystem/Modules/TriggerModule.h"

#include <algorithm>

#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"
#include "Runtime/Serialize/TransferImplementation.h"

const char kTriggerShapeTypeName[] = "PPtr<Component>";

void TriggerModule::Reset()
{
    enabled = false;
    inside = kKill;
    outside = kIgnore;
    enter = kIgnore;
    exit = kIgnore;
    radiusScale = 1.0f;
}

template<class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    // Each slot is serialized as a field of its own, so this table needs one name for every one of
    // the kShapeCount slots.
    static const char* const kShapeNames[kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                         "collisionShape3", "collisionShape4", "collisionShape5"};
    for (int i = 0; i < kShapeCount; ++i)
        transfer.Transfer(collisionShape[i], kShapeNames[i]);
    TransferClamped(transfer, inside, "inside", int32_t(kIgnore), int32_t(kCallback));
    TransferClamped(transfer, outside, "outside", int32_t(kIgnore), int32_t(kCallback));
    TransferClamped(transfer, enter, "enter", int32_t(kIgnore), int32_t(kCallback));
    TransferClamped(transfer, exit, "exit", int32_t(kIgnore), int32_t(kCallback));
    TransferClamped(transfer, radiusScale, "radiusScale", 0.0001f, kNoUpperBoundFloat);
}
ZERUZ_INSTANTIATE_TRANSFER(TriggerModule)

namespace
{
// Age 100 dies at the next step's ageing.  An age already past it (aged
// this step while still inside) is kept, or a particle staying inside would
// be set back to 100 every step and never die.
void Kill(ParticleSystemParticles& ps, size_t i)
{
    // An age of 40 becomes 100, while 103 stays 103.
    ps.agePercent[i] = std::max(ps.agePercent[i], 100.0f);
}

float TriggerSize(const ParticleSystemParticles& ps, size_t i)
{
    const ParticleFloatStream* sizes = ps.usesSize ? ps.size : ps.startSize;
    float size = sizes[0][i];
    if (ps.uses3DSize)
        size = std::max(size, std::max(sizes[1][i], sizes[2][i]));
    return size;
}
}

void TriggerModule::Update(const TriggerUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, float dt) const
{
    // These two lists are refilled by each call, and emptied even when it returns early; the enter
    // and exit lists are only appended to here.
    ps.triggerInside.clear();
    ps.triggerOutside.clear();
    if (first >= end || (inside == kIgnore && outside == kIgnore && enter == kIgnore && exit == kIgnore))
        return;
    // Only these actions need to know who was inside before. Killing on entry does not, since it
    // is carried out below by killing whoever is inside.
    const bool track = enter == kCallback || exit == kKill || exit == kCallback;
    ps.SetUsesInsideTrigger(track);
    if (m_Colliders.empty() || in.raycast == nullptr)
    {
        // Nothing to touch: whoever was inside has left.
        if (ps.usesInsideTrigger)
        {
            for (size_t k = 0; k < end; ++k)
                if (ps.insideTrigger.Test(k))
                {
                    if (exit == kCallback)
                        ps.triggerExit.push_back(static_cast<uint32_t>(k));
                    else if (exit == kKill)
                        Kill(ps, k);
                }
            ps.insideTrigger.ClearAll();
        }
        return;
    }
    const size_t n = end - first;
    // Rounded up to whole groups: six particles take two groups, which is eight places.
    std::vector<ParticleCollisionChunk> groups((n + 3) / 4);
    const bool world = in.ro.moveWithTransform == 1;
    // Size is taken as a diameter: a size of 2 at a scale of 1 gives a radius of 1.
    const float radiusFactor = radiusScale * 0.5f;
    for (size_t k = 0; k < groups.size() * 4; ++k)
    {
        // Unfilled places repeat the group's first particle, marked past the
        // range.
        const bool filled = k < n;
        // With first at 10 and six particles, places 6 and 7 both repeat particle 14 and carry
        // end, 16, as their index.
        const size_t i = filled ? first + k : first + (k & ~size_t(3));
        const Vector3f p(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
        const Vector3f v(ps.velocity[0][i] + ps.animatedVelocity[0][i], ps.velocity[1][i] + ps.animatedVelocity[1][i],
                         ps.velocity[2][i] + ps.animatedVelocity[2][i]);
        // The path is rebuilt backwards from the present position. Position and velocity share the
        // simulation space, so the subtraction comes before both ends are taken to world space.
        Vector3f start = p - v * dt, stop = p;
        if (!world)
        {
            start = in.state.localToWorld.MultiplyPoint3(start);
            stop = in.state.localToWorld.MultiplyPoint3(stop);
        }
        ParticleCollisionChunk& g = groups[k / 4];
        const int lane = static_cast<int>(k % 4);
        g.index[lane] = static_cast<int32_t>(filled ? i : end);
        for (int a = 0; a < 3; ++a)
        {
            g.previous[a][lane] = (&start.x)[a];
            g.current[a][lane] = (&stop.x)[a];
        }
        g.radius[lane] = TriggerSize(ps, i) * radiusFactor;
        // Any non-zero result is read as touching after the query, so it must start at zero.
        g.result[lane] = 0;
    }
    in.raycast->OverlapParticlesWithColliders(groups.data(), n, m_Colliders.data(), static_cast<int>(m_Colliders.size()));
    // (index << 1) | inside, in particle order.
    std::vector<uint32_t> entries(n);
    // Particle 5 becomes 11 when inside and 10 when outside; shifting right by one gives 5 back.
    // The shift leaves 31 bits for the index.
    for (size_t k = 0; k < n; ++k)
        entries[k] = static_cast<uint32_t>(((first + k) << 1) | (groups[k / 4].result[k % 4] != 0 ? 1u : 0u));
    auto each = [&](bool insideEntries, auto&& f) {
        for (uint32_t e : entries)
            if (((e & 1u) != 0) == insideEntries)
                f(e >> 1);
    };
    // Answers for the step before only until the bits are rewritten below; without tracking,
    // nobody counts as having been inside.
    auto wasInside = [&](uint32_t i) { return ps.usesInsideTrigger && ps.insideTrigger.Test(i); };
    // A report is the list entry, then the trigger sub-emitters.
    auto fire = [&](uint32_t i) {
        if (in.onReport != nullptr)
            in.onReport(in.reportUser, ps, i);
    };
    auto report = [&](dynamic_array<uint32_t>& list, uint32_t i) {
        list.push_back(i);
        fire(i);
    };
    // A kill fires the trigger sub-emitters too, with no list entry: the
    // particle meets the volume as it dies.  One already dead (killed the
    // step before and aged past 100, or at its end of life) fired then or
    // fires its death sub-emitters now, not these again.
    auto kill = [&](uint32_t i) {
        if (!(ps.agePercent[i] <= 100.0f))
            return;
        Kill(ps, i);
        fire(i);
    };
    // All reports run before any kill of this call, so a callback sees the age the particle had
    // before the module changed it.
    if (inside == kCallback)
        each(true, [&](uint32_t i) { report(ps.triggerInside, i); });
    if (outside == kCallback)
        each(false, [&](uint32_t i) { report(ps.triggerOutside, i); });
    if (enter == kCallback)
        each(true, [&](uint32_t i) {
            if (!wasInside(i))
                report(ps.triggerEnter, i);
        });
    if (exit == kCallback)
        each(false, [&](uint32_t i) {
            if (wasInside(i))
                report(ps.triggerExit, i);
        });
    if (exit == kKill)
        each(false, [&](uint32_t i) {
            if (wasInside(i))
                kill(i);
        });
    // Must follow the enter and exit tests: written earlier, the bits would match the present
    // state and neither condition could ever be met.
    if (ps.usesInsideTrigger)
        for (uint32_t e : entries)
            ps.insideTrigger.Set(e >> 1, (e & 1u) != 0);
    // One pass serves both settings, so having both set does not kill or fire twice. With enter
    // set to kill, particles that were already inside die as well.
    if (inside == kKill || enter == kKill)
        each(true, kill);
    if (outside == kKill)
        each(false, kill);
}
