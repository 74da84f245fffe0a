/*
 * Evaluates the velocity curves per particle, in two ways. The stepped update writes the speed
 * modifier first, then adds the linear velocity and the orbital one to the animated velocity; the
 * orbital step reads the modifier, so that order matters. Curve kinds are resolved once per call
 * into template arguments, which keeps the loops free of per-particle mode tests, and the lane
 * type makes one source serve both the four-lane and the one-lane update. The closed-form update
 * handles the linear velocity alone, moving positions by the curves' integrals, and draws from the
 * same random stream as the stepped linear loop.
 */
#include "Runtime/ParticleSystem/Modules/VelocityModule.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleCurveIntegrals.h"
#include "Runtime/ParticleSystem/ParticleCurveLanes.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

// The order is relied on elsewhere: Transfer pairs entry i with its i-th name, and Reset treats
// the last entry, the speed modifier, apart from the rest.
MinMaxCurve VelocityModule::*const VelocityModule::kCurveMembers[kCurveCount] = {
    &VelocityModule::x,        &VelocityModule::y,        &VelocityModule::z,        &VelocityModule::orbitalX,
    &VelocityModule::orbitalY, &VelocityModule::orbitalZ, &VelocityModule::orbitalOffsetX, &VelocityModule::orbitalOffsetY,
    &VelocityModule::orbitalOffsetZ, &VelocityModule::radial, &VelocityModule::speedModifier};

VelocityModule::VelocityModule(MemLabelId label)
    : x(label), y(label), z(label), orbitalX(label), orbitalY(label), orbitalZ(label), orbitalOffsetX(label), orbitalOffsetY(label),
      orbitalOffsetZ(label), radial(label), speedModifier(label)
{
    // Qualified, so the call is bound to this class; inside a constructor an override in a derived
    // class would not run anyway.
    VelocityModule::Reset();
}

void VelocityModule::Reset()
{
    enabled = false;
    // Stops before the speed modifier, which is a factor: its neutral value is 1, while the others
    // add nothing at 0.
    for (int i = 0; i < kCurveCount - 1; ++i)
        Curve(i).Reset(kMinMaxCurveConstant, 0.0f);
    speedModifier.Reset(kMinMaxCurveConstant, 1.0f);
    inWorldSpace = false;
}

namespace
{
bool IsRandomMode(const MinMaxCurve& c)
{
    return c.GetState() == kMinMaxCurveTwoCurves || c.GetState() == kMinMaxCurveTwoConstants;
}
}

// A zero scalar does not rule out motion in the two random modes, whose lower bound may differ
// from zero, so these count as active. Testing x's mode is enough: VelocityUpdate has already
// turned away modules whose three axes differ in mode.
bool VelocityModule::HasLinear() const
{
    return x.GetScalar() != 0.0f || y.GetScalar() != 0.0f || z.GetScalar() != 0.0f || IsRandomMode(x);
}

// The offset curves are not tested, since an offset centre alone moves nothing: without rotation
// or radial push the step ends where it began and its delta is zero.
bool VelocityModule::HasOrbital() const
{
    return orbitalX.GetScalar() != 0.0f || orbitalY.GetScalar() != 0.0f || orbitalZ.GetScalar() != 0.0f || radial.GetScalar() != 0.0f ||
           IsRandomMode(orbitalX);
}

namespace
{
// Overwrites the modifier for the range instead of adding to it. Ages are stored as percentages,
// so 25 becomes curve time 0.25. The loop advances by whole lane groups: with four lanes, first 0
// and end 6, the second group touches entries 4 to 7, so the arrays need room up to the rounded
// end.
template<class L, int K>
void SpeedModifierLoop(const MinMaxCurve& c, ParticleSystemParticles& ps, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> curve(c);
    const F percent = L::Set(0.01f);
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    float* out = ps.speedModifier.data();
    for (size_t i = first; i < end; i += L::kCount)
    {
        F r = L::Set(0.0f);
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
            r = ParticleRandomFirst<L>(L::Load(seeds + i), ParticleStream::kVelocitySpeedModifier);
        Store(out + i, curve.Evaluate(L::Load(ages + i) * percent, r));
    }
}

// Evaluates the three axes with one shared kind K, turns the vector by the matrix and adds it to
// what the animated velocity already holds.
template<class L, int K>
void LinearLoop(const VelocityModule& m, const ParticleModuleMatrix& matrix, ParticleSystemParticles& ps, size_t first, size_t end)
{
    typedef typename L::F F;
    const CurveLanes<L, K> cx(m.x), cy(m.y), cz(m.z);
    const ParticleMatrixLanes<L> M(matrix);
    const F percent = L::Set(0.01f);
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    float* av[3] = {ps.animatedVelocity[0].data(), ps.animatedVelocity[1].data(), ps.animatedVelocity[2].data()};
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ages + i) * percent;
        F rx = L::Set(0.0f), ry = rx, rz = rx;
        if constexpr (CurveLanes<L, K>::kNeedsRandom)
        {
            // The draws depend only on the particle's seed and the stream, so a particle keeps its
            // random blend from step to step. Their order x, y, z has to match the closed-form
            // update, which takes three draws from this same stream.
            ParticleRandomLanes<L> random(L::Load(seeds + i), ParticleStream::kVelocityLinear);
            rx = random.Next();
            ry = random.Next();
            rz = random.Next();
        }
        const F X = cx.Evaluate(t, rx), Y = cy.Evaluate(t, ry), Z = cz.Evaluate(t, rz);
        for (int a = 0; a < 3; ++a)
            Store(av[a] + i, L::Load(av[a] + i) + M.Row(a, X, Y, Z));
    }
}

// cos and sin of an angle in turns from one polynomial.
template<class L>
typename L::F TurnsPolynomial(typename L::F u)
{
    typedef typename L::F F;
    const F signMask = L::Set(-0.0f);
    // Adding and then subtracting 2^23 with u's sign rounds u to the nearest whole turn, as a
    // float of that size has no fraction bits left. The order of the two operations must stay, or
    // the rounding is lost.
    const F shifter = MaskOr(MaskAnd(u, signMask), L::Set(8388608.0f));
    const F n = (u + shifter) - shifter;
    // Folds the angle to h in [-0.25, 0.25], where cos(2 pi u) equals sin(2 pi h), and the odd
    // polynomial below approximates that sine. For u = 1.25, n is 1, h is 0 and the result 0; for
    // u = 1, h is 0.25 and the result about 1.
    const F h = L::Set(0.25f) - MaskAndNot(signMask, u - n);
    const F g = h * h;
    const F gg = g * g;
    return h * (((L::Set(6.283185f) + g * L::Set(-41.34166f)) + gg * (L::Set(81.60182f) + g * L::Set(-76.56862f))) + (gg * gg) * L::Set(39.657032f));
}

// Spreads the upper three rows of a matrix over the lanes. The fourth row is dropped, so the
// matrix must be affine.
template<class L>
struct Matrix4Lanes
{
    typedef typename L::F F;
    F m[3][4];
    explicit Matrix4Lanes(const Matrix4x4f& matrix)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                m[i][j] = L::Set(matrix.Get(i, j));
    }
};

// Finds the velocity that carries a particle along its orbit in this step: the position is taken
// to local space relative to the offset centre, rotated and pushed outwards, and the difference
// from where it started is turned back and divided by time. Positions are only read; the result is
// added to the animated velocity.
template<class L>
void OrbitalVelocityStep(ParticleSystemParticles& ps, size_t i, const Matrix4Lanes<L>& toWorld, const Matrix4Lanes<L>& toLocal, typename L::F dt,
                         typename L::F invDt, const typename L::F orbital[3], const typename L::F offset[3], typename L::F radialValue)
{
    typedef typename L::F F;
    const bool modified = ps.usesSpeedModifier;
    const F m = modified ? L::Load(ps.speedModifier.data() + i) : L::Set(1.0f);
    // The orbit advances by the modified time, and the modifier is divided out again below. With
    // dt 0.1, modifier 2 and radial speed 3 the push is 0.6; 0.6 / 2 / 0.1 gives back a velocity
    // of 3.
    const F a = dt * m;
    F c[3], s[3];
    for (int k = 0; k < 3; ++k)
    {
        // The factor is 1 / (2 pi): the orbital curves are in radians per second, the polynomial
        // wants turns. A quarter turn less gives the sine, as cos(x - 90 degrees) = sin x.
        const F u = (a * orbital[k]) * L::Set(0.15915494f);
        c[k] = TurnsPolynomial<L>(u);
        s[k] = TurnsPolynomial<L>(u - L::Set(0.25f));
    }
    const F px = L::Load(ps.position[0].data() + i), py = L::Load(ps.position[1].data() + i), pz = L::Load(ps.position[2].data() + i);
    F d[3];
    for (int k = 0; k < 3; ++k)
    {
        const F p = px * toLocal.m[k][0] + (py * toLocal.m[k][1] + (pz * toLocal.m[k][2] + toLocal.m[k][3]));
        d[k] = p - offset[k];
    }
    // The product Ry * Rx * Rz written out: the vector turns about z first, then x, then y.
    // Changing the order changes the path whenever more than one axis is active.
    const F cx = c[0], sx = s[0], cy = c[1], sy = s[1], cz = c[2], sz = s[2];
    const F r00 = cy * cz + (sx * sy) * sz, r01 = sy * (sx * cz) - cy * sz, r02 = cx * sy;
    const F r10 = cx * sz, r11 = cx * cz;
    const F r20 = (cy * sx) * sz - cz * sy, r21 = sx * (cy * cz) + sy * sz, r22 = cx * cy;
    F r[3];
    r[0] = r00 * d[0] + (r01 * d[1] + r02 * d[2]);
    r[1] = r10 * d[0] + (r11 * d[1] - sx * d[2]);
    r[2] = r20 * d[0] + (r22 * d[2] + r21 * d[1]);
    const F l2 = r[0] * r[0] + (r[1] * r[1] + r[2] * r[2]);
    // At the centre there is no outward direction and the reciprocal root is not usable, so such
    // lanes keep the unpushed vector.
    const F pushable = CmpGt(l2, L::Set(1e-30f));
    const F q = ReciprocalSqrt(l2);
    const F push = a * radialValue;
    for (int k = 0; k < 3; ++k)
        r[k] = Select(pushable, r[k] + push * (r[k] * q), r[k]);
    const F delta[3] = {r[0] - d[0], r[1] - d[1], r[2] - d[2]};
    // Lanes whose modifier is practically zero get no orbital velocity, in place of a division by
    // almost nothing.
    const F tiny = CmpLe(MaskAndNot(L::Set(-0.0f), m), L::Set(1e-9f));
    for (int k = 0; k < 3; ++k)
    {
        // A difference of two points takes only the rotation and scale part, so the translation
        // column is left out.
        F v = delta[0] * toWorld.m[k][0] + (delta[1] * toWorld.m[k][1] + delta[2] * toWorld.m[k][2]);
        if (modified)
            v = Select(tiny, L::Set(0.0f), v / m);
        float* av = ps.animatedVelocity[k].data() + i;
        Store(av, L::Load(av) + v * invDt);
    }
}

// KO, KF and KR are the curve kinds of the orbital, offset and radial curves. All are evaluated at
// the same age, with a random stream for each group, so making one group random does not shift the
// draws of another.
template<class L, int KO, int KF, int KR>
void OrbitalKernel(const VelocityModule& m, ParticleSystemParticles& ps, size_t first, size_t end, const Matrix4x4f& localToWorld,
                   const Matrix4x4f& worldToLocal, const float* dt4)
{
    typedef typename L::F F;
    // The reciprocal delta times once per call: a refined estimate where
    // dt > 1e-6, else 0.
    float invDt4[4];
    for (int k = 0; k < 4; k += L::kCount)
    {
        const F dt = L::Load(dt4 + k);
        // A lane with dt 0.02 gets about 50; one with dt 0 gets 0, so its orbital step adds
        // nothing instead of an infinity.
        Store(invDt4 + k, Select(CmpGt(dt, L::Set(1e-6f)), Reciprocal(dt), L::Set(0.0f)));
    }
    if (first >= end)
        return;
    const CurveLanes<L, KO> ox(m.orbitalX), oy(m.orbitalY), oz(m.orbitalZ);
    const CurveLanes<L, KF> fx(m.orbitalOffsetX), fy(m.orbitalOffsetY), fz(m.orbitalOffsetZ);
    const CurveLanes<L, KR> radial(m.radial);
    const Matrix4Lanes<L> toWorld(localToWorld), toLocal(worldToLocal);
    const F percent = L::Set(0.01f);
    const float* ages = ps.agePercent.data();
    const uint32_t* seeds = ps.randomSeed.data();
    for (size_t i = first; i < end; i += L::kCount)
    {
        const F t = L::Load(ages + i) * percent;
        const typename L::I seed = L::Load(seeds + i);
        F orbital[3], offset[3];
        F r[3] = {L::Set(0.0f), L::Set(0.0f), L::Set(0.0f)};
        if constexpr (CurveLanes<L, KO>::kNeedsRandom)
        {
            ParticleRandomLanes<L> random(seed, ParticleStream::kVelocityOrbital);
            for (F& v : r)
                v = random.Next();
        }
        orbital[0] = ox.Evaluate(t, r[0]);
        orbital[1] = oy.Evaluate(t, r[1]);
        orbital[2] = oz.Evaluate(t, r[2]);
        if constexpr (CurveLanes<L, KF>::kNeedsRandom)
        {
            ParticleRandomLanes<L> random(seed, ParticleStream::kVelocityOrbitalOffset);
            for (F& v : r)
                v = random.Next();
        }
        // r may still hold the orbital draws here, but only when the offset kind needs no random
        // number.
        offset[0] = fx.Evaluate(t, r[0]);
        offset[1] = fy.Evaluate(t, r[1]);
        offset[2] = fz.Evaluate(t, r[2]);
        F rr = L::Set(0.0f);
        if constexpr (CurveLanes<L, KR>::kNeedsRandom)
            rr = ParticleRandomFirst<L>(seed, ParticleStream::kVelocityRadial);
        const F radialValue = radial.Evaluate(t, rr);
        OrbitalVelocityStep<L>(ps, i, toWorld, toLocal, ParticleDeltaLanes<L>(dt4, i, first), ParticleDeltaLanes<L>(invDt4, i, first), orbital, offset,
                               radialValue);
    }
}

// Mixed modes on x, y and z end the update before anything is written, the speed modifier
// included, because the linear loop evaluates all three axes with a single kind.
template<class L>
void VelocityUpdate(const VelocityModule& m, const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float* dt4)
{
    if (m.x.GetState() != m.y.GetState() || m.x.GetState() != m.z.GetState())
    {
        DebugStringToFile("Particle Velocity curves must all be in the same mode", 0, "", 0, kError);
        return;
    }
    if (ps.usesSpeedModifier)
        WithParticleCurveKind(GetParticleCurveKind(m.speedModifier),
                              [&](auto k) { SpeedModifierLoop<L, decltype(k)::value>(m.speedModifier, ps, first, end); });
    const bool world = in.ro.moveWithTransform == 1;
    if (m.HasLinear())
    {
        ParticleModuleMatrix matrix;
        VelocitySpaceMatrix(matrix, world, m.inWorldSpace, in.state.localToWorld, in.state.worldToLocal, in.state.scales[1]);
        WithParticleCurveKind(GetParticleCurveTripleKind(m.x, m.y, m.z), [&](auto k) { LinearLoop<L, decltype(k)::value>(m, matrix, ps, first, end); });
    }
    if (m.HasOrbital())
    {
        Matrix4x4f toWorld, toLocal;
        // The inWorldSpace flag is not passed on: it steers the linear velocity, not the orbit.
        OrbitalSpaceMatrices(toWorld, toLocal, world, false, in.state.localToWorld, in.state.worldToLocal);
        // 125 kernels: the three kind choices as template arguments.
        WithParticleCurveKind(GetParticleCurveTripleKind(m.orbitalX, m.orbitalY, m.orbitalZ), [&](auto ko) {
            WithParticleCurveKind(GetParticleCurveTripleKind(m.orbitalOffsetX, m.orbitalOffsetY, m.orbitalOffsetZ), [&](auto kf) {
                WithParticleCurveKind(GetParticleCurveKind(m.radial), [&](auto kr) {
                    OrbitalKernel<L, decltype(ko)::value, decltype(kf)::value, decltype(kr)::value>(m, ps, first, end, toWorld, toLocal, dt4);
                });
            });
        });
    }
}
}

void VelocityModule::Update(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const
{
    VelocityUpdate<Lanes4>(*this, in, ps, first, end, dt);
}

void VelocityModule::Update1(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first, size_t end, const float dt[4]) const
{
    VelocityUpdate<Lanes1>(*this, in, ps, first, end, dt);
}

// Adds to positions as well as to the animated velocity, so it has to run once on freshly computed
// positions; a second run would add the distance again. The orbital, radial and speed modifier
// curves take no part.
void VelocityModule::UpdateClosedForm(const ParticleModuleUpdateInput& in, ParticleSystemParticles& ps, size_t first) const
{
    ParticleModuleMatrix matrix;
    VelocitySpaceMatrix(matrix, in.ro.moveWithTransform == 1, inWorldSpace, in.state.localToWorld, in.state.worldToLocal, in.state.scales[1]);
    // The integral kind comes from x alone: no same-mode test here.
    ParticleCurveKind integralKind;
    if (x.GetState() == kMinMaxCurveTwoConstants)
        integralKind = kParticleCurveTwoConstants;
    else if (x.GetState() == kMinMaxCurveConstant)
        integralKind = kParticleCurveConstant;
    else if (x.IsOptimized() && y.IsOptimized() && z.IsOptimized())
        integralKind = kParticleCurveOptimized;
    else
        integralKind = kParticleCurveGeneric;
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    ParticleCurveIntegral integrals[3];
    ParticleCurveKind own[3];
    // Draws are made as soon as the integral or the current value of one axis needs them; both
    // then use the same numbers, so distance and velocity belong to the same random blend.
    bool random = integralKind != kParticleCurveConstant;
    for (int a = 0; a < 3; ++a)
    {
        integrals[a].Prepare(*curves[a], integralKind, false);
        own[a] = GetParticleCurveKind(*curves[a]);
        random = random || ParticleCurveKindNeedsRandom(own[a]);
    }
    const size_t count = ps.GetParticleCount();
    if (first >= count)
        return;
    // The same three draws for the current value and the integral.
    const ParticleClosedFormInputs in4(ps.agePercent.data(), ps.randomSeed.data(), first, count, ParticleStream::kVelocityLinear, random ? 3 : 0);
    std::vector<float> velocity[3], integral[3];
    for (int a = 0; a < 3; ++a)
    {
        const float* r = random ? in4.r[a].data() : nullptr;
        velocity[a].resize(in4.padded);
        integral[a].resize(in4.padded);
        EvaluateParticleCurveValues4(*curves[a], own[a], in4.t.data(), r, velocity[a].data(), in4.padded);
        static const float kZero[4] = {};
        for (size_t k = 0; k < in4.padded; k += 4)
            integrals[a].Evaluate4(&in4.t[k], r != nullptr ? r + k : kZero, &integral[a][k], nullptr);
    }
    // Stops at the real count; the padded entries only fill the last group of four.
    for (size_t k = 0; first + k < count; ++k)
    {
        const size_t i = first + k;
        const float inv = ps.invStartLifetime[i];
        // The integral runs over normalised age, so dividing by the inverse lifetime turns it into
        // a distance. A constant 2 at half of a 4 second life gives 1 / 0.25 = 4, which is 2 units
        // per second for 2 seconds.
        const Vector3f dp = matrix.Apply(Vector3f(integral[0][k] / inv, integral[1][k] / inv, integral[2][k] / inv));
        const Vector3f dv = matrix.Apply(Vector3f(velocity[0][k], velocity[1][k], velocity[2][k]));
        for (int a = 0; a < 3; ++a)
        {
            ps.position[a][i] = ps.position[a][i] + (&dp.x)[a];
            ps.animatedVelocity[a][i] = ps.animatedVelocity[a][i] + (&dv.x)[a];
        }
    }
}

// Covers the x, y and z curves only. Time must not be negative, or the scaled minimum and maximum
// would change places.
void VelocityModule::GetDisplacementBounds(float box[6], const Matrix4x4f& worldToLocal, float time) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    Vector3f lo, hi;
    for (int a = 0; a < 3; ++a)
    {
        float mn = 0.0f, mx = 0.0f;
        curves[a]->GetIntegralRange(mn, mx);
        (&lo.x)[a] = time * mn;
        (&hi.x)[a] = time * mx;
    }
    if (inWorldSpace)
        TransformParticleBoundsBox(worldToLocal, lo, hi);
    box[0] = lo.x, box[1] = lo.y, box[2] = lo.z;
    box[3] = hi.x, box[4] = hi.y, box[5] = hi.z;
}
