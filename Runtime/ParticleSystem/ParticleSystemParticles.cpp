/*
 * Stores a particle system's particles as parallel streams, one array per value or axis, in which
 * an index names the same particle everywhere. EnsureStreams switches optional streams on through
 * the Enable methods, and ForEachStream then visits only the streams whose flags are set, so
 * resizing, reserving and copying share one list. Light flags, trigger bits and trail rings lie
 * outside that list, and those operations handle them separately. Removal moves the last particle
 * into the gap, so an index does not outlive a kill. The script record methods convert between the
 * streams and one struct per particle.
 */
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Memory/MemoryMacros.h"

namespace
{
// One handler shared by every store in the process; while it is null, KillParticle removes
// particles without telling anyone.
ParticleDeathHandler g_ParticleDeathHandler = nullptr;

// Brings a stream that ForEachStream has been skipping back in step with the store. Its old length
// and contents may date from an earlier use, so all count elements are overwritten, not just the
// ones past its old size.
template<class Stream, class T>
void SwitchStreamOn(Stream& stream, size_t capacity, size_t count, T value)
{
    // The store's full capacity is reserved, not just count: Reserve returns early when
    // GetCapacity() is large enough and would not catch up a stream left shorter.
    stream.reserve(capacity, true);
    stream.resize_uninitialized(count);
    std::fill(stream.begin(), stream.end(), value);
}

// Makes stream an element-for-element duplicate of source. The length comes from source itself, so
// source must already be in step with the store.
template<class Stream>
void CopyStreamFrom(Stream& stream, const Stream& source, size_t capacity)
{
    stream.reserve(capacity, true);
    stream.resize_uninitialized(source.size());
    // An empty source may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (source.size() > 0)
        std::memcpy(stream.data(), source.data(), source.size() * sizeof(source[0]));
}

template<class Stream>
void ResizeStream(Stream& stream, size_t n)
{
    if (stream.capacity() < n)
        stream.reserve(n, true);
    stream.resize_uninitialized(n);
}
}

void SetParticleDeathHandler(ParticleDeathHandler handler)
{
    g_ParticleDeathHandler = handler;
}

// ---- bitsets -----------------------------------------------------------------
void DynamicBitset::Resize(size_t bits)
{
    // Rounded up to whole words: 33 bits take 2 words and 0 bits take none. Going from 33 to 40
    // bits keeps the same block, and only a change in the word count reallocates.
    const size_t words = (bits + 31) / 32;
    if (words != m_WordCount)
    {
        uint32_t* fresh = words > 0 ? static_cast<uint32_t*>(ZERUZ_MALLOC_ALIGNED(m_Label, words * 4, 4)) : nullptr;
        const size_t keep = std::min(words, m_WordCount);
        // With no words to keep, either pointer may be null, so the copy is skipped.
        if (keep > 0)
            std::memcpy(fresh, m_Words, keep * 4);
        if (words > keep)
            std::memset(fresh + keep, 0, (words - keep) * 4);
        if (m_Words != nullptr)
            ZERUZ_FREE(m_Label, m_Words);
        m_Words = fresh;
        m_WordCount = words;
    }
    // The word count always fits the bit count, so only the old last word
    // can hold bits past the old count: they start clear.
    for (size_t i = m_BitCount; i < bits && (i & 31) != 0; ++i)
        Set(i, false);
    m_BitCount = bits;
}

void DynamicBitset::Free()
{
    if (m_Words != nullptr)
        ZERUZ_FREE(m_Label, m_Words);
    m_Words = nullptr;
    m_BitCount = m_WordCount = 0;
}

void DynamicBitset::ClearAll()
{
    if (m_WordCount > 0)
        std::memset(m_Words, 0, m_WordCount * 4);
}

// ---- the store ---------------------------------------------------------------
ParticleSystemParticles::ParticleSystemParticles(MemLabelId label)
    : hasLight(label), collisionEvents(label), triggerInside(label), triggerOutside(label), triggerEnter(label), triggerExit(label),
      insideTrigger(label), trailHistory(label), m_Label(label)
{
    // Each name in the list is an array of three axes that decays to a pointer to its first
    // stream, hence the inner loop to 3. Labels are set here, before any stream reserves memory
    // under them.
    for (ParticleFloatStream* group : {position, velocity, animatedVelocity, emitterVelocity, axisOfRotation, rotation, angularVelocity, startSize, size,
                                       noiseSum, noiseSample})
        for (int i = 0; i < 3; ++i)
            group[i].set_memory_label(label);
    for (ParticleFloatStream* s : {&agePercent, &invStartLifetime, &speedModifier, &emitAccumulator[0], &emitAccumulator[1]})
        s->set_memory_label(label);
    color.set_memory_label(label);
    randomSeed.set_memory_label(label);
    ribbonGroup.set_memory_label(label);
    for (auto& stream : customData)
        for (ParticleFloatStream& s : stream)
            s.set_memory_label(label);
}

// The single list of which streams are live. A stream added to the store but not visited here
// would be missed by Resize, Reserve and CopyParticle, and its values would drift away from their
// particles.
template<class F>
void ParticleSystemParticles::ForEachStream(F&& f)
{
    for (int i = 0; i < 3; ++i)
    {
        f(position[i]);
        f(velocity[i]);
        f(animatedVelocity[i]);
    }
    if (usesEmitterVelocity)
        for (ParticleFloatStream& s : emitterVelocity)
            f(s);
    if (usesAxisOfRotation)
        for (ParticleFloatStream& s : axisOfRotation)
            f(s);
    // Z is the rotation axis that is present in every store; x and y join it only under
    // uses3DRotation. Sizes follow the same scheme with x as the permanent axis.
    f(rotation[2]);
    if (uses3DRotation)
    {
        f(rotation[0]);
        f(rotation[1]);
    }
    // Two flags decide here: the x and y angular velocities are live only when both angular
    // velocity and 3D rotation are on. Enable3DRotation and EnableAngularVelocity each check the
    // other's flag, so the streams are complete whichever is enabled first.
    if (usesAngularVelocity)
    {
        f(angularVelocity[2]);
        if (uses3DRotation)
        {
            f(angularVelocity[0]);
            f(angularVelocity[1]);
        }
    }
    f(startSize[0]);
    if (uses3DSize)
    {
        f(startSize[1]);
        f(startSize[2]);
    }
    if (usesSize)
    {
        f(size[0]);
        if (uses3DSize)
        {
            f(size[1]);
            f(size[2]);
        }
    }
    f(color);
    f(randomSeed);
    if (usesRibbonGroup)
        f(ribbonGroup);
    f(agePercent);
    f(invStartLifetime);
    if (usesNoiseSum)
        for (ParticleFloatStream& s : noiseSum)
            f(s);
    if (usesNoiseSample)
        for (ParticleFloatStream& s : noiseSample)
            f(s);
    if (usesSpeedModifier)
        f(speedModifier);
    for (int i = 0; i < emitAccumulatorCount && i < 2; ++i)
        f(emitAccumulator[i]);
    for (int c = 0; c < 2; ++c)
        if (usesCustomData[c])
            for (ParticleFloatStream& s : customData[c])
                f(s);
}

// Existing particles get the axis (0, 1, 0), one component per stream, rather than a zero vector
// that has no direction.
void ParticleSystemParticles::EnableAxisOfRotation()
{
    usesAxisOfRotation = true;
    const float values[3] = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
        SwitchStreamOn(axisOfRotation[i], GetCapacity(), GetParticleCount(), values[i]);
}

void ParticleSystemParticles::EnableAngularVelocity()
{
    usesAngularVelocity = true;
    SwitchStreamOn(angularVelocity[2], GetCapacity(), GetParticleCount(), 0.0f);
    if (uses3DRotation)
    {
        SwitchStreamOn(angularVelocity[0], GetCapacity(), GetParticleCount(), 0.0f);
        SwitchStreamOn(angularVelocity[1], GetCapacity(), GetParticleCount(), 0.0f);
    }
}

void ParticleSystemParticles::EnableSize()
{
    usesSize = true;
    SwitchStreamOn(size[0], GetCapacity(), GetParticleCount(), 0.0f);
    if (uses3DSize)
    {
        SwitchStreamOn(size[1], GetCapacity(), GetParticleCount(), 0.0f);
        SwitchStreamOn(size[2], GetCapacity(), GetParticleCount(), 0.0f);
    }
}

void ParticleSystemParticles::Enable3DRotation()
{
    uses3DRotation = true;
    SwitchStreamOn(rotation[0], GetCapacity(), GetParticleCount(), 0.0f);
    SwitchStreamOn(rotation[1], GetCapacity(), GetParticleCount(), 0.0f);
    // Only the two new axes of the angular velocity: z keeps its values.
    if (usesAngularVelocity)
    {
        SwitchStreamOn(angularVelocity[0], GetCapacity(), GetParticleCount(), 0.0f);
        SwitchStreamOn(angularVelocity[1], GetCapacity(), GetParticleCount(), 0.0f);
    }
}

// Copies x into y and z, so particles that were uniform keep their shape: a start size of 2
// becomes (2, 2, 2). Zeros, as used for the new rotation axes, would flatten them.
void ParticleSystemParticles::Enable3DSize()
{
    uses3DSize = true;
    CopyStreamFrom(startSize[1], startSize[0], GetCapacity());
    CopyStreamFrom(startSize[2], startSize[0], GetCapacity());
    if (usesSize)
    {
        CopyStreamFrom(size[1], size[0], GetCapacity());
        CopyStreamFrom(size[2], size[0], GetCapacity());
    }
}

void ParticleSystemParticles::EnableEmitterVelocity()
{
    usesEmitterVelocity = true;
    for (ParticleFloatStream& s : emitterVelocity)
        SwitchStreamOn(s, GetCapacity(), GetParticleCount(), 0.0f);
}

void ParticleSystemParticles::EnableNoiseSum()
{
    usesNoiseSum = true;
    for (ParticleFloatStream& s : noiseSum)
        SwitchStreamOn(s, GetCapacity(), GetParticleCount(), 0.0f);
}

void ParticleSystemParticles::EnableNoiseSample()
{
    usesNoiseSample = true;
    for (ParticleFloatStream& s : noiseSample)
        SwitchStreamOn(s, GetCapacity(), GetParticleCount(), 0.0f);
}

// Starts at 1, the neutral value for a multiplier, where the other float streams mostly start at
// 0.
void ParticleSystemParticles::EnableSpeedModifier()
{
    usesSpeedModifier = true;
    SwitchStreamOn(speedModifier, GetCapacity(), GetParticleCount(), 1.0f);
}

// The bits are sized by capacity rather than by particle count, so adding particles within the
// capacity needs no new bits.
void ParticleSystemParticles::EnableLightFlags()
{
    usesLightFlags = true;
    hasLight.Resize(GetCapacity());
    hasLight.ClearAll();
}

void ParticleSystemParticles::EnableTrailHistory()
{
    usesTrailHistory = true;
    ResizeTrailHistory(GetCapacity());
}

void ParticleSystemParticles::EnableRibbonGroup()
{
    usesRibbonGroup = true;
    SwitchStreamOn(ribbonGroup, GetCapacity(), GetParticleCount(), 0u);
}

void ParticleSystemParticles::EnableCustomData(int stream)
{
    usesCustomData[stream] = true;
    for (ParticleFloatStream& s : customData[stream])
        SwitchStreamOn(s, GetCapacity(), GetParticleCount(), 0.0f);
}

// Turns on what is requested and not yet on; the usage checks matter because an Enable method
// overwrites the values already in its stream. Most streams stay on once enabled. Only trail
// history and the two 3D flags are switched off here.
void ParticleSystemParticles::EnsureStreams(const ParticleStreamRequests& r, bool stateRequests3DRotation, bool stateRequests3DSize)
{
    if (r.axisOfRotation && !usesAxisOfRotation)
        EnableAxisOfRotation();
    if (r.rotation3D && !uses3DRotation)
        Enable3DRotation();
    if (r.angularVelocity && !usesAngularVelocity)
        EnableAngularVelocity();
    if (r.size3D && !uses3DSize)
        Enable3DSize();
    if (r.size && !usesSize)
        EnableSize();
    if (r.emitterVelocity && !usesEmitterVelocity)
        EnableEmitterVelocity();
    if (r.noiseSum && !usesNoiseSum)
        EnableNoiseSum();
    if (r.noiseSample && !usesNoiseSample)
        EnableNoiseSample();
    if (r.speedModifier && !usesSpeedModifier)
        EnableSpeedModifier();
    if (r.trailHistory)
    {
        if (!usesTrailHistory)
            EnableTrailHistory();
    }
    else
        usesTrailHistory = false;
    if (r.lightFlags && !usesLightFlags)
        EnableLightFlags();
    for (int i = 0; i < 2; ++i)
        if (r.customData[i] && !usesCustomData[i])
            EnableCustomData(i);
    if (r.ribbonGroup && !usesRibbonGroup)
        EnableRibbonGroup();
    // The state's own request only keeps the extra axes alive; it does not enable them. With
    // r.size3D false and stateRequests3DSize true, a store that is already 3D stays so and a
    // uniform one stays uniform. Clearing the flag leaves the y and z streams allocated but no
    // longer visited.
    if (!r.size3D && !stateRequests3DSize)
        uses3DSize = false;
    if (!r.rotation3D && !stateRequests3DRotation)
        uses3DRotation = false;
}

void ParticleSystemParticles::SetCollisionMessages(uint8_t value)
{
    // Pending events are dropped only when the value changes and its bit 0 is clear: going from 1
    // to 0 empties the list, while 1 to 3 keeps it.
    if (value != collisionMessages && (value & 1u) == 0)
        collisionEvents.clear();
    collisionMessages = value;
}

void ParticleSystemParticles::SetUsesInsideTrigger(bool on)
{
    // Repeating the current setting must not reach ClearAll, which would forget which particles
    // are already inside.
    if (on == usesInsideTrigger)
        return;
    usesInsideTrigger = on;
    if (on)
    {
        insideTrigger.Resize(GetParticleCount());
        insideTrigger.ClearAll();
    }
    else
        insideTrigger.Free();
}

void ParticleSystemParticles::SetEmitAccumulatorCount(int count)
{
    count = std::clamp(count, 0, 2);
    // Only newly added accumulators are zeroed: going from 1 to 2 fills the second and leaves the
    // first one's running values alone. Lowering the count just stops ForEachStream from visiting
    // the rest.
    for (int i = emitAccumulatorCount; i < count; ++i)
        SwitchStreamOn(emitAccumulator[i], GetCapacity(), GetParticleCount(), 0.0f);
    emitAccumulatorCount = count;
}

void ParticleSystemParticles::Resize(size_t n)
{
    // Read before the streams change, because GetParticleCount() gives the new count afterwards
    // and the loops below need the range [old, n). When shrinking, that range is empty and they do
    // nothing.
    const size_t old = GetParticleCount();
    // New elements get no initial value. Of these streams only custom data is zeroed below, so
    // whoever adds particles must write the others before they are read.
    ForEachStream([n](auto& s) { ResizeStream(s, n); });
    if (usesLightFlags && hasLight.BitCount() < n)
        hasLight.Resize(n);
    if (usesInsideTrigger)
    {
        if (insideTrigger.BitCount() < n)
            insideTrigger.Resize(n);
        // A new particle has entered no volume yet, whatever the particle
        // that last held its place had done.
        for (size_t i = old; i < n; ++i)
            insideTrigger.Set(i, false);
    }
    if (usesTrailHistory)
    {
        // Rings for every particle before any ring is touched.
        if (trailHistory.particleCapacity < n || trailHistory.head.size() < n)
            ResizeTrailHistory(n);
        for (size_t i = old; i < n; ++i)
            trailHistory.EmptyRing(i);
    }
    for (int c = 0; c < 2; ++c)
        if (usesCustomData[c])
            for (ParticleFloatStream& s : customData[c])
                for (size_t i = old; i < n; ++i)
                    s[i] = 0.0f;
}

void ParticleSystemParticles::Reserve(size_t n)
{
    // Capacity only ever grows here, and the particle count stays as it is. The bitsets may then
    // cover more places than there are particles, which is why Resize clears trigger bits by
    // particle index instead of relying on the bitset's own growth.
    if (GetCapacity() >= n)
        return;
    ForEachStream([n](auto& s) {
        if (s.capacity() < n)
            s.reserve(n, true);
    });
    if (usesLightFlags && hasLight.BitCount() < n)
        hasLight.Resize(n);
    if (usesInsideTrigger && insideTrigger.BitCount() < n)
        insideTrigger.Resize(n);
    if (usesTrailHistory)
        ResizeTrailHistory(n);
}

// Overwrites dst with everything the store holds for src, across live streams, bits and trail. src
// is left unchanged and the particle count is not touched.
void ParticleSystemParticles::CopyParticle(size_t dst, size_t src)
{
    ForEachStream([dst, src](auto& s) { s[dst] = s[src]; });
    if (usesLightFlags)
        hasLight.Set(dst, hasLight.Test(src));
    if (usesInsideTrigger)
        insideTrigger.Set(dst, insideTrigger.Test(src));
    if (usesTrailHistory && dst != src)
    {
        ParticleTrailHistory& h = trailHistory;
        h.head[dst] = h.head[src];
        h.start[dst] = h.start[src];
        h.count[dst] = h.count[src];
        const uint64_t ring = h.entriesPerParticle;
        const ParticleTrailEntry* from = h.Ring(src);
        ParticleTrailEntry* to = h.Ring(dst);
        // Copies only the live entries, each to the same ring index, because head and start were
        // taken over unchanged. In a ring of 4 with start 3 and count 2, indices 3 and 0 are
        // copied.
        for (uint64_t k = 0, at = h.start[src]; k < h.count[src]; ++k, at = (at + 1) % ring)
            to[at] = from[at];
    }
}

// Fills the gap with the last particle instead of shifting: killing index 1 of 5 moves particle 4
// into place 1 and leaves count at 4. A loop over the particles must therefore look at the same
// index again. count must be at least 1, and the streams keep their length, so the caller has to
// Resize the store to the final count.
void ParticleSystemParticles::KillParticle(ParticleSystemUpdateContext* context, size_t index, size_t& count)
{
    // The handler runs before the copy, while index still holds the dying particle's values.
    if (g_ParticleDeathHandler != nullptr)
        g_ParticleDeathHandler(context, *this, index);
    CopyParticle(index, count - 1);
    --count;
}

// Lays the trail rings out again for a new particle count or ring length, keeping existing trails.
// A ringLength of 0 means the current length, but at least 4 entries.
void ParticleSystemParticles::ResizeTrailHistory(size_t particles, size_t ringLength)
{
    ParticleTrailHistory& h = trailHistory;
    const uint64_t r = ringLength != 0 ? ringLength : std::max<uint64_t>(h.entriesPerParticle, 4);
    const uint64_t coveredBefore = h.particleCapacity;
    const uint64_t oldRing = h.entriesPerParticle;
    const size_t oldParticles = h.head.size();
    if (oldParticles < particles)
    {
        h.head.resize_uninitialized(particles);
        h.start.resize_uninitialized(particles);
        h.count.resize_uninitialized(particles);
        for (size_t i = oldParticles; i < particles; ++i)
        {
            // An empty ring has its head on the last index, so one step forward wraps to 0, where
            // start points.
            h.head[i] = r - 1;
            h.start[i] = 0;
            h.count[i] = 0;
        }
    }
    // Fewer particles with an unchanged ring length keep the larger storage. A new ring length
    // always rebuilds, since every ring's offset, p * r, depends on it.
    if (coveredBefore >= particles && r == oldRing)
        return;

    dynamic_array<ParticleTrailEntry, 4> fresh(h.entries.get_memory_label());
    fresh.resize_uninitialized(particles * r);
    const size_t kept = std::min<size_t>(static_cast<size_t>(coveredBefore), particles);
    for (size_t p = 0; p < kept; ++p)
    {
        // Oldest first from ring index 0; a shorter ring keeps the newest.
        uint64_t n = h.count[p];
        uint64_t at = h.start[p];
        // Skips the oldest n - r entries. Shortening a full ring of 4 with start 2 to length 3
        // moves at to 3, so old indices 3, 0 and 1 land in 0, 1 and 2, and head becomes 2.
        if (n > r)
        {
            at = (at + (n - r)) % oldRing;
            n = r;
        }
        for (uint64_t k = 0; k < n; ++k, at = (at + 1) % oldRing)
            fresh[p * r + k] = h.entries[p * oldRing + at];
        h.start[p] = 0;
        h.count[p] = n;
        h.head[p] = n > 0 ? n - 1 : r - 1;
    }
    // This range is non-empty when an earlier rebuild covered fewer particles than before:
    // particleCapacity went down then, but the head, start and count arrays kept their length and
    // still hold values for rings that were dropped.
    for (size_t p = kept; p < particles && p < oldParticles; ++p)
    {
        // Indices the old rings never held.
        h.head[p] = r - 1;
        h.start[p] = 0;
        h.count[p] = 0;
    }
    h.entries.swap(fresh);
    h.particleCapacity = particles;
    h.entriesPerParticle = r;
}

void ParticleSystemParticles::CopyToScriptRecords(ParticleScriptRecord* records, size_t n, size_t first) const
{
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = first + k;
        ParticleScriptRecord& r = records[k];
        r.position = Vector3f(position[0][i], position[1][i], position[2][i]);
        r.velocity = Vector3f(velocity[0][i], velocity[1][i], velocity[2][i]);
        r.animatedVelocity = Vector3f(animatedVelocity[0][i], animatedVelocity[1][i], animatedVelocity[2][i]);
        r.emitterVelocity = usesEmitterVelocity ? Vector3f(emitterVelocity[0][i], emitterVelocity[1][i], emitterVelocity[2][i]) : Vector3f(0.0f, 0.0f, 0.0f);
        r.axisOfRotation = usesAxisOfRotation ? Vector3f(axisOfRotation[0][i], axisOfRotation[1][i], axisOfRotation[2][i]) : Vector3f(0.0f, 0.0f, 1.0f);
        r.rotation = uses3DRotation ? Vector3f(rotation[0][i], rotation[1][i], rotation[2][i]) : Vector3f(0.0f, 0.0f, rotation[2][i]);
        if (usesAngularVelocity)
            r.angularVelocity = uses3DRotation ? Vector3f(angularVelocity[0][i], angularVelocity[1][i], angularVelocity[2][i])
                                               : Vector3f(0.0f, 0.0f, angularVelocity[2][i]);
        const float sx = startSize[0][i];
        r.startSize = uses3DSize ? Vector3f(sx, startSize[1][i], startSize[2][i]) : Vector3f(sx, sx, sx);
        const ColorRGBA32 c = color[i];
        // Red goes in the lowest byte and alpha in the highest, and CopyFromScriptRecords unpacks
        // in the same order.
        r.color = static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 | static_cast<uint32_t>(c.a) << 24;
        r.randomSeed = randomSeed[i];
        // The store keeps the inverse lifetime and an age in percent, so both times are derived.
        // An inverse of 0.2 at age 25 gives a lifetime of 5 and 3.75 remaining. An inverse of 0
        // gives an infinite lifetime.
        const float lifetime = 1.0f / invStartLifetime[i];
        r.remainingLifetime = lifetime * (1.0f - agePercent[i] * 0.01f);
        r.startLifetime = lifetime;
        for (int a = 0; a < 2; ++a)
            r.emitAccumulator[a] = a < emitAccumulatorCount ? emitAccumulator[a][i] : 0.0f;
        r.flags = (uses3DSize ? 1u : 0u) | (uses3DRotation ? 2u : 0u);
    }
}

// Overwrites particles [first, first + n), which must already exist because nothing is resized
// here. The store's own usage flags decide what is taken over, not the record's flags: without 3D
// size or rotation, the extra axes in a record are ignored.
void ParticleSystemParticles::CopyFromScriptRecords(const ParticleScriptRecord* records, size_t n, size_t first)
{
    for (size_t k = 0; k < n; ++k)
    {
        const size_t i = first + k;
        const ParticleScriptRecord& r = records[k];
        for (int a = 0; a < 3; ++a)
        {
            position[a][i] = r.position[a];
            velocity[a][i] = r.velocity[a];
            animatedVelocity[a][i] = r.animatedVelocity[a];
            if (usesEmitterVelocity)
                emitterVelocity[a][i] = r.emitterVelocity[a];
            if (usesAxisOfRotation)
                axisOfRotation[a][i] = r.axisOfRotation[a];
        }
        rotation[2][i] = r.rotation.z;
        if (uses3DRotation)
        {
            rotation[0][i] = r.rotation.x;
            rotation[1][i] = r.rotation.y;
        }
        if (usesAngularVelocity)
        {
            angularVelocity[2][i] = r.angularVelocity.z;
            if (uses3DRotation)
            {
                angularVelocity[0][i] = r.angularVelocity.x;
                angularVelocity[1][i] = r.angularVelocity.y;
            }
        }
        startSize[0][i] = r.startSize.x;
        if (uses3DSize)
        {
            startSize[1][i] = r.startSize.y;
            startSize[2][i] = r.startSize.z;
        }
        color[i] = ColorRGBA32(static_cast<uint8_t>(r.color), static_cast<uint8_t>(r.color >> 8), static_cast<uint8_t>(r.color >> 16),
                               static_cast<uint8_t>(r.color >> 24));
        randomSeed[i] = r.randomSeed;
        const float lifetime = r.startLifetime;
        invStartLifetime[i] = 1.0f / lifetime;
        // Tested first because the division below would give NaN for these lifetimes, as 0 / 0 or
        // infinity / infinity. It also means an infinite lifetime gives age 0 even when the
        // remaining time is 0 or less.
        if (lifetime == 0.0f || lifetime == std::numeric_limits<float>::infinity())
            agePercent[i] = 0.0f;
        else if (r.remainingLifetime <= 0.0f)
            agePercent[i] = 100.00001f;
        else
            agePercent[i] = (lifetime - r.remainingLifetime) / lifetime * 100.0f;
        for (int a = 0; a < emitAccumulatorCount && a < 2; ++a)
            emitAccumulator[a][i] = r.emitAccumulator[a];
        // The script may have moved the particle, so its earlier inside state no longer applies
        // and it counts as having entered no volume.
        if (usesInsideTrigger)
            insideTrigger.Set(i, false);
    }
}
