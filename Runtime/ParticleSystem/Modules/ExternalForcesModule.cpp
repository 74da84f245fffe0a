/*
 * Pushes particles with wind zones and force fields. GatherSources turns the sources that pass the
 * layer mask and the list into records, each field record holding a counted reference to its
 * settings block, so Update can work from the records without going back to the sources. Update
 * bounds the particle range in world space, culls records against that box and runs a wind or
 * field kernel that changes the stored velocities. Records must be given back through
 * ReleaseForceFieldRecords or the references leak. The kernels are templates over the lane type,
 * so the four-lane and one-lane entry points share one body.
 */
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Wind/WindManager.h"

// --- settings ------------------------------------------------------------------------------

template<class TransferFunction>
void ForceFieldReference::Transfer(TransferFunction& transfer)
{
    transfer.TransferPPtr(m_InstanceID, kPPtrFieldMetaFlags);
}

template<class TransferFunction>
void ForceFieldLayerMask::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
}

template<class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    ParticleSystemModule::Transfer(transfer);
    transfer.Transfer(multiplier, "multiplier");
    transfer.Transfer(influenceFilter, "influenceFilter");
    transfer.Transfer(influenceMask, "influenceMask");
    transfer.Transfer(influenceList, "influenceList");
    transfer.Align();
    // The writer has written the stored value; every kind leaves it clamped.
    influenceFilter = std::min(std::max(influenceFilter, int32_t(kFilterLayerMask)), int32_t(kFilterLayerMaskAndList));
}
ZERUZ_INSTANTIATE_TRANSFER(ExternalForcesModule)

ExternalForcesModule::ExternalForcesModule(MemLabelId label) : influenceList(label), m_Pending(kMemParticles)
{
    ExternalForcesModule::Reset();
}

ExternalForcesModule::~ExternalForcesModule()
{
    ReleasePending();
}

void ExternalForcesModule::Reset()
{
    enabled = false;
    multiplier = 1.0f;
    influenceFilter = kFilterLayerMask;
    // All 32 bits set, so a reset module accepts sources on every layer.
    influenceMask.m_Bits = 0xFFFFFFFFu;
    influenceList.resize_uninitialized(0);
}

// --- gathering -----------------------------------------------------------------------------

float ParticleWindStrength(float t, float windMain, float pulseMagnitude, float pulseFrequency)
{
    // Three cosines of unrelated rates are averaged into a gust between about -1 and 1, which
    // scales the main wind. At t = 0 the sum is 3 and the pulse 0.999, so a main wind of 2 with a
    // pulse magnitude of 0.5 gives (0.999 x 0.5 + 1) x 2 = 2.999.
    const float phase = t * 3.1415927f * pulseFrequency;
    const float pulse = (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f;
    return (pulse * pulseMagnitude + 1.0f) * windMain;
}

void ReleaseForceFieldRecords(dynamic_array<ParticleExternalForceEntry>& records)
{
    // Gives back the one reference that AddForceFieldRecord took for each field record. Wind
    // records hold none and are passed over. The array's memory goes too, not just its contents.
    for (ParticleExternalForceEntry& e : records)
        if (e.shape != kParticleExternalForceWindZone && e.sharedSettings != nullptr)
        {
            e.sharedSettings->Release();
            e.sharedSettings = nullptr;
        }
    records.clear();
    records.shrink_to_fit();
}

void ExternalForcesModule::TakePending(dynamic_array<ParticleExternalForceEntry>& into)
{
    // The references move with the records.
    for (const ParticleExternalForceEntry& e : m_Pending)
        into.push_back(e);
    // Cleared without any Release: the copies in the other array now own these references, and
    // releasing here would drop them twice.
    m_Pending.clear();
}

namespace
{
bool OnMask(uint32_t mask, uint32_t layer)
{
    // The layer is cut to 0..31 because a shift by 32 or more is undefined; layer 33 therefore
    // tests bit 1.
    return ((mask >> (layer & 31u)) & 1u) != 0;
}

// The samples stand only when they fill a volume of at least one texel.
void RefreshVectorField(ForceFieldSettingsBlock& block, ForceFieldVolumeReader readVolume)
{
    // Noted before the read, so a volume that fails to load is not tried again at every gather,
    // only after the ID changes.
    block.settings.cachedVectorFieldInstanceID = block.settings.vectorFieldInstanceID;
    block.vectorField.clear();
    for (int32_t& size : block.vectorFieldSize)
        size = 0;
    if (block.settings.vectorFieldInstanceID == 0 || readVolume == nullptr)
        return;
    int32_t size[3] = {0, 0, 0};
    const bool read = readVolume(block.settings.vectorFieldInstanceID, block.vectorField, size);
    // The cast comes first so the whole product is formed in 64 bits. A 4 x 4 x 4 volume must come
    // with exactly 64 samples; anything else leaves the field with no volume.
    const int64_t texels = static_cast<int64_t>(size[0]) * size[1] * size[2];
    if (!read || size[0] <= 0 || size[1] <= 0 || size[2] <= 0 || texels != static_cast<int64_t>(block.vectorField.size()))
    {
        block.vectorField.clear();
        return;
    }
    for (int a = 0; a < 3; ++a)
        block.vectorFieldSize[a] = size[a];
}

void AddForceFieldRecord(ParticleForceFieldSource& source, dynamic_array<ParticleExternalForceEntry>& records, ForceFieldVolumeReader readVolume)
{
    if (source.settings == nullptr)
        return;
    // Vector samples are loaded lazily, here, the first time a source is gathered after its volume
    // ID changed.
    if (source.settings->settings.cachedVectorFieldInstanceID != source.settings->settings.vectorFieldInstanceID)
    {
        // A block some record still reads is never written: refresh a copy.
        source.settings = ForceFieldSettingsBlock::Unshare(source.settings);
        RefreshVectorField(*source.settings, readVolume);
    }
    ParticleExternalForceEntry e{};
    e.sharedSettings = source.settings;
    e.source = &source;
    e.transform = source.localToWorld;
    e.shape = static_cast<uint16_t>(source.settings->settings.shape & 0xFFFF);
    // This reference belongs to the record, apart from the source's own, and is paired with the
    // Release in ReleaseForceFieldRecords.
    source.settings->AddRef();
    records.push_back(e);
}

bool Usable(const ParticleForceFieldSource* s)
{
    return s != nullptr && s->hasGameObject && s->activeInHierarchy && s->enabled;
}

ParticleForceFieldSource* FindListed(const dynamic_array<void*>* registry, int32_t instanceID)
{
    // An ID of 0 means an empty slot in the list and must not match a source. The scan is linear,
    // as is the duplicate check in GatherSources, so cost grows with list length times registry
    // size.
    if (registry == nullptr || instanceID == 0)
        return nullptr;
    for (void* p : *registry)
    {
        ParticleForceFieldSource* s = static_cast<ParticleForceFieldSource*>(p);
        if (s != nullptr && s->instanceID == instanceID)
            return s;
    }
    return nullptr;
}
}

void ExternalForcesModule::GatherSources(dynamic_array<ParticleExternalForceEntry>& records, float sceneTime, ForceFieldVolumeReader readVolume) const
{
    // The array is rebuilt from nothing on each call, and the old records must give back their
    // references before they are overwritten.
    ReleaseForceFieldRecords(records);
    if (records.capacity() < influenceList.size())
        records.reserve(influenceList.size());
    const uint32_t mask = influenceMask.m_Bits;
    dynamic_array<void*>* registry = GetExternalForceComponentList();
    // Wind zones enter through the mask alone. The list names force fields, so with the list
    // filter no wind zone is gathered.
    if (influenceFilter != kFilterList && mask != 0)
    {
        for (WindZoneRecord* zone : GetWindManager().GetZones())
        {
            if (zone == nullptr || (zone->GetLayerMask() & mask) == 0 || !zone->IsInEffect())
                continue;
            ParticleExternalForceEntry e{};
            e.sharedSettings = nullptr;
            e.source = zone;
            e.transform = zone->localToWorld;
            e.shape = kParticleExternalForceWindZone;
            e.windMode = static_cast<uint16_t>(zone->mode & 0xFFFF);
            e.windRadius = zone->radius;
            // The gust is worked out once per gather, so all particles feel the same strength
            // until the next one.
            e.windStrength = ParticleWindStrength(sceneTime, zone->windMain, zone->windPulseMagnitude, zone->windPulseFrequency);
            records.push_back(e);
        }
        if (registry != nullptr)
            for (void* p : *registry)
            {
                ParticleForceFieldSource* s = static_cast<ParticleForceFieldSource*>(p);
                if (s != nullptr && s->hasGameObject && OnMask(mask, s->layer) && s->activeInHierarchy && s->enabled)
                    AddForceFieldRecord(*s, records, readVolume);
            }
    }
    if (influenceFilter == kFilterLayerMask)
        return;
    // Listed fields once each, in the order first listed; under the mixed
    // filter those on a masked layer were taken above.
    dynamic_array<ParticleForceFieldSource*> listed(kMemTempAlloc);
    for (const ForceFieldReference& ref : influenceList)
    {
        ParticleForceFieldSource* s = FindListed(registry, ref.m_InstanceID);
        if (!Usable(s))
            continue;
        // Without this skip a field both on a masked layer and in the list would be recorded twice
        // and push twice.
        if (influenceFilter == kFilterLayerMaskAndList && OnMask(mask, s->layer))
            continue;
        if (std::find(listed.begin(), listed.end(), s) == listed.end())
            listed.push_back(s);
    }
    for (ParticleForceFieldSource* s : listed)
        AddForceFieldRecord(*s, records, readVolume);
}

// --- kernels -------------------------------------------------------------------------------

namespace
{
using namespace ParticleStream;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

template<class L>
typename L::F AbsLanes(typename L::F v)
{
    // -0.0f has just the sign bit set, so clearing that bit leaves the absolute value.
    return MaskAndNot(L::Set(-0.0f), v);
}

// Nearest integer, ties to even, as (x + c) - c with c = 2^23 carrying x's
// sign.
template<class L>
typename L::F RoundLanes(typename L::F x)
{
    typedef typename L::F F;
    const F c = Select(CmpLt(x, L::Set(0.0f)), L::Set(-8388608.0f), L::Set(8388608.0f));
    // Near 2^23 neighbouring floats are 1 apart, so the addition itself rounds: 2.6 becomes
    // 8388611 and comes back as 3, and 2.5 ties to the even 2. The sum and difference must stay
    // two steps; relaxed float rules that fold them into x would remove the rounding.
    return (x + c) - c;
}

// sin(2 pi y) for y in [-0.25, 0.25].
template<class L>
typename L::F QuarterSineLanes(typename L::F y)
{
    typedef typename L::F F;
    // An odd polynomial in y up to the ninth power, evaluated through z = y^2. It is fitted to a
    // quarter turn either way, so callers must fold their angle first.
    const F z = y * y;
    const F z2 = z * z;
    return y * (((L::Set(6.283185f) + z * L::Set(-41.34166f)) + z2 * (L::Set(81.60182f) + z * L::Set(-76.56862f))) + (z2 * z2) * L::Set(39.657032f));
}

template<class L>
void SinCosLanes(typename L::F angle, typename L::F& s, typename L::F& c)
{
    typedef typename L::F F;
    // Turns radians into whole turns. The distance to the nearest whole turn lies in 0..0.5, and a
    // quarter minus it lands in the range QuarterSineLanes accepts and yields the cosine. Sine is
    // the cosine a quarter turn later. For pi/2, x = 0.25 gives c = 0, and xs = 0 gives s = sin(2
    // pi 0.25) = 1.
    const F x = angle * L::Set(0.15915494f);
    const F quarter = L::Set(0.25f);
    c = QuarterSineLanes<L>(quarter - AbsLanes<L>(x - RoundLanes<L>(x)));
    const F xs = x - quarter;
    s = QuarterSineLanes<L>(quarter - AbsLanes<L>(xs - RoundLanes<L>(xs)));
}

// n = v / |v| by the refined estimate where |v|^2 > 1e-30, else 0.
template<class L>
void NormalizeLanes(typename L::F v[3])
{
    typedef typename L::F F;
    const F q = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
    // For a zero vector the reciprocal root is not finite and its product with 0 is not a number;
    // the mask turns those lanes into 0.
    const F big = CmpGt(q, L::Set(1e-30f));
    const F r = ReciprocalSqrt(q);
    for (int a = 0; a < 3; ++a)
        v[a] = MaskAnd(big, v[a] * r);
}

// |v| as s * (1 / sqrt s), 0 where s is 0.
template<class L>
typename L::F LengthFromSquare(typename L::F s)
{
    // A squared length of 25 gives 25 x 0.2 = 5. The mask covers s = 0, where 0 times infinity
    // would not be a number.
    return MaskAnd(CmpGt(s, L::Set(0.0f)), s * ReciprocalSqrt(s));
}

template<class L>
void DirectionalWindLanes(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& direction, const float scale[4])
{
    typedef typename L::F F;
    const F d[3] = {L::Set(direction.x), L::Set(direction.y), L::Set(direction.z)};
    float* velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    for (size_t i = first; i < end; i += L::kCount)
    {
        // The strength is already multiplied into the four deltas by the caller, so it must not be
        // applied again here.
        const F s = ParticleDeltaLanes<L>(scale, i, first);
        for (int a = 0; a < 3; ++a)
            Store(velocity[a] + i, L::Load(velocity[a] + i) + d[a] * s);
    }
}

template<class L>
void SphericalWindLanes(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& centre, const float scale[4], float radius)
{
    typedef typename L::F F;
    const F c[3] = {L::Set(centre.x), L::Set(centre.y), L::Set(centre.z)};
    // Needs a radius other than 0. ExternalForcesUpdate ensures that, as its strict overlap test
    // fails for a radius of 0; direct callers must see to it themselves.
    const F inv = L::Set(1.0f / radius);
    const F zero = L::Set(0.0f), one = L::Set(1.0f);
    const float* position[3] = {ps.position[0].data(), ps.position[1].data(), ps.position[2].data()};
    float* velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    for (size_t i = first; i < end; i += L::kCount)
    {
        F n[3];
        for (int a = 0; a < 3; ++a)
            n[a] = L::Load(position[a] + i) - c[a];
        const F s = (n[0] * n[0] + n[1] * n[1]) + n[2] * n[2];
        const F dist = LengthFromSquare<L>(s);
        // Overwrites n with the unit direction, so the distance has to be taken first.
        NormalizeLanes<L>(n);
        // Max before Min: a distance that is not a number pushes nothing.
        const F f = Min(Max(dist * inv, zero), one);
        // The push fades with the square of the distance: with radius 10, a particle at 5 has f =
        // 0.5 and gets 0.75 of the wind, and one at 10 or beyond gets none.
        const F k = ParticleDeltaLanes<L>(scale, i, first) * (one - f * f);
        for (int a = 0; a < 3; ++a)
            Store(velocity[a] + i, L::Load(velocity[a] + i) + n[a] * k);
    }
}

// Matrix rows applied to a vector: component i of M v.
template<class L>
struct FieldMatrixLanes
{
    typedef typename L::F F;
    F m[3][3];
    F t[3];
    explicit FieldMatrixLanes(const ParticleModuleMatrix& matrix)
    {
        for (int j = 0; j < 3; ++j)
        {
            // The matrix is stored by column; m is indexed by row first, so m[i][j] is the share
            // of input axis j in output axis i.
            m[0][j] = L::Set(matrix.column[j].x);
            m[1][j] = L::Set(matrix.column[j].y);
            m[2][j] = L::Set(matrix.column[j].z);
        }
        t[0] = L::Set(matrix.translation.x);
        t[1] = L::Set(matrix.translation.y);
        t[2] = L::Set(matrix.translation.z);
    }
    void Point(const F p[3], F out[3]) const
    {
        for (int i = 0; i < 3; ++i)
            out[i] = p[0] * m[i][0] + (p[1] * m[i][1] + (p[2] * m[i][2] + t[i]));
    }
    void Vector(const F v[3], F out[3]) const
    {
        // Directions must not pick up the translation, which is the one difference from Point.
        for (int i = 0; i < 3; ++i)
            out[i] = v[0] * m[i][0] + (v[1] * m[i][1] + v[2] * m[i][2]);
    }
};

// The tilt R = Rx(A) Rz(B) of one group.
template<class L>
struct TiltLanes
{
    typedef typename L::F F;
    F sA, cA, sB, cB;
    void Rotate(const F p[3], F out[3]) const
    {
        // Turns by B about z first, then by A about x. With A = 0 and B a quarter turn, (1, 0, 0)
        // becomes (0, 1, 0). The output is written while p is still being read, so the two arrays
        // must differ.
        out[0] = cB * p[0] - sB * p[1];
        out[1] = ((cA * sB) * p[0] + (cA * cB) * p[1]) - sA * p[2];
        out[2] = ((sA * sB) * p[0] + (sA * cB) * p[1]) + cA * p[2];
    }
    // R transposed, carrying a field-space direction back.
    void RotateBack(F g[3]) const
    {
        // For a pure rotation the transpose is the inverse. All three results are formed before g
        // is overwritten, so this one works in place.
        const F x = (cB * g[0] + (cA * sB) * g[1]) + (sA * sB) * g[2];
        const F y = ((L::Set(0.0f) - sB) * g[0] + (cA * cB) * g[1]) + (sA * cB) * g[2];
        const F z = cA * g[2] - sA * g[1];
        g[0] = x, g[1] = y, g[2] = z;
    }
};

float FieldReciprocal(float x)
{
    // Goes through the SIMD layer's Reciprocal on one lane. The result feeds both the range
    // position t and the vector field lookup, so another way of dividing could shift those values
    // slightly.
    float r;
    Store(&r, Reciprocal(LoadFloat1(&x)));
    return r;
}

// The curve at t with the first value of its stream, drawn only when the
// curve's kind reads it (each curve has a stream of its own, so skipping a
// draw changes nothing else).
template<class L>
typename L::F EvaluateFieldCurve(const RuntimeCurveLanes<L>& curve, typename L::F t, typename L::I seed, uint32_t stream)
{
    return curve.Evaluate(t, curve.NeedsRandom() ? ParticleRandomFirst<L>(seed, stream) : L::Set(0.0f));
}

template<class L, int Shape>
void ForceFieldLanes(ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSimMatrix,
                     const ParticleModuleMatrix& simFromFieldMatrix, const ForceFieldSettingsBlock& field, const float* dt4, float multiplier)
{
    typedef typename L::F F;
    typedef typename L::I I;
    const ForceFieldScalarSettings& st = field.settings;
    const float rangeEnd = st.endRange, rangeStart = st.startRange;
    // Leaves before the divisions by rangeEnd below. Nothing is written in either case.
    if (rangeEnd == 0.0f || multiplier == 0.0f)
        return;
    const float invEndValue = FieldReciprocal(rangeEnd);
    const float width = rangeEnd - rangeStart;
    // A field of no width has every inside particle at t = 0.
    const F a = L::Set(rangeStart / rangeEnd), b = L::Set(width > 0.0f ? rangeEnd / width : 0.0f);
    const F invEnd = L::Set(invEndValue), end4 = L::Set(rangeEnd), start4 = L::Set(rangeStart);
    const F endSquared = L::Set(rangeEnd * rangeEnd), startSquared = L::Set(rangeStart * rangeStart);
    // The focus is a point between the two ranges: start 2, end 10 and a focus of 0.25 put it at
    // distance 4.
    const F focus = L::Set(rangeStart + width * st.gravityFocus);
    // The randomness is a share of a full turn, centred on zero in the loop by (r - 0.5): a value
    // of 0.5 tilts by up to a quarter turn either way.
    const float tiltX = st.rotationRandomnessX * kTwoPi, tiltZ = st.rotationRandomnessY * kTwoPi;
    const bool tilt = tiltX > 1e-6f || tiltZ > 1e-6f;
    const F halfLength = L::Set(st.length.y * 0.5f);
    const F zero = L::Set(0.0f), half = L::Set(0.5f), mult = L::Set(multiplier);

    const MinMaxCurve* c = field.curves;
    const RuntimeCurveLanes<L> dirX(c[0]), dirY(c[1]), dirZ(c[2]), gravity(c[3]), rotSpeed(c[4]), rotAttraction(c[5]), drag(c[6]),
        vfSpeed(c[7]), vfAttraction(c[8]);
    // These flags are fixed for the whole call, so a force whose curve scalar is 0 costs nothing
    // per particle. Rotation needs both speed and attraction to be non-zero, and the vector field
    // needs a positive attraction.
    const bool hasDirection = c[0].GetScalar() != 0.0f || c[1].GetScalar() != 0.0f || c[2].GetScalar() != 0.0f;
    const bool directionRandom = dirX.NeedsRandom() || dirY.NeedsRandom() || dirZ.NeedsRandom();
    const bool hasGravity = c[3].GetScalar() != 0.0f;
    const bool hasRotation = c[4].GetScalar() != 0.0f && c[5].GetScalar() != 0.0f;
    const int32_t W = field.vectorFieldSize[0], H = field.vectorFieldSize[1], D = field.vectorFieldSize[2];
    // The sample lookup below relies on this test: the sizes must multiply to the real sample
    // count, or a clamped cell could still index past the end. The 2^24 limit keeps the index
    // exact in a float.
    const bool hasVectorField = !field.vectorField.empty() && W > 0 && H > 0 && D > 0 &&
                                static_cast<int64_t>(W) * H * D == static_cast<int64_t>(field.vectorField.size()) &&
                                field.vectorField.size() < (size_t(1) << 24) && c[8].GetScalar() > 0.0f;
    const ForceFieldVector4* vectorSamples = field.vectorField.data();
    const bool hasDrag = c[6].GetScalar() != 0.0f;
    // Maps field space from -end..end onto 0..1 once a half is added. With end 10 and 8 cells, p =
    // 5 gives 5 x 0.05 + 0.5 = 0.75 and so cell 6.
    const F vfScale = L::Set(0.5f * invEndValue);
    const F cellMax[3] = {L::Set(static_cast<float>(W - 1)), L::Set(static_cast<float>(H - 1)), L::Set(static_cast<float>(D - 1))};
    const F cells[3] = {L::Set(static_cast<float>(W)), L::Set(static_cast<float>(H)), L::Set(static_cast<float>(D))};

    const FieldMatrixLanes<L> fieldFromSim(fieldFromSimMatrix), simFromField(simFromFieldMatrix);
    const float* position[3] = {ps.position[0].data(), ps.position[1].data(), ps.position[2].data()};
    float* velocity[3] = {ps.velocity[0].data(), ps.velocity[1].data(), ps.velocity[2].data()};
    const float* moduleVelocity[3] = {ps.animatedVelocity[0].data(), ps.animatedVelocity[1].data(), ps.animatedVelocity[2].data()};
    const bool currentSize = ps.usesSize;
    const bool size3D = ps.uses3DSize;
    // Drag uses the current size where the store keeps one, and the start size otherwise.
    const ParticleFloatStream* sizes = currentSize ? ps.size : ps.startSize;
    const uint32_t* seeds = ps.randomSeed.data();

    for (size_t i = first; i < end; i += L::kCount)
    {
        const I seed = L::Load(seeds + i);
        F world[3], p[3];
        for (int k = 0; k < 3; ++k)
            world[k] = L::Load(position[k] + i);
        fieldFromSim.Point(world, p);
        TiltLanes<L> R;
        // R stays unset without a tilt, so each later use of it must sit behind the same test.
        if (tilt)
        {
            // The draws depend on the seed alone, so a particle keeps its tilt from one update to
            // the next as long as its seed stands.
            const F rA = ParticleRandomFirst<L>(seed, kForceFieldRotationRandomnessX);
            const F rB = ParticleRandomFirst<L>(seed, kForceFieldRotationRandomnessY);
            SinCosLanes<L>((rA - half) * L::Set(tiltX), R.sA, R.cA);
            SinCosLanes<L>((rB - half) * L::Set(tiltZ), R.sB, R.cB);
            // Copied because Rotate would otherwise read components of p that it had already
            // replaced.
            const F q[3] = {p[0], p[1], p[2]};
            R.Rotate(q, p);
        }
        // The round shapes test the squared distance against the squared
        // range, so a particle exactly at either end is inside whatever the
        // rounding of the distance.
        F d, inside;
        if constexpr (Shape == 3)
        {
            // The largest absolute coordinate makes the ranges nested cubes rather than spheres.
            d = Max(AbsLanes<L>(p[0]), Max(AbsLanes<L>(p[1]), AbsLanes<L>(p[2])));
            inside = MaskAnd(CmpLe(d, end4), CmpGe(d, start4));
        }
        else
        {
            // Shape 2 measures from the y axis and ignores height, which its own length test below
            // limits; the others measure from the centre.
            const F s = Shape == 2 ? p[0] * p[0] + p[2] * p[2] : (p[0] * p[0] + p[1] * p[1]) + p[2] * p[2];
            d = LengthFromSquare<L>(s);
            inside = MaskAnd(CmpLe(s, endSquared), CmpGe(s, startSquared));
        }
        // Position between the ranges, used to read the curves. With start 2 and end 10, a = 0.2
        // and b = 1.25, so d = 6 gives (0.6 - 0.2) x 1.25 = 0.5. The Min caps t at the outer range
        // and the Max holds it at 0 inside the inner one.
        const F t = Max((Min(d, end4) * invEnd - a) * b, zero);
        // Shape 1 is the half of the sphere with y at or above 0.
        if constexpr (Shape == 1)
            inside = MaskAnd(inside, CmpGe(p[1], zero));
        if constexpr (Shape == 2)
            inside = MaskAnd(inside, CmpLt(AbsLanes<L>(p[1]), halfLength));
        // Worth the test because the box culling is coarse: many groups that reach this loop have
        // no particle inside.
        if (!AnySet(inside))
            continue;

        F v[3], before[3];
        for (int k = 0; k < 3; ++k)
            before[k] = v[k] = L::Load(velocity[k] + i);
        if (hasDirection)
        {
            F r0 = zero, r1 = zero, r2 = zero;
            if (directionRandom)
            {
                // All three values are drawn when any axis needs one, and in this order, since
                // they come from a single stream. Drawing for one axis alone would hand it another
                // axis's number.
                ParticleRandomLanes<L> random(seed, kForceFieldDirection);
                r0 = random.Next(), r1 = random.Next(), r2 = random.Next();
            }
            const F local[3] = {MaskAnd(inside, dirX.Evaluate(t, r0)), MaskAnd(inside, dirY.Evaluate(t, r1)), MaskAnd(inside, dirZ.Evaluate(t, r2))};
            F w[3];
            simFromField.Vector(local, w);
            // The direction is an acceleration, so it is scaled by the particle's own time step.
            const F step = ParticleDeltaLanes<L>(dt4, i, first) * mult;
            for (int k = 0; k < 3; ++k)
                v[k] = v[k] + step * w[k];
        }
        if (hasGravity)
        {
            // The line from the centre to the particle, or from the axis for shape 2, whose height
            // is dropped. It is tilted back, taken to simulation space and normalised last,
            // because the matrix may stretch it. The minus in k then turns it inwards.
            F g[3] = {p[0], Shape == 2 ? zero : p[1], p[2]};
            if (tilt)
                R.RotateBack(g);
            F n[3];
            simFromField.Vector(g, n);
            NormalizeLanes<L>(n);
            const F G = EvaluateFieldCurve<L>(gravity, t, seed, kForceFieldGravity);
            const F k = MaskAnd(inside, zero - G * mult);
            // Inside the focus the pull turns into a push.
            const F sign = Select(CmpGt(focus, d), L::Set(-1.0f), L::Set(1.0f));
            for (int e = 0; e < 3; ++e)
                v[e] = v[e] + k * (sign * n[e]);
        }
        if (hasRotation)
        {
            // At right angles to the particle's offset in the xz plane, since z x - x z = 0, so
            // the motion circles the field's y axis. A particle on that axis gets a zero tangent.
            F tangent[3] = {p[2], zero, zero - p[0]};
            if (tilt)
                R.RotateBack(tangent);
            F n[3];
            simFromField.Vector(tangent, n);
            NormalizeLanes<L>(n);
            const F S = EvaluateFieldCurve<L>(rotSpeed, t, seed, kForceFieldRotationSpeed) * mult;
            const F K = MaskAnd(inside, EvaluateFieldCurve<L>(rotAttraction, t, seed, kForceFieldRotationAttraction) * mult);
            // Moves the velocity the share K of the way to the target speed: from 0 towards 8 with
            // K = 0.25 gives 2, and K = 1 replaces it.
            for (int e = 0; e < 3; ++e)
                v[e] = v[e] + K * (S * n[e] - v[e]);
        }
        if (hasVectorField)
        {
            // Clamped before truncation: a coordinate that is not a number
            // or far outside reads an edge cell.
            // The cells truncated and the index formed in floats, exact for
            // any volume below 2^24 texels.
            F cell[3];
            for (int e = 0; e < 3; ++e)
                cell[e] = SignedToFloat(TruncateToInt(Min(Max((p[e] * vfScale + half) * cells[e], zero), cellMax[e])));
            uint32_t index[L::kCount];
            // x runs fastest, then y, then z: in a 4 x 4 x 4 volume, cell (1, 2, 3) is 1 + 4 x (2
            // + 4 x 3) = 57.
            Store(index, TruncateToInt(cell[0] + cells[0] * (cell[1] + cells[1] * cell[2])));
            float sample[3][L::kCount];
            // Read one lane at a time, including lanes outside the field. Their cells are clamped
            // too, and the mask on K below discards what they read.
            for (int k = 0; k < L::kCount; ++k)
            {
                const ForceFieldVector4& s = vectorSamples[index[k]];
                sample[0][k] = s.x, sample[1][k] = s.y, sample[2][k] = s.z;
            }
            const F local[3] = {L::Load(sample[0]), L::Load(sample[1]), L::Load(sample[2])};
            F w[3];
            simFromField.Vector(local, w);
            const F V = EvaluateFieldCurve<L>(vfSpeed, t, seed, kForceFieldVectorFieldSpeed);
            const F K = MaskAnd(inside, EvaluateFieldCurve<L>(vfAttraction, t, seed, kForceFieldVectorFieldAttraction) * mult);
            for (int e = 0; e < 3; ++e)
                v[e] = v[e] + K * (V * w[e] - v[e]);
        }
        if (hasDrag)
        {
            // Drag acts on the full motion, own velocity plus module velocity, though just the own
            // part is stored. If 3 + 1 = 4 is slowed to 2, the stored velocity becomes 2 - 1 = 1.
            // It runs last so that it also slows what the forces above added.
            F mv[3], T[3];
            for (int e = 0; e < 3; ++e)
            {
                mv[e] = L::Load(moduleVelocity[e] + i);
                T[e] = v[e] + mv[e];
            }
            const F s = (T[0] * T[0] + T[1] * T[1]) + T[2] * T[2];
            F size = L::Load(sizes[0].data() + i);
            // With separate axis sizes the largest one counts.
            if (size3D)
                size = Max(size, Max(L::Load(sizes[1].data() + i), L::Load(sizes[2].data() + i)));
            F k = EvaluateFieldCurve<L>(drag, t, seed, kForceFieldDrag);
            if (st.multiplyDragByParticleSize)
            {
                // The area of a disc whose diameter is the particle size: size 2 gives r = 1 and
                // multiplies the drag by pi.
                const F r = size * half;
                k = k * (r * (r * L::Set(kPi)));
            }
            if (st.multiplyDragByParticleVelocity)
                k = k * s;
            k = MaskAnd(inside, k);
            const F speed = LengthFromSquare<L>(s);
            const F moving = CmpGt(speed, L::Set(1e-15f));
            // Stopping at 0 keeps strong drag from reversing the motion. Speed 4 with multiplier
            // 1, step 0.5 and k = 2 leaves 3; k = 10 leaves 0.
            const F slower = Max(speed - mult * (ParticleDeltaLanes<L>(dt4, i, first) * k), zero);
            for (int e = 0; e < 3; ++e)
            {
                // Still lanes divide by 1 instead of 0, and the mask then gives them no direction.
                const F u = MaskAnd(moving, T[e] / Select(moving, speed, L::Set(1.0f)));
                v[e] = slower * u - mv[e];
            }
        }
        // Outside particles keep their velocity to the bit: the drag's
        // rescale would round it, and a particle's result must not depend
        // on its neighbours.
        for (int k = 0; k < 3; ++k)
            Store(velocity[k] + i, Select(inside, v[k], before[k]));
    }
}

template<class L>
void ForceFieldByShape(int shape, ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSim,
                       const ParticleModuleMatrix& simFromField, const ForceFieldSettingsBlock& field, const float* dt4, float multiplier)
{
    // Turns the runtime shape into a template argument, so the shape tests cost nothing inside the
    // loop. An unknown shape leaves the particles alone.
    switch (shape)
    {
    case 0:
        ForceFieldLanes<L, 0>(ps, first, end, fieldFromSim, simFromField, field, dt4, multiplier);
        break;
    case 1:
        ForceFieldLanes<L, 1>(ps, first, end, fieldFromSim, simFromField, field, dt4, multiplier);
        break;
    case 2:
        ForceFieldLanes<L, 2>(ps, first, end, fieldFromSim, simFromField, field, dt4, multiplier);
        break;
    case 3:
        ForceFieldLanes<L, 3>(ps, first, end, fieldFromSim, simFromField, field, dt4, multiplier);
        break;
    default:
        break;
    }
}

// Sphere against box: per axis the gap beyond the box, the sphere touching
// when r^2 exceeds the squared gap.
bool SphereOverlapsBox(const Vector3f& centre, float radius, const Vector3f& boxCentre, const Vector3f& extent)
{
    float gap = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        // Indexing from x relies on x, y and z lying next to each other. With the centre at 5 and
        // a box of half width 2 about 0, the gap is 3 and adds 9; a radius of 3 then just fails,
        // as 9 > 9 is false.
        const float e = std::max(std::fabs((&centre.x)[a] - (&boxCentre.x)[a]) - (&extent.x)[a], 0.0f);
        gap += e * e;
    }
    return radius * radius > gap;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    return out;
}

template<class L>
void ExternalForcesUpdate(const ExternalForcesModule& m, const ParticleModuleUpdateInput& in, const dynamic_array<ParticleExternalForceEntry>& records,
                          ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    // Written as a negated comparison so that a multiplier that is not a number also leaves here.
    if (!(m.multiplier > 0.0f) || records.empty() || first >= end)
        return;
    // The box of the chunk's finite positions, in world space.
    Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
    for (size_t i = first; i < end; ++i)
        for (int a = 0; a < 3; ++a)
        {
            const float p = ps.position[a][i];
            // One bad coordinate would spoil the box for the whole range, so it is left out, axis
            // by axis.
            if (std::isfinite(p))
                (&lo.x)[a] = std::min((&lo.x)[a], p), (&hi.x)[a] = std::max((&hi.x)[a], p);
        }
    // An axis with no finite value still has lo at +infinity and hi at -infinity, so there is
    // nothing to cull against.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        return;
    const bool world = in.ro.moveWithTransform == 1;
    Matrix4x4f l2w, w2l;
    l2w.SetIdentity();
    w2l.SetIdentity();
    // The sources are placed in world space, so a box of local positions is carried there before
    // the sphere tests. In world simulation both matrices stay identity and the same code serves.
    if (!world)
    {
        l2w = in.state.localToWorld;
        w2l = in.state.worldToLocal;
        TransformParticleBoundsBox(l2w, lo, hi);
        const Vector3f shift = l2w.GetPosition();
        lo = lo + shift, hi = hi + shift;
    }
    const Vector3f boxCentre = (lo + hi) * 0.5f, extent = (hi - lo) * 0.5f;
    // Record order matters: each kernel starts from the velocity the previous one stored, and drag
    // and attraction depend on it.
    for (const ParticleExternalForceEntry& e : records)
    {
        const Vector3f at = e.transform.GetPosition();
        if (e.shape == kParticleExternalForceWindZone)
        {
            const float strength = e.windStrength * m.multiplier;
            const float scale[4] = {dt4[0] * strength, dt4[1] * strength, dt4[2] * strength, dt4[3] * strength};
            // Directional wind has no position or reach, so no cull applies. Its z axis is turned
            // into simulation space, where the velocities live.
            if (e.windMode == kWindZoneDirectional)
                DirectionalWindLanes<L>(ps, first, end, w2l.MultiplyVector3(e.transform.GetAxisZ()), scale);
            else if (e.windMode == kWindZoneSpherical && SphereOverlapsBox(at, e.windRadius, boxCentre, extent))
                SphericalWindLanes<L>(ps, first, end, w2l.MultiplyPoint3(at), scale, e.windRadius);
            continue;
        }
        if (e.sharedSettings == nullptr || e.shape > 3)
            continue;
        const Vector3f s(Magnitude(e.transform.GetAxisX()), Magnitude(e.transform.GetAxisY()), Magnitude(e.transform.GetAxisZ()));
        // The cull radius grows with the longest axis: an end range of 5 under scales 1, 2 and 1
        // gives 10.
        const float radius = e.sharedSettings->settings.endRange * std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
        if (!SphereOverlapsBox(at, radius, boxCentre, extent))
            continue;
        Matrix4x4f fieldFromWorld;
        // A transform flattened on some axis has no inverse. The zero matrix then stands in for it
        // and takes every particle to the field's origin.
        if (!Matrix4x4f::Invert3DAffine(e.transform, fieldFromWorld))
            for (float& f : fieldFromWorld.m_Data)
                f = 0.0f;
        ParticleModuleMatrix fieldFromSim, simFromField;
        // Read right to left: simulation to world, then world to field. The next matrix goes the
        // opposite way and brings forces back.
        fieldFromSim.SetFrom(Multiply(fieldFromWorld, l2w));
        simFromField.SetFrom(Multiply(w2l, e.transform));
        ForceFieldByShape<L>(e.shape, ps, first, end, fieldFromSim, simFromField, *e.sharedSettings, dt4, m.multiplier);
    }
}
}

void ExternalForcesModule::Update(const ParticleModuleUpdateInput& in, const dynamic_array<ParticleExternalForceEntry>& records, ParticleSystemParticles& ps,
                                  size_t first, size_t end, const float dt[4]) const
{
    // The loops step by four from first and store whole groups, so the streams must have room past
    // end: a range of 0 to 5 touches 0 to 7.
    ExternalForcesUpdate<Lanes4>(*this, in, records, ps, first, end, dt);
}

void ExternalForcesModule::Update1(const ParticleModuleUpdateInput& in, const dynamic_array<ParticleExternalForceEntry>& records, ParticleSystemParticles& ps,
                                   size_t first, size_t end, const float dt[4]) const
{
    // Same body with one lane, so it stops exactly at end and needs no padding.
    ExternalForcesUpdate<Lanes1>(*this, in, records, ps, first, end, dt);
}

void ApplyDirectionalWind(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& direction, const float scale[4])
{
    // Runs the bare kernel: no culling, and direction must already be in simulation space.
    DirectionalWindLanes<Lanes4>(ps, first, end, direction, scale);
}

void ApplyDirectionalWind1(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& direction, const float scale[4])
{
    DirectionalWindLanes<Lanes1>(ps, first, end, direction, scale);
}

void ApplySphericalWind(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& centre, const float scale[4], float radius)
{
    SphericalWindLanes<Lanes4>(ps, first, end, centre, scale, radius);
}

void ApplySphericalWind1(ParticleSystemParticles& ps, size_t first, size_t end, const Vector3f& centre, const float scale[4], float radius)
{
    SphericalWindLanes<Lanes1>(ps, first, end, centre, scale, radius);
}

void ApplyForceField(int shape, ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSim,
                     const ParticleModuleMatrix& simFromField, const ForceFieldSettingsBlock& field, const float dt[4], float multiplier)
{
    // Both matrices come from the caller and must be inverses of each other, or forces come back
    // in the wrong direction. No box test is made here.
    ForceFieldByShape<Lanes4>(shape, ps, first, end, fieldFromSim, simFromField, field, dt, multiplier);
}

void ApplyForceField1(int shape, ParticleSystemParticles& ps, size_t first, size_t end, const ParticleModuleMatrix& fieldFromSim,
                      const ParticleModuleMatrix& simFromField, const ForceFieldSettingsBlock& field, const float dt[4], float multiplier)
{
    ForceFieldByShape<Lanes1>(shape, ps, first, end, fieldFromSim, simFromField, field, dt, multiplier);
}

void ForceFieldSinCos(float angle, float& s, float& c)
{
    Float1 sv, cv;
    // Sends a single angle through the kernels' own polynomial, so the result is that
    // approximation and can differ slightly from std::sin and std::cos.
    SinCosLanes<Lanes1>(LoadFloat1(&angle), sv, cv);
    Store(&s, sv);
    Store(&c, cv);
}
