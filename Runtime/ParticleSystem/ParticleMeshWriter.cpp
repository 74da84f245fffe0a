/*
 * Builds CPU copies of meshes for particles: world-space vertices in one packed layout, and
 * indices shifted to point at the particle's own copy. WriteMeshParticles prepares the frame
 * shared by the whole call, then per particle picks a mesh from the seed, composes a matrix,
 * writes the vertices and copies the indices. Vertices go through one of two writers, a per-vertex
 * one that also handles custom streams and a four-at-a-time one; both must give the same bytes,
 * and the stride and count functions must agree with them. MakeParticleMeshSource checks a mesh
 * beforehand, and the index copies rely on that check.
 */
#include "Runtime/ParticleSystem/ParticleMeshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/MatrixInverseRobust.h"
#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Values of ParticleMeshParams::alignment. SetUpMeshParticleFrame treats a number outside 1 to 4
// as view.
enum : int32_t
{
    kAlignView = 0,
    kAlignWorld = 1,
    kAlignLocal = 2,
    kAlignFacing = 3,
    kAlignVelocity = 4,
};

float Lane(Float1 a) { return _mm_cvtss_f32(a.v); }

void SinCos(float angle, float& s, float& c)
{
    Float1 fs, fc;
    FastVectorSinCos(Splat(static_cast<Float1*>(nullptr), angle), fs, fc);
    s = Lane(fs);
    c = Lane(fc);
}

// 1 / sqrt(d), two Newton steps; the bare estimate for 0 so a zero vector
// stays a zero vector's business.
float InvSqrt(float d)
{
    return Lane(ReciprocalSqrt(Splat(static_cast<Float1*>(nullptr), d)));
}

// The results pass through locals, so out may be the same array as a or b.
void Cross(const float a[3], const float b[3], float out[3])
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// v / |v| when its squared length passes 1e-30, else the fallback.
void NormaliseOr(float v[3], float fx, float fy, float fz)
{
    const float sq = Dot(v, v);
    // The limit is on the squared length, so it stands for a length of 1e-15. NaN fails the
    // comparison too and takes the fallback.
    if (sq > 1e-30f)
    {
        const float k = InvSqrt(sq);
        v[0] *= k;
        v[1] *= k;
        v[2] *= k;
    }
    else
    {
        v[0] = fx;
        v[1] = fy;
        v[2] = fz;
    }
}

// Expects a unit quaternion and writes columns: r[c][row]. A quarter turn about z, q = (0, 0,
// 0.7071, 0.7071), gives r[0] = (0, 1, 0) and r[1] = (-1, 0, 0), so the mesh's x axis ends up
// along y.
void QuaternionToMatrix(const float q[4], float r[3][3])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    r[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r[0][1] = 2.0f * (x * y + w * z);
    r[0][2] = 2.0f * (x * z - w * y);
    r[1][0] = 2.0f * (x * y - w * z);
    r[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r[1][2] = 2.0f * (y * z + w * x);
    r[2][0] = 2.0f * (x * z + w * y);
    r[2][1] = 2.0f * (y * z - w * x);
    r[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

// Rotation about z, then x, then y by the three angles.
void EulerQuaternion(float ax, float ay, float az, float q[4])
{
    // Angles are in radians. With ax and ay zero the sums shrink to (0, 0, sin(az / 2), cos(az /
    // 2)), the form SetUpMeshParticleFrame uses for the roll.
    float sx, cx, sy, cy, sz, cz;
    SinCos(ax * 0.5f, sx, cx);
    SinCos(ay * 0.5f, sy, cy);
    SinCos(az * 0.5f, sz, cz);
    q[0] = sx * cy * cz + cx * sy * sz;
    q[1] = cx * sy * cz - sx * cy * sz;
    q[2] = cx * cy * sz - sx * sy * cz;
    q[3] = cx * cy * cz + sx * sy * sz;
}

// Reads the size stream when there is one, else the start size. Without 3D sizes, axis 0 answers
// for the three axes, as the other two streams aren't to be read.
float SizeOf(const ParticleSystemParticles& ps, int axis, size_t i)
{
    const ParticleFloatStream* s = ps.usesSize ? ps.size : ps.startSize;
    return s[ps.uses3DSize ? axis : 0][i];
}

// The particle's rotation (columns), its signed and expired size, and its
// world position: what every builder shares.
void ParticleBasics(const MeshParticleFrame& f, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld, float rotation[3][3],
                    float size[3], float world[3])
{
    // Draws lie in [0, 1): chances of 0 or less never mirror, so the draws
    // can be skipped without changing a sign.
    for (int k = 0; k < 3; ++k)
        size[k] = SizeOf(ps, k, i);
    if (f.anyFlip)
    {
        // The generator starts afresh from the particle's seed, so a particle keeps its signs from
        // frame to frame. A draw is taken for an axis even when its chance is 0; skipping it would
        // hand the next axis a different draw and change its sign.
        XorShiftRandom flip(ps.randomSeed[i] - 296801343u);
        for (int k = 0; k < 3; ++k)
        {
            const float draw = flip.NextFloat();
            const float sign = f.flipChance[k] > draw ? -1.0f : 1.0f;
            size[k] = sign * size[k];
        }
    }
    // An expired particle collapses onto its centre.
    if (!(ps.agePercent[i] < 100.0f))
        size[0] = size[1] = size[2] = 0.0f;
    const Vector3f p = particleToWorld.MultiplyPoint3(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
    world[0] = p.x;
    world[1] = p.y;
    world[2] = p.z;
    float q[4];
    // Both branches end in one quaternion that has the roll in it. With three angles the roll
    // comes off the z angle before the signs are turned; with a single angle it is a separate
    // turn, because the particle's axis need not be z.
    if (ps.uses3DRotation)
    {
        float a[3] = {ps.rotation[0][i], ps.rotation[1][i], ps.rotation[2][i] - f.roll};
        if (f.negateAngles)
            a[0] = -a[0], a[1] = -a[1], a[2] = -a[2];
        EulerQuaternion(a[0], a[1], a[2], q);
    }
    else
    {
        // Without the axis stream particles turn about z, as the store
        // reports them.
        float n[3] = {0.0f, 0.0f, 1.0f};
        if (ps.usesAxisOfRotation)
        {
            n[0] = ps.axisOfRotation[0][i];
            n[1] = ps.axisOfRotation[1][i];
            n[2] = ps.axisOfRotation[2][i];
            // An axis too short to normalise becomes y, not the z used when there is no axis
            // stream.
            NormaliseOr(n, 0.0f, 1.0f, 0.0f);
        }
        float s, c;
        SinCos(ps.rotation[2][i] * 0.5f, s, c);
        const float q1[4] = {n[0] * s, n[1] * s, n[2] * s, c};
        const float* q2 = f.rollTurn;
        // Quaternion product q1 * q2: the mesh is rolled about z first, then turned about the
        // particle's axis. When that axis is z the angles simply add, so a rotation of 1.0 with a
        // roll of 0.25 turns by 0.75, as the other branch has it.
        q[0] = q1[3] * q2[0] + q1[0] * q2[3] + q1[1] * q2[2] - q1[2] * q2[1];
        q[1] = q1[3] * q2[1] - q1[0] * q2[2] + q1[1] * q2[3] + q1[2] * q2[0];
        q[2] = q1[3] * q2[2] + q1[0] * q2[1] - q1[1] * q2[0] + q1[2] * q2[3];
        q[3] = q1[3] * q2[3] - q1[0] * q2[0] - q1[1] * q2[1] - q1[2] * q2[2];
    }
    QuaternionToMatrix(q, rotation);
}

// A (alignment, columns) x diag(axisScale) x R x diag(size), the centre
// moved by the pivot in that frame, and A x R for the normals' frame.
void Compose(const MeshParticleFrame& f, const float a[3][3], const float r[3][3], const float size[3], const float world[3], MeshParticleMatrix& out)
{
    // Lane = row: each column of the result is the alignment's columns
    // weighted, the same sums in the same order as one row at a time.
    const __m128 a0 = _mm_setr_ps(a[0][0], a[0][1], a[0][2], 0.0f);
    const __m128 a1 = _mm_setr_ps(a[1][0], a[1][1], a[1][2], 0.0f);
    const __m128 a2 = _mm_setr_ps(a[2][0], a[2][1], a[2][2], 0.0f);
    __m128 m[3];
    for (int k = 0; k < 3; ++k)
    {
        // r[k][j] is the part of the turned mesh axis k along alignment axis j. So axisScale
        // stretches along the alignment's axes after the turn, while size below stretches along
        // the mesh's own axes before it; swapping the two would shear turned particles
        // differently.
        const __m128 v0 = _mm_set1_ps(f.axisScale[0] * r[k][0]);
        const __m128 v1 = _mm_set1_ps(f.axisScale[1] * r[k][1]);
        const __m128 v2 = _mm_set1_ps(f.axisScale[2] * r[k][2]);
        const __m128 aligned = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, v0), _mm_mul_ps(a1, v1)), _mm_mul_ps(a2, v2));
        m[k] = _mm_mul_ps(aligned, _mm_set1_ps(size[k]));
        // The fourth lane: 0 x anything may be NaN; the column's is 0.
        m[k] = _mm_and_ps(m[k], _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
        _mm_storeu_ps(out.m[k], m[k]);
        // Left without size and axisScale on purpose of its use: WriteMeshParticles turns
        // velocities with n, and a large particle must not report a larger speed.
        const __m128 n = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(r[k][0])), _mm_mul_ps(a1, _mm_set1_ps(r[k][1]))),
                                    _mm_mul_ps(a2, _mm_set1_ps(r[k][2])));
        _mm_storeu_ps(out.n[k], _mm_and_ps(n, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0))));
    }
    // The pivot goes through the finished columns, so it grows with the particle: an offset of 0.5
    // on x with size 2 moves the centre by 1 along the turned x axis. An expired particle has zero
    // columns and stays at its world position.
    const __m128 centre = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_setr_ps(world[0], world[1], world[2], 0.0f), _mm_mul_ps(m[0], _mm_set1_ps(f.pivotOffset[0]))),
                                                _mm_mul_ps(m[1], _mm_set1_ps(f.pivotOffset[1]))),
                                     _mm_mul_ps(m[2], _mm_set1_ps(f.pivotOffset[2])));
    _mm_storeu_ps(out.m[3], centre);
    out.m[3][3] = 1.0f;
}

// Gathers the upper 3x3 part with a matrix column in out[c]; Get takes the row first.
void Columns(const Matrix4x4f& m, float out[3][3])
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[c][r] = m.Get(r, c);
}

// The frame (r, u, f) around forward f, r = up x f.
void FrameAround(float fwd[3], const float up[3], float a[3][3])
{
    // Overwrites fwd with its unit vector. Up (0, 1, 0) with forward (0, 0, 1) gives the plain
    // axes x, y, z. If up and forward are parallel their cross product is zero and right falls
    // back to x: for up and forward both (0, 1, 0) the frame is (1, 0, 0), (0, 0, -1), (0, 1, 0).
    NormaliseOr(fwd, 0.0f, 0.0f, 1.0f);
    float r[3];
    Cross(up, fwd, r);
    NormaliseOr(r, 1.0f, 0.0f, 0.0f);
    float u[3];
    Cross(fwd, r, u);
    for (int k = 0; k < 3; ++k)
    {
        a[0][k] = r[k];
        a[1][k] = u[k];
        a[2][k] = fwd[k];
    }
}

}

namespace
{
// a x b lane-wise for x, y, z: (a.y b.z - a.z b.y, a.z b.x - a.x b.z,
// a.x b.y - a.y b.x), each lane as the scalar cross computes it.
inline __m128 CrossLanes(__m128 a, __m128 b)
{
    // a1 and b1 hold the lanes in the order y, z, x, and a2 and b2 in the order z, x, y, which
    // lines up both products of the three components. The fourth lane carries no result; SumXYZ
    // leaves it out.
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)), b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2)), b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a1, b2), _mm_mul_ps(a2, b1));
}

// (x + y) + z of the first three lanes, as Dot adds them.
inline float SumXYZ(__m128 v)
{
    float f[4];
    _mm_storeu_ps(f, v);
    return (f[0] + f[1]) + f[2];
}
}

// Built around a common scale so a tiny or huge particle keeps its
// precision.
void MeshParticleNormalMatrix(const MeshParticleMatrix& pm, float out[3][3])
{
    const __m128 a = _mm_loadu_ps(pm.m[0]), b = _mm_loadu_ps(pm.m[1]), c = _mm_loadu_ps(pm.m[2]);
    // Mean squared length of the three columns. Scaling by about one over its root brings them
    // near unit length, so the determinant test below means the same for small and large
    // particles.
    const float mean = (SumXYZ(_mm_mul_ps(a, a)) + SumXYZ(_mm_mul_ps(b, b)) + SumXYZ(_mm_mul_ps(c, c))) * 0.333333f;
    // Written so that NaN lands here as well. A particle collapsed to size zero does too: its zero
    // matrix turns normals into zero vectors, which the normalising step leaves at zero.
    if (!(mean >= 1e-30f))
    {
        std::memset(out, 0, sizeof(float) * 9);
        return;
    }
    // An estimate is enough, because k cancels: the cross products bring in k twice, the
    // determinant three times, and the result is multiplied by k once more.
    const float k = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(mean))) * 1.0019569f;
    const __m128 kk = _mm_set1_ps(k);
    const __m128 sa = _mm_mul_ps(a, kk), sb = _mm_mul_ps(b, kk), sc = _mm_mul_ps(c, kk);
    const __m128 bc = CrossLanes(sb, sc), ca = CrossLanes(sc, sa), ab = CrossLanes(sa, sb);
    const float det = SumXYZ(_mm_mul_ps(sa, bc));
    // The inverse transpose is the cross products of the columns over the determinant. For a
    // uniform size of 2 the mean is 4, k about 0.5, the determinant about 1, and the result half
    // the rotation. The determinant keeps its sign, so a mirrored particle gets mirrored normals,
    // not inverted ones.
    if (std::fabs(det) > 1e-6f)
    {
        const __m128 s = _mm_set1_ps(k / det);
        float rows[3][4];
        _mm_storeu_ps(rows[0], _mm_mul_ps(bc, s));
        _mm_storeu_ps(rows[1], _mm_mul_ps(ca, s));
        _mm_storeu_ps(rows[2], _mm_mul_ps(ab, s));
        for (int r = 0; r < 3; ++r)
            std::memcpy(out[r], rows[r], sizeof(float) * 3);
        return;
    }
    // The fourth lanes are zeros, as the robust inverse expects.
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    // Reached when the columns are nearly dependent, for example with size (1, 1, 0), where the
    // determinant is 0 and dividing by it would give no usable normals.
    float fa[4], fb[4], fc[4];
    _mm_storeu_ps(fa, _mm_and_ps(sa, xyz));
    _mm_storeu_ps(fb, _mm_and_ps(sb, xyz));
    _mm_storeu_ps(fc, _mm_and_ps(sc, xyz));
    float ia[4], ib[4], ic[4];
    InvertMatrix3x3Robust(fa, fb, fc, ia, ib, ic);
    for (int r = 0; r < 3; ++r)
    {
        out[0][r] = ia[r] * k;
        out[1][r] = ib[r] * k;
        out[2][r] = ic[r] * k;
    }
}

namespace
{

// Three floats of a lane vector, without touching the fourth slot after.
inline void Store3(uint8_t* out, __m128 v)
{
    // Byte copies: vertices keep no alignment beyond 4.
    const double xy = _mm_cvtsd_f64(_mm_castps_pd(v));
    const float z = _mm_cvtss_f32(_mm_movehl_ps(v, v));
    std::memcpy(out, &xy, 8);
    std::memcpy(out + 8, &z, 4);
}

// Reads exactly 12 bytes, so the last element of a vertex buffer isn't read past, and leaves 0 in
// the fourth lane.
inline __m128 Load3(const uint8_t* in)
{
    double xy;
    float z;
    std::memcpy(&xy, in, 8);
    std::memcpy(&z, in + 8, 4);
    return _mm_movelh_ps(_mm_castpd_ps(_mm_set_sd(xy)), _mm_set_ss(z));
}

// c0 x + c1 y + c2 z (+ c3): the columns applied to a mesh vector.
inline __m128 Apply(const __m128 c[3], __m128 v)
{
    // The fourth lane of v is ignored. Positions get the centre added by the caller; directions
    // must go without it.
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z));
}

// Four directions turned by the columns and normalised (two Newton steps
// on the estimate), or zero where the squared length is 1e-30 or less;
// the lengths are summed x, y then z as a lone vector's would be.  Only
// the first `count` are read.
inline void TurnAndNormaliseFour(const __m128 c[3], const uint8_t* in, uint32_t stride, uint32_t count, __m128 out[4])
{
    __m128 d[4];
    // Lanes beyond count are zero vectors and aren't loaded, since the mesh may end there.
    for (uint32_t i = 0; i < 4; ++i)
        d[i] = i < count ? Apply(c, Load3(in + size_t(i) * stride)) : _mm_setzero_ps();
    __m128 x = d[0], y = d[1], z = d[2], w = d[3];
    // The transpose works on copies: afterwards x, y and z each hold that component of the four
    // vectors, while d still holds the vectors themselves for the multiply.
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 keep = _mm_cmpgt_ps(len2, _mm_set1_ps(1e-30f));
    // The root is masked so a zero vector isn't multiplied by the reciprocal of 0. The results are
    // masked again because a NaN direction times 0 would still be NaN; as NaN fails the
    // comparison, it comes out as zero.
    const __m128 inv = _mm_and_ps(ReciprocalSqrt(Float4{len2}).v, keep);
    out[0] = _mm_and_ps(_mm_mul_ps(d[0], _mm_shuffle_ps(inv, inv, _MM_SHUFFLE(0, 0, 0, 0))), _mm_shuffle_ps(keep, keep, _MM_SHUFFLE(0, 0, 0, 0)));
    out[1] = _mm_and_ps(_mm_mul_ps(d[1], _mm_shuffle_ps(inv, inv, _MM_SHUFFLE(1, 1, 1, 1))), _mm_shuffle_ps(keep, keep, _MM_SHUFFLE(1, 1, 1, 1)));
    out[2] = _mm_and_ps(_mm_mul_ps(d[2], _mm_shuffle_ps(inv, inv, _MM_SHUFFLE(2, 2, 2, 2))), _mm_shuffle_ps(keep, keep, _MM_SHUFFLE(2, 2, 2, 2)));
    out[3] = _mm_and_ps(_mm_mul_ps(d[3], _mm_shuffle_ps(inv, inv, _MM_SHUFFLE(3, 3, 3, 3))), _mm_shuffle_ps(keep, keep, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The texture-sheet frame's (u, v) for set k of a particle at sheet
// position position.
void AnimatedUV(const ParticleMeshParams& p, float f, int set, const float uv[2], float out[2])
{
    // A NaN or negative position shows the first frame, one past the end
    // the last: no frame index leaves the sheet.
    const float frames = float(std::max(p.sheetFrameCount, 1));
    // Clamping comes before the conversion, since turning a NaN, negative or too large float into
    // an unsigned integer has no defined result.
    const float clamped = f > 0.0f ? std::min(f, frames) : 0.0f;
    // Set 0 shows the current frame and the higher sets the one after it, so a shader can blend
    // the two.
    uint32_t frame = uint32_t(clamped) + (set >= 1 ? 1u : 0u);
    if (p.sheetSprites != nullptr)
    {
        // A position at the very end, or the frame after the last, would index one past
        // sheetFrameCount - 1; both repeat the last sprite.
        frame = std::min(frame, uint32_t(frames) - 1u);
        const UVModuleSpriteTile& s = p.sheetSprites[frame];
        out[0] = s.uvMin[0] + (s.uvMax[0] - s.uvMin[0]) * uv[0];
        out[1] = s.uvMin[1] + (s.uvMax[1] - s.uvMin[1]) * uv[1];
        return;
    }
    // Tile counts below 1 count as 1, so the divisions below have a divisor.
    const uint32_t tx = uint32_t(std::max(p.sheetTilesX, 1)), ty = uint32_t(std::max(p.sheetTilesY, 1));
    const uint32_t column = frame % tx, row = frame / tx;
    // Frames run left to right from the top row, while v grows upwards. On a 4 x 4 sheet frame 5
    // is column 1, row 1, and uv (0.5, 0.5) becomes ((0.5 + 1) / 4, (0.5 + 4 - 1 - 1) / 4) =
    // (0.375, 0.625). out may be uv itself, as WriteMeshVerticesForm has it: a component is read
    // before its own place is written.
    out[0] = (uv[0] + float(column)) / float(tx);
    out[1] = (uv[1] + float(ty) - 1.0f - float(row)) / float(ty);
}

const uint8_t kWhite[4] = {255, 255, 255, 255};
// Four floats, because an absent tangent is read as 16 bytes.
const float kZeros[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// One particle's copy of the mesh; the listed normal, tangent and colour
// are template arguments so the vertex loop never tests for them.
// The particle's custom record and where its per-vertex slots lie.
struct MeshRecord
{
    // Null means no custom streams, and the texture sets then go straight into the vertex.
    uint8_t* record = nullptr;
    uint32_t size = 0;
    // These and vertexIndex point into the record itself and are null for a stream that isn't
    // listed. The vertex loop rewrites them before it copies the record out.
    uint8_t* texCoord[4] = {nullptr, nullptr, nullptr, nullptr};
    uint8_t* vertexIndex = nullptr;
};

template<bool kNormal, bool kTangent, bool kColor>
uint8_t* WriteMeshVerticesForm(const ParticleMeshParams& p, const ParticleMeshSource& mesh, const MeshParticleMatrix& pm, ColorRGBA32 particleColor,
                               const float* sheetFrame, const MeshRecord& rec, uint8_t* out)
{
    // The order of the words is position, normal, tangent, colour, then the texture sets or the
    // custom record. ParticleMeshVertexStride adds up the same parts and WriteMeshBlocksForm
    // writes the same order, so a change here has to be made in both. The result points just past
    // the last vertex, where the next particle's copy begins.
    float nm[3][3];
    if (kNormal || kTangent)
        MeshParticleNormalMatrix(pm, nm);
    // Absent channels read a constant with stride 0; a missing texture set
    // repeats the nearest lower set the mesh has.
    const uint8_t* pos = mesh.position;
    const uint8_t* nrm = mesh.normal != nullptr ? mesh.normal : reinterpret_cast<const uint8_t*>(kZeros);
    const uint8_t* tan = mesh.tangent != nullptr ? mesh.tangent : reinterpret_cast<const uint8_t*>(kZeros);
    const uint8_t* col = mesh.color != nullptr ? mesh.color : kWhite;
    const uint32_t nrmStride = mesh.normal != nullptr ? mesh.normalStride : 0;
    const uint32_t tanStride = mesh.tangent != nullptr ? mesh.tangentStride : 0;
    const uint32_t colStride = mesh.color != nullptr ? mesh.colorStride : 0;
    // With custom streams every listed set has its slot in the record.
    const int sets = rec.record != nullptr ? 4 : std::min(p.texCoordCount, 4);
    const uint8_t* uv[4];
    uint32_t uvStride[4];
    for (int k = 0; k < sets; ++k)
    {
        uv[k] = reinterpret_cast<const uint8_t*>(kZeros);
        uvStride[k] = 0;
        // A mesh with sets 0 and 2 answers requests for sets 0 to 3 with 0, 0, 2, 2. If no lower
        // set exists either, the zeros chosen above remain.
        for (int s = k; s >= 0; --s)
            if (mesh.uv[s] != nullptr)
            {
                uv[k] = mesh.uv[s];
                uvStride[k] = mesh.uvStride[s];
                break;
            }
    }
    // The particle's sheet frame is a fraction of the whole sheet: 0.35 of 16 frames gives f =
    // 5.6, frame 5 with a blend of 0.6 towards frame 6.
    const float f = sheetFrame != nullptr ? float(p.sheetFrameCount) * *sheetFrame : 0.0f;
    const uint8_t pc[4] = {particleColor.r, particleColor.g, particleColor.b, particleColor.a};
    // Locals for everything the loop reads: its byte stores could alias
    // anything reached through a reference.
    const __m128 m[3] = {_mm_loadu_ps(pm.m[0]), _mm_loadu_ps(pm.m[1]), _mm_loadu_ps(pm.m[2])};
    const __m128 centre = _mm_loadu_ps(pm.m[3]);
    __m128 n[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    if (kNormal || kTangent)
        for (int c = 0; c < 3; ++c)
            n[c] = _mm_setr_ps(nm[c][0], nm[c][1], nm[c][2], 0.0f);
    const uint32_t vertexCount = mesh.vertexCount, positionStride = mesh.positionStride;
    // Without a colour channel col points at the four bytes of kWhite, so the 16-byte float read
    // must stay off whatever the mesh says.
    const bool colorFloat = mesh.colorFloat && mesh.color != nullptr;
    // Without a sheet frame the mask is 0 and the mesh's coordinates pass through unchanged.
    const uint32_t animatedSets = sheetFrame != nullptr ? p.sheetUVChannelMask : 0u;
    // Normals and tangents are normalised four vertices at a time: one
    // vertex's square root alone is a long dependent chain.
    __m128 normals[4], tangents[4];
    for (uint32_t j = 0; j < vertexCount; ++j)
    {
        const uint32_t lane = j & 3u;
        if (lane == 0)
        {
            // With 6 vertices the second group starts at j = 4 with left = 2. The vectors computed
            // at lane 0 serve the following three vertices too, so j must move one vertex at a
            // time from 0.
            const uint32_t left = std::min(vertexCount - j, 4u);
            if (kNormal)
                TurnAndNormaliseFour(n, nrm + size_t(j) * nrmStride, nrmStride, left, normals);
            if (kTangent)
                TurnAndNormaliseFour(n, tan + size_t(j) * tanStride, tanStride, left, tangents);
        }
        Store3(out, _mm_add_ps(Apply(m, Load3(pos + size_t(j) * positionStride)), centre));
        out += 12;
        if (kNormal)
        {
            Store3(out, normals[lane]);
            out += 12;
        }
        if (kTangent)
        {
            const uint8_t* t = tan + size_t(j) * tanStride;
            Store3(out, tangents[lane]);
            // The tangent's fourth float is copied as the mesh has it; turning and normalising
            // apply to x, y and z.
            std::memcpy(out + 12, t + 12, 4);
            out += 16;
        }
        if (kColor)
        {
            const uint8_t* mc = col + size_t(j) * colStride;
            uint8_t bytes[4];
            if (colorFloat)
            {
                float f4[4];
                std::memcpy(f4, mc, sizeof(f4));
                for (int c = 0; c < 4; ++c)
                    bytes[c] = NormalizedToByte(f4[c]);
                mc = bytes;
            }
            // Adding 1 makes a mesh byte of 255 leave the particle's byte unchanged, since 256 * c
            // >> 8 is c. Mesh 127 with particle 200 gives 128 * 200 >> 8 = 100.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t(((uint32_t(mc[c]) + 1u) * uint32_t(pc[c])) >> 8);
            out += 4;
        }
        for (int k = 0; k < sets; ++k)
        {
            float t[2];
            std::memcpy(t, uv[k] + size_t(j) * uvStride[k], sizeof(t));
            const bool animated = ((animatedSets >> k) & 1u) != 0;
            // Read and written in place, which AnimatedUV allows.
            if (animated)
                AnimatedUV(p, f, k, t, t);
            if (rec.record != nullptr)
            {
                // Custom streams: into the record's slot of this set.
                if (rec.texCoord[k] != nullptr)
                    std::memcpy(rec.texCoord[k], t, 8);
                continue;
            }
            std::memcpy(out, t, 8);
            out += 8;
            // Two extra floats follow set 1, so a layout with two or more sets is 8 bytes longer
            // than its sets alone. For f = 5.6 they are 0.6 and 5.6, and both are 0 when set 1
            // isn't animated.
            if (k == 1)
            {
                // The blend between this frame and the next, and the frame.
                const float extra[2] = {animated ? f - std::trunc(f) : 0.0f, animated ? f : 0.0f};
                std::memcpy(out, extra, 8);
                out += 8;
            }
        }
        if (rec.record != nullptr)
        {
            if (rec.vertexIndex != nullptr)
            {
                // Kept as a float, which holds whole numbers exactly up to 16777216.
                const float index = float(j);
                std::memcpy(rec.vertexIndex, &index, 4);
            }
            // Has to come after the texture sets and the index are in place: the record is shared
            // by the particle's vertices and changes between them.
            std::memcpy(out, rec.record, rec.size);
            out += rec.size;
        }
    }
    return out;
}

// A mesh regrouped for the block writer: per group of four vertices, each
// component of each channel as the four lanes of one vector.  Absent
// channels read zeros (white colours); every texture set already holds the
// nearest lower set the mesh has.
enum : uint32_t
{
    // Slots of one group, counted in vectors of four floats: three for the position, three for the
    // normal, four for the tangent, one for the colour (four bytes in a lane) and two for each of
    // four texture sets, 19 together.
    kLanePosition = 0,
    kLaneNormal = 3,
    kLaneTangent = 6,
    kLaneColor = 10,
    kLaneUV = 11,
    kLanesPerGroup = 19,
};

struct MeshLanes
{
    // Aligned to 16 bytes, because WriteMeshBlocksForm reads the floats through __m128 pointers.
    dynamic_array<float, 16> lanes{kMemTempJobAlloc};
    // Set after the lanes are filled, so WriteMeshParticles regroups a mesh once per call, however
    // many particles use it.
    bool built = false;
};

void BuildMeshLanes(const ParticleMeshSource& mesh, MeshLanes& out)
{
    // Rounded up: 5 vertices take 2 groups, 152 floats.
    const uint32_t groups = (mesh.vertexCount + 3u) / 4u;
    out.lanes.resize_uninitialized(size_t(groups) * kLanesPerGroup * 4u);
    float* lanes = out.lanes.data();
    // Clearing first gives absent channels their zeros and fills the unused lanes of the last
    // group, which the block writer computes with but doesn't store.
    std::memset(lanes, 0, out.lanes.size() * sizeof(float));
    const uint8_t* uv[4] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t uvStride[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        for (int s = k; s >= 0; --s)
            if (mesh.uv[s] != nullptr)
            {
                uv[k] = mesh.uv[s];
                uvStride[k] = mesh.uvStride[s];
                break;
            }
    // Vertex 6 lies in group 1, lane 2. Its first u is in slot 11, so at float (19 + 11) * 4 + 2 =
    // 122.
    auto lane = [&](uint32_t j, uint32_t slot) -> float* { return lanes + (size_t(j / 4u) * kLanesPerGroup + slot) * 4u + (j & 3u); };
    auto spread = [&](uint32_t j, uint32_t slot, const uint8_t* in, int count) {
        for (int c = 0; c < count; ++c)
            std::memcpy(lane(j, slot + uint32_t(c)), in + 4 * c, 4);
    };
    for (uint32_t j = 0; j < mesh.vertexCount; ++j)
    {
        spread(j, kLanePosition, mesh.position + size_t(j) * mesh.positionStride, 3);
        if (mesh.normal != nullptr)
            spread(j, kLaneNormal, mesh.normal + size_t(j) * mesh.normalStride, 3);
        if (mesh.tangent != nullptr)
            spread(j, kLaneTangent, mesh.tangent + size_t(j) * mesh.tangentStride, 4);
        // Stays white when the mesh has no colours. Float colours are turned into bytes here, so
        // the block writer has one colour form to deal with.
        uint8_t bytes[4] = {255, 255, 255, 255};
        if (mesh.color != nullptr && mesh.colorFloat)
        {
            float f4[4];
            std::memcpy(f4, mesh.color + size_t(j) * mesh.colorStride, sizeof(f4));
            for (int c = 0; c < 4; ++c)
                bytes[c] = NormalizedToByte(f4[c]);
        }
        else if (mesh.color != nullptr)
            std::memcpy(bytes, mesh.color + size_t(j) * mesh.colorStride, 4);
        // The four bytes travel as the raw bits of one float lane. They are copied as memory and
        // not converted, as their bits need not form a meaningful number.
        std::memcpy(lane(j, kLaneColor), bytes, 4);
        for (int k = 0; k < 4; ++k)
            if (uv[k] != nullptr)
                spread(j, kLaneUV + 2u * uint32_t(k), uv[k] + size_t(j) * uvStride[k], 2);
    }
    out.built = true;
}

// A texture set's sheet frame for one particle as a lane-wise map of
// (u, v): (u + add) / div for the grid (v adding, then taking off 1 and the
// row), or start + range * uv for a sprite.
struct SheetMap
{
    // While this is false none of the vectors below are set. A sprite fills start and range, a
    // grid add, div and row.
    bool animated = false;
    bool sprite = false;
    __m128 start[2], range[2];
    __m128 add[2], div[2], row;
};

// Picks the frame exactly as AnimatedUV does. The two have to change together, or the block writer
// and the per-vertex writer would show different frames.
void SetUpSheetMap(const ParticleMeshParams& p, float f, int set, SheetMap& map)
{
    const float frames = float(std::max(p.sheetFrameCount, 1));
    const float clamped = f > 0.0f ? std::min(f, frames) : 0.0f;
    uint32_t frame = uint32_t(clamped) + (set >= 1 ? 1u : 0u);
    map.animated = true;
    map.sprite = p.sheetSprites != nullptr;
    if (map.sprite)
    {
        frame = std::min(frame, uint32_t(frames) - 1u);
        const UVModuleSpriteTile& s = p.sheetSprites[frame];
        for (int c = 0; c < 2; ++c)
        {
            map.start[c] = _mm_set1_ps(s.uvMin[c]);
            map.range[c] = _mm_set1_ps(s.uvMax[c] - s.uvMin[c]);
        }
        return;
    }
    const uint32_t tx = uint32_t(std::max(p.sheetTilesX, 1)), ty = uint32_t(std::max(p.sheetTilesY, 1));
    map.add[0] = _mm_set1_ps(float(frame % tx));
    map.div[0] = _mm_set1_ps(float(tx));
    map.add[1] = _mm_set1_ps(float(ty));
    map.div[1] = _mm_set1_ps(float(ty));
    // Row counted from the top, so MapSheet takes it off v.
    map.row = _mm_set1_ps(float(frame / tx));
}

inline void MapSheet(const SheetMap& map, __m128& u, __m128& v)
{
    if (map.sprite)
    {
        u = _mm_add_ps(map.start[0], _mm_mul_ps(map.range[0], u));
        v = _mm_add_ps(map.start[1], _mm_mul_ps(map.range[1], v));
        return;
    }
    // Follows AnimatedUV step by step. Folding add, 1 and row into one constant, or multiplying by
    // 1 / div, could round differently and break the match between the two writers.
    u = _mm_div_ps(_mm_add_ps(u, map.add[0]), map.div[0]);
    v = _mm_div_ps(_mm_sub_ps(_mm_sub_ps(_mm_add_ps(v, map.add[1]), _mm_set1_ps(1.0f)), map.row), map.div[1]);
}

// Lane-wise c0 x + c1 y + c2 z for one row of the columns, as Apply adds
// them.
inline __m128 Row(const __m128 c[3], __m128 x, __m128 y, __m128 z)
{
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y)), _mm_mul_ps(c[2], z));
}

// Four directions turned and normalised lane-wise, exactly as
// TurnAndNormaliseFour does for interleaved ones.
inline void TurnAndNormaliseLanes(const __m128 n[3][3], const __m128* in, __m128* out)
{
    // n is indexed by row, then column, with one value repeated across the four lanes. The first
    // three vectors of in are read and three written; a tangent's fourth is left to the caller.
    const __m128 x = Row(n[0], in[0], in[1], in[2]);
    const __m128 y = Row(n[1], in[0], in[1], in[2]);
    const __m128 z = Row(n[2], in[0], in[1], in[2]);
    const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    const __m128 keep = _mm_cmpgt_ps(len2, _mm_set1_ps(1e-30f));
    const __m128 inv = _mm_and_ps(ReciprocalSqrt(Float4{len2}).v, keep);
    out[0] = _mm_and_ps(_mm_mul_ps(x, inv), keep);
    out[1] = _mm_and_ps(_mm_mul_ps(y, inv), keep);
    out[2] = _mm_and_ps(_mm_mul_ps(z, inv), keep);
}

// The last one to three words of `count` vertices, lane v of each row
// going to vertex v: exact stores, nothing past the vertex.
inline void StoreTailWords(uint8_t* out, size_t stride, const __m128* w, uint32_t words, uint32_t count)
{
    // Expects words to be 1, 2 or 3. Full 16-byte stores would run into the next vertex here, or
    // past the end of the buffer at the last one.
    float* o[4] = {nullptr, nullptr, nullptr, nullptr};
    for (uint32_t v = 0; v < count; ++v)
        o[v] = reinterpret_cast<float*>(out + v * stride);
    if (words == 1)
    {
        __m128 a = w[0];
        // The rotation moves the next vertex's lane to the front, where the single-float store
        // takes it from.
        for (uint32_t v = 0; v < count; ++v, a = _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 3, 2, 1)))
            _mm_store_ss(o[v], a);
        return;
    }
    // Pairs (a, b) of vertices 0 and 1, then 2 and 3.
    const __m128 ab01 = _mm_unpacklo_ps(w[0], w[1]), ab23 = _mm_unpackhi_ps(w[0], w[1]);
    // v >> 1 picks the vector and the low bit its half: vertex 2 is the low half of ab23, vertex 3
    // the high half.
    const __m128 ab[2] = {ab01, ab23};
    for (uint32_t v = 0; v < count; ++v)
    {
        const __m128 pair = ab[v >> 1];
        if ((v & 1u) == 0)
            _mm_storel_pi(reinterpret_cast<__m64*>(o[v]), pair);
        else
            _mm_storeh_pi(reinterpret_cast<__m64*>(o[v]), pair);
    }
    // The third word goes 8 bytes in, behind the pair just stored.
    if (words == 3)
    {
        __m128 c = w[2];
        for (uint32_t v = 0; v < count; ++v, c = _mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 3, 2, 1)))
            _mm_store_ss(o[v] + 2, c);
    }
}

// One particle's copy of the mesh without custom streams, four vertices a
// step: the words of four vertices computed as lanes, then turned into
// vertices four words at a time.  Same operations per value as the form
// above, so the same bits.
template<bool kNormal, bool kTangent, bool kColor, int kSets>
uint8_t* WriteMeshBlocksForm(const ParticleMeshParams& p, const ParticleMeshSource& mesh, const MeshLanes& lanes, const MeshParticleMatrix& pm,
                             ColorRGBA32 particleColor, const float* sheetFrame, uint8_t* out)
{
    // Matrix elements are spread out so that a vector holds one element for four vertices. pm
    // keeps columns first and m rows first, hence the swapped indices below.
    __m128 m[3][3], centre[3], n[3][3];
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            m[r][c] = _mm_set1_ps(pm.m[c][r]);
        centre[r] = _mm_set1_ps(pm.m[3][r]);
    }
    if (kNormal || kTangent)
    {
        float nm[3][3];
        MeshParticleNormalMatrix(pm, nm);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                n[r][c] = _mm_set1_ps(nm[c][r]);
    }
    const int sets = kSets;
    const float f = sheetFrame != nullptr ? float(p.sheetFrameCount) * *sheetFrame : 0.0f;
    SheetMap sheet[4];
    const uint32_t animatedSets = sheetFrame != nullptr ? p.sheetUVChannelMask : 0u;
    for (int k = 0; k < sets; ++k)
        if (((animatedSets >> k) & 1u) != 0)
            SetUpSheetMap(p, f, k, sheet[k]);
    const bool animated1 = sets >= 2 && sheet[1].animated;
    // The words after set 1 don't depend on the vertex, so they are worked out once per particle.
    const __m128 extra[2] = {_mm_set1_ps(animated1 ? f - std::trunc(f) : 0.0f), _mm_set1_ps(animated1 ? f : 0.0f)};
    // The particle's colour appears twice because one 16-bit vector covers two vertices.
    const __m128i pc = _mm_setr_epi16(particleColor.r, particleColor.g, particleColor.b, particleColor.a, particleColor.r, particleColor.g,
                                      particleColor.b, particleColor.a);
    const __m128i one16 = _mm_set1_epi16(1);
    // Must agree with ParticleMeshVertexStride. Position, normal, colour and two sets come to 3 +
    // 3 + 1 + 4 + 2 = 13 words, 52 bytes; the largest layout is 3 + 3 + 4 + 1 + 8 + 2 = 21, the
    // size of w.
    const uint32_t words = 3u + (kNormal ? 3u : 0u) + (kTangent ? 4u : 0u) + (kColor ? 1u : 0u) + 2u * uint32_t(sets) + (sets >= 2 ? 2u : 0u);
    const size_t stride = size_t(words) * 4u;
    const uint32_t vertexCount = mesh.vertexCount;
    // Up to 21 words.
    __m128 w[21];
    const __m128* in = reinterpret_cast<const __m128*>(lanes.lanes.data());
    for (uint32_t j = 0; j < vertexCount; j += 4, in += kLanesPerGroup)
    {
        uint32_t at = 0;
        for (int r = 0; r < 3; ++r)
            w[at++] = _mm_add_ps(Row(m[r], in[kLanePosition], in[kLanePosition + 1], in[kLanePosition + 2]), centre[r]);
        if (kNormal)
        {
            TurnAndNormaliseLanes(n, in + kLaneNormal, w + at);
            at += 3;
        }
        if (kTangent)
        {
            TurnAndNormaliseLanes(n, in + kLaneTangent, w + at);
            // Carried over from the mesh unturned, as the per-vertex writer copies it.
            w[at + 3] = in[kLaneTangent + 3];
            at += 4;
        }
        if (kColor)
        {
            // ((mesh + 1) * particle) >> 8 per byte, in 16-bit lanes.
            const __m128i mc = _mm_castps_si128(in[kLaneColor]);
            const __m128i zero = _mm_setzero_si128();
            // The largest product is 256 * 255 = 65280, which fits 16 unsigned bits, so the low
            // half of the multiply loses nothing. The shift has to be the logical one: products
            // above 32767 would look negative to an arithmetic shift.
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(mc, zero), one16), pc), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(mc, zero), one16), pc), 8);
            // The shifted values are 255 at most, so packing doesn't saturate.
            w[at++] = _mm_castsi128_ps(_mm_packus_epi16(lo, hi));
        }
        for (int k = 0; k < sets; ++k)
        {
            __m128 u = in[kLaneUV + 2 * k], v = in[kLaneUV + 2 * k + 1];
            if (sheet[k].animated)
                MapSheet(sheet[k], u, v);
            w[at++] = u;
            w[at++] = v;
            if (k == 1)
            {
                w[at++] = extra[0];
                w[at++] = extra[1];
            }
        }
        // In the last group the lanes from count on belong to no vertex and must not be stored.
        const uint32_t count = std::min(vertexCount - j, 4u);
        uint32_t q = 0;
        // Four words of four vertices become four vertices' 16 bytes by a transpose. With 13 words
        // this runs at q = 0, 4 and 8, and StoreTailWords writes the one left over. The bound q +
        // 4 <= words keeps each store inside its own vertex.
        for (; q + 4 <= words; q += 4)
        {
            __m128 r0 = w[q], r1 = w[q + 1], r2 = w[q + 2], r3 = w[q + 3];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            const __m128 rows[4] = {r0, r1, r2, r3};
            for (uint32_t v = 0; v < count; ++v)
                _mm_storeu_ps(reinterpret_cast<float*>(out + v * stride + q * 4u), rows[v]);
        }
        if (q < words)
            StoreTailWords(out + q * 4u, stride, w + q, words - q, count);
        out += count * stride;
    }
    return out;
}

typedef uint8_t* (*MeshBlockForm)(const ParticleMeshParams&, const ParticleMeshSource&, const MeshLanes&, const MeshParticleMatrix&, ColorRGBA32,
                                  const float*, uint8_t*);

typedef uint8_t* (*MeshVertexForm)(const ParticleMeshParams&, const ParticleMeshSource&, const MeshParticleMatrix&, ColorRGBA32, const float*,
                                   const MeshRecord&, uint8_t*);

// Both loops of one vertex layout; the block loop knows its texture sets.
struct MeshForms
{
    MeshVertexForm vertices;
    // Indexed by the number of texture sets, 0 to 4.
    MeshBlockForm blocks[5];
};

template<bool kNormal, bool kTangent, bool kColor>
constexpr MeshForms FormsOf()
{
    return {&WriteMeshVerticesForm<kNormal, kTangent, kColor>,
            {&WriteMeshBlocksForm<kNormal, kTangent, kColor, 0>, &WriteMeshBlocksForm<kNormal, kTangent, kColor, 1>,
             &WriteMeshBlocksForm<kNormal, kTangent, kColor, 2>, &WriteMeshBlocksForm<kNormal, kTangent, kColor, 3>,
             &WriteMeshBlocksForm<kNormal, kTangent, kColor, 4>}};
}

MeshForms PickForms(const ParticleMeshParams& p)
{
    // The order follows the index below: 4 for normals, 2 for tangents, 1 for colours. Normals
    // with colours give 5, the <true, false, true> entry. A reordered entry would write a layout
    // other than the one ParticleMeshVertexStride reports.
    static const MeshForms kForms[8] = {FormsOf<false, false, false>(), FormsOf<false, false, true>(), FormsOf<false, true, false>(),
                                        FormsOf<false, true, true>(),   FormsOf<true, false, false>(), FormsOf<true, false, true>(),
                                        FormsOf<true, true, false>(),   FormsOf<true, true, true>()};
    return kForms[(p.normals ? 4 : 0) | (p.tangents ? 2 : 0) | (p.colors ? 1 : 0)];
}

template<class Out, class In>
Out* CopyIndices(Out* out, const In* in, uint32_t count, int base)
{
    // Steps through whole triangles. The returned pointer moves on by count, in line with the
    // index total CountMeshParticles adds up.
    for (uint32_t i = 0; i + 2 < count; i += 3)
    {
        out[i] = Out(int64_t(in[i]) + base);
        out[i + 1] = Out(int64_t(in[i + 1]) + base);
        out[i + 2] = Out(int64_t(in[i + 2]) + base);
    }
    return out + count;
}

int MeshOf(const ParticleMeshParams& p, const ParticleSystemParticles& ps, size_t i)
{
    // Depends on nothing but the seed and the number of meshes, so counting and writing arrive at
    // the same mesh for a particle.
    return p.meshCount > 1 ? ChooseParticleMesh(p.meshCount, ps.randomSeed[i]) : 0;
}

void BuildMatrix(const ParticleMeshParams& p, const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, MeshParticleMatrix& out)
{
    // In the shadow pass facing particles take the last branch, for which SetUpMeshParticleFrame
    // has put the camera's axes into the frame.
    if (p.alignment == kAlignFacing && !p.shadowPass)
        BuildMeshMatrixFacing(frame, ps, i, p.particleToWorld, p.cameraToWorld, out);
    else if (p.alignment == kAlignVelocity)
        BuildMeshMatrixVelocity(frame, ps, i, p.particleToWorld, out);
    else
        BuildMeshMatrixFixedAxes(frame, ps, i, p.particleToWorld, out);
}
}

// Checks the mesh and gathers pointers to its data; no vertices are copied, so the mesh, and
// stripTriangles if used, must outlive out. On failure out is left untouched. A mesh passes with
// one submesh of triangles, or of a strip for which the caller supplies the same faces as a
// triangle list.
bool MakeParticleMeshSource(const SharedMeshData& mesh, ParticleMeshSource& out, const uint32_t* stripTriangles, uint32_t stripTriangleIndices)
{
    const VertexData& vd = mesh.vertexData;
    const uint8_t* bytes = vd.GetDataPtr();
    if (bytes == nullptr || vd.GetVertexCount() == 0 || mesh.subMeshes.size() != 1)
        return false;
    const SubMesh& sub = mesh.subMeshes[0];
    const uint32_t indexSize = mesh.GetIndexSize();
    const bool strip = sub.topology == kPrimitiveTriangleStrip && stripTriangles != nullptr;
    // The sum is made in 64 bits, so a large firstByte or index count can't wrap round and pass
    // the test.
    if ((sub.topology != kPrimitiveTriangles && !strip) || uint64_t(sub.firstByte) + uint64_t(sub.indexCount) * indexSize > mesh.indexBuffer.size())
        return false;
    auto channel = [&](int c, uint8_t format, uint8_t minDimension, const uint8_t*& data, uint32_t& stride) {
        data = nullptr;
        stride = 0;
        if (!vd.HasChannel(c))
            return;
        const ChannelInfo& info = vd.GetChannel(c);
        // A channel in another format or with too few components counts as absent, and the writers
        // then use its constant. Extra components are accepted and not read.
        if (info.format != format || info.dimension < minDimension)
            return;
        const VertexData::StrideIterator it = vd.MakeStrideIterator(bytes, c, 0);
        data = it.data;
        stride = it.stride;
    };
    ParticleMeshSource s;
    s.vertexCount = vd.GetVertexCount();
    channel(kVertexChannelPosition, kVertexFormatFloat, 3, s.position, s.positionStride);
    // The one channel without which the mesh is refused.
    if (s.position == nullptr)
        return false;
    channel(kVertexChannelNormal, kVertexFormatFloat, 3, s.normal, s.normalStride);
    channel(kVertexChannelTangent, kVertexFormatFloat, 4, s.tangent, s.tangentStride);
    channel(kVertexChannelColor, kVertexFormatUNorm8Color, 4, s.color, s.colorStride);
    // Byte colours are tried first. colorFloat tells the writers that a colour is 16 bytes and
    // needs converting.
    if (s.color == nullptr)
    {
        channel(kVertexChannelColor, kVertexFormatFloat, 4, s.color, s.colorStride);
        s.colorFloat = s.color != nullptr;
    }
    for (int k = 0; k < 4; ++k)
        channel(kVertexChannelTexCoord0 + k, kVertexFormatFloat, 2, s.uv[k], s.uvStride[k]);
    s.indices = strip ? static_cast<const void*>(stripTriangles) : mesh.indexBuffer.data() + sub.firstByte;
    s.indexCount = strip ? stripTriangleIndices : sub.indexCount;
    s.indexBase = sub.baseVertex;
    // The triangle list made from a strip is 32-bit whatever the mesh's own index size.
    s.indices32 = strip || indexSize == 4;
    // An index past the vertices would place a triangle on another
    // particle's copy or outside the buffer.
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        const uint64_t index = (s.indices32 ? uint64_t(static_cast<const uint32_t*>(s.indices)[i]) : uint64_t(static_cast<const uint16_t*>(s.indices)[i])) +
                               s.indexBase;
        // The base is already added: with 12 vertices and a base of 10, index 1 passes and index 2
        // is refused.
        if (index >= s.vertexCount)
            return false;
    }
    out = s;
    return true;
}

void SetUpMeshParticleFrame(const ParticleMeshParams& p, MeshParticleFrame& f)
{
    // The pivot is given in units of the mesh's bounds, with z counted the other way: pivot (0.5,
    // 0, 0.5) on a mesh of size 2 gives the offset (1, 0, -1).
    f.pivotOffset[0] = p.pivot.x * p.boundsSize.x;
    f.pivotOffset[1] = p.pivot.y * p.boundsSize.y;
    f.pivotOffset[2] = -p.pivot.z * p.boundsSize.z;
    f.flipChance[0] = p.flip.x;
    f.flipChance[1] = p.flip.y;
    f.flipChance[2] = p.flip.z;
    f.axisScale[0] = p.axisScale.x;
    f.axisScale[1] = p.axisScale.y;
    f.axisScale[2] = p.axisScale.z;
    f.negateAngles = p.negateAngles;
    f.roll = 0.0f;
    const int32_t alignment = p.alignment >= kAlignWorld && p.alignment <= kAlignVelocity ? p.alignment : kAlignView;
    Matrix4x4f identity;
    identity.SetIdentity();
    // For facing and velocity the identity is just a filler, since their builders make a frame per
    // particle.
    if (alignment == kAlignWorld || alignment == kAlignFacing || alignment == kAlignVelocity)
        Columns(identity, f.alignment);
    else if (alignment == kAlignLocal)
        Columns(p.localFrame, f.alignment);
    // Comes after the choice above because it overwrites the identity set there for facing
    // particles in the shadow pass.
    if (alignment == kAlignView || (alignment == kAlignFacing && p.shadowPass))
    {
        // The camera's right and up, and its forward turned to face it.
        Columns(p.cameraToWorld, f.alignment);
        for (int r = 0; r < 3; ++r)
            f.alignment[2][r] = -f.alignment[2][r];
    }
    // World, local and velocity alignment keep a roll of 0.
    if (alignment == kAlignView || alignment == kAlignFacing)
        f.roll = p.roll;
    // Needs the final f.roll, so it has to stay below the choice of roll. The angle is negated to
    // match the three-angle branch of ParticleBasics, which subtracts the roll.
    EulerQuaternion(0.0f, 0.0f, -f.roll, f.rollTurn);
    f.anyFlip = f.flipChance[0] > 0.0f || f.flipChance[1] > 0.0f || f.flipChance[2] > 0.0f;
}

void BuildMeshMatrixFixedAxes(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                              MeshParticleMatrix& out)
{
    float r[3][3], size[3], world[3];
    ParticleBasics(frame, ps, i, particleToWorld, r, size, world);
    Compose(frame, frame.alignment, r, size, world, out);
}

void BuildMeshMatrixFacing(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                           const Matrix4x4f& cameraToWorld, MeshParticleMatrix& out)
{
    float r[3][3], size[3], world[3];
    ParticleBasics(frame, ps, i, particleToWorld, r, size, world);
    // Points from the camera's position, its fourth column, to the particle. A particle right at
    // the camera has no direction and FrameAround uses z.
    float fwd[3] = {world[0] - cameraToWorld.Get(0, 3), world[1] - cameraToWorld.Get(1, 3), world[2] - cameraToWorld.Get(2, 3)};
    const float up[3] = {cameraToWorld.Get(0, 1), cameraToWorld.Get(1, 1), cameraToWorld.Get(2, 1)};
    float a[3][3];
    FrameAround(fwd, up, a);
    Compose(frame, a, r, size, world, out);
}

void BuildMeshMatrixVelocity(const MeshParticleFrame& frame, const ParticleSystemParticles& ps, size_t i, const Matrix4x4f& particleToWorld,
                             MeshParticleMatrix& out)
{
    float r[3][3], size[3], world[3];
    ParticleBasics(frame, ps, i, particleToWorld, r, size, world);
    // Only the direction matters here, as FrameAround normalises it; a particle at rest faces
    // along z.
    const Vector3f v = particleToWorld.MultiplyVector3(
        Vector3f(ps.velocity[0][i] + ps.animatedVelocity[0][i], ps.velocity[1][i] + ps.animatedVelocity[1][i], ps.velocity[2][i] + ps.animatedVelocity[2][i]));
    float fwd[3] = {v.x, v.y, v.z};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float a[3][3];
    FrameAround(fwd, up, a);
    Compose(frame, a, r, size, world, out);
}

int ChooseParticleMesh(int meshCount, uint32_t randomSeed)
{
    // Besides being the common case, this keeps a count of 0 away from the remainder below.
    if (meshCount <= 1)
        return 0;
    // A generator of its own, restarted from the seed, keeps a particle on one mesh for life.
    // CountParticleInstances calls this as well, so instanced drawing chooses alike.
    XorShiftRandom random(randomSeed - 1135456673u);
    return int(random.NextUInt() % uint32_t(meshCount));
}

uint16_t* CopyIndices16To16(uint16_t* out, const uint16_t* in, uint32_t count, int base)
{
    // 16-bit sums wrap as the kept low bits do: eight at a time, whole
    // triangles only.
    const uint32_t whole = count / 3u * 3u;
    // The low 16 bits of the base suffice: 65530 + 10 leaves 4 whether the sum is cut down before
    // or after adding.
    const __m128i b = _mm_set1_epi16(int16_t(uint16_t(base)));
    uint32_t k = 0;
    // For 20 indices whole is 18: two steps of eight, then two single ones. Bounding by whole
    // keeps the wide store from touching the slots of an incomplete triangle.
    for (; k + 8 <= whole; k += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k)), b));
    for (; k < whole; ++k)
        out[k] = uint16_t(int64_t(in[k]) + base);
    return out + count;
}
uint32_t* CopyIndices16To32(uint32_t* out, const uint16_t* in, uint32_t count, int base) { return CopyIndices(out, in, count, base); }
uint16_t* CopyIndices32To16(uint16_t* out, const uint32_t* in, uint32_t count, int base) { return CopyIndices(out, in, count, base); }
uint32_t* CopyIndices32To32(uint32_t* out, const uint32_t* in, uint32_t count, int base) { return CopyIndices(out, in, count, base); }

uint32_t ParticleMeshVertexStride(const ParticleMeshParams& p)
{
    // With custom streams the texture sets live inside the record, so its stride stands in their
    // place.
    if (p.customStreams != nullptr)
        return 12u + (p.normals ? 12u : 0u) + (p.tangents ? 16u : 0u) + (p.colors ? 4u : 0u) + p.customStreamStride;
    // Clamped as in the writers. Normals, colours and two sets give 12 + 12 + 4 + 16 + 8 = 52
    // bytes, the last 8 being the blend and frame.
    const uint32_t sets = uint32_t(std::min(std::max(p.texCoordCount, 0), 4));
    return 12u + (p.normals ? 12u : 0u) + (p.tangents ? 16u : 0u) + (p.colors ? 4u : 0u) + 8u * sets + (sets >= 2 ? 8u : 0u);
}

ParticleMeshTotals CountMeshParticles(const ParticleMeshParams& p, const ParticleSystemParticles& ps, const uint32_t* order, size_t count)
{
    ParticleMeshTotals t;
    if (p.meshes == nullptr || p.meshCount <= 0)
        return t;
    for (; t.particles < count; ++t.particles)
    {
        const size_t i = order != nullptr ? order[t.particles] : t.particles;
        const ParticleMeshSource& mesh = p.meshes[MeshOf(p, ps, i)];
        // Must stop at the same particle as WriteMeshParticles, or the totals wouldn't fit what is
        // written. Reaching the limit already stops: with a limit of 100 and meshes of 25
        // vertices, three particles are counted.
        if (t.vertices + mesh.vertexCount >= p.vertexLimit)
            break;
        t.vertices += mesh.vertexCount;
        t.indices += mesh.indexCount;
    }
    return t;
}

size_t WriteMeshParticles(const ParticleMeshParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors, const uint32_t* order, size_t count,
                          void* vertexOut, void* indexOut)
{
    if (p.meshes == nullptr || p.meshCount <= 0)
        return 0;
    MeshParticleFrame frame;
    SetUpMeshParticleFrame(p, frame);
    const MeshForms forms = PickForms(p);
    // Custom streams: one record a particle (by store index), filled once
    // for the job; the writer adds centre, velocity and speed per particle
    // and the texture sets and vertex index per vertex.
    dynamic_array<uint8_t, 16> block(kMemTempJobAlloc);
    ParticleStreamSlots slots;
    MeshRecord rec;
    if (p.customStreams != nullptr)
    {
        size_t records = 0;
        // Records are found by store index, so there must be enough for the highest one in order:
        // drawing particles 4 and 1 needs 5 records, which are rounded up to 8.
        for (size_t d = 0; d < count; ++d)
            records = std::max(records, size_t(order != nullptr ? order[d] : d) + 1);
        rec.size = p.customStreamStride;
        block.resize_initialized(std::max<size_t>(rec.size, 1) * ((records + 3) / 4 * 4), 0);
        FillCustomStreamBlock(p.customStreams, block.data(), rec.size, ps.uses3DRotation ? 1 : 0, float(p.sheetFrameCount), p.sheetFrames, ps, records,
                              slots, false);
    }
    // Without custom streams every vertex is the same words: they are
    // written four vertices at a time from the meshes regrouped once.
    const bool blocks = p.customStreams == nullptr && p.meshCount <= 4;
    // Regrouped when the first particle picks the mesh, so a mesh no particle picks costs nothing.
    // The four entries are why more than four meshes go through the per-vertex writer.
    MeshLanes lanes[4];
    uint8_t* vertices = static_cast<uint8_t*>(vertexOut);
    // Both cursors start at the same memory; p.outputIndices32 decides which one is used and
    // moves.
    uint16_t* indices16 = static_cast<uint16_t*>(indexOut);
    uint32_t* indices32 = static_cast<uint32_t*>(indexOut);
    // Vertices written so far, in 64 bits so the comparison with the limit can't wrap.
    uint64_t base = 0;
    size_t drawn = 0;
    for (; drawn < count; ++drawn)
    {
        const size_t i = order != nullptr ? order[drawn] : drawn;
        const int meshIndex = MeshOf(p, ps, i);
        const ParticleMeshSource& mesh = p.meshes[meshIndex];
        // The first particle that reaches the limit and all after it are
        // left out whole.
        if (base + mesh.vertexCount >= p.vertexLimit)
            break;
        MeshParticleMatrix pm;
        BuildMatrix(p, frame, ps, i, pm);
        if (p.customStreams != nullptr)
        {
            // Uses the store index i, not the draw position, to match how the block was filled.
            const size_t at = i * rec.size;
            auto slot = [&](int id) { return slots.slot[id] != nullptr ? slots.slot[id] + at : nullptr; };
            rec.record = block.data() + at;
            for (int k = 0; k < 4; ++k)
                rec.texCoord[k] = slot(kParticleStreamTexCoord0 + k);
            rec.vertexIndex = slot(kParticleStreamVertexIndex);
            // This is the centre after the pivot has moved it.
            if (uint8_t* centre = slot(kParticleStreamCenter))
                std::memcpy(centre, pm.m[3], 12);
            uint8_t* velocity = slot(kParticleStreamVelocity);
            uint8_t* speed = slot(kParticleStreamSpeed);
            if (velocity != nullptr || speed != nullptr)
            {
                const float modifier = ps.usesSpeedModifier ? ps.speedModifier[i] : 1.0f;
                float v[3];
                for (int a = 0; a < 3; ++a)
                    v[a] = (ps.velocity[a][i] + ps.animatedVelocity[a][i]) * modifier;
                float turned[3];
                // Turned by the frame without sizes, so the speed below doesn't depend on how
                // large the particle is.
                for (int r = 0; r < 3; ++r)
                    turned[r] = pm.n[0][r] * v[0] + pm.n[1][r] * v[1] + pm.n[2][r] * v[2];
                if (velocity != nullptr)
                    std::memcpy(velocity, turned, 12);
                if (speed != nullptr)
                {
                    const float length = std::sqrt(Dot(turned, turned));
                    std::memcpy(speed, &length, 4);
                }
            }
        }
        const float* sheetFrame = p.sheetFrames != nullptr ? p.sheetFrames + i : nullptr;
        if (blocks)
        {
            if (!lanes[meshIndex].built)
                BuildMeshLanes(mesh, lanes[meshIndex]);
            // Colours and sheet frames are read by store index too. The set count is clamped to
            // the five entries of the table.
            vertices = forms.blocks[std::max(std::min(p.texCoordCount, 4), 0)](p, mesh, lanes[meshIndex], pm, colors[i], sheetFrame, vertices);
        }
        else
            vertices = forms.vertices(p, mesh, pm, colors[i], sheetFrame, rec, vertices);
        // Moves the mesh's indices to this particle's copy: behind one copy of 24 vertices, with a
        // mesh base of 0, index 5 becomes 29.
        const int b = int(base) + int(mesh.indexBase);
        if (mesh.indices32)
        {
            const uint32_t* in = static_cast<const uint32_t*>(mesh.indices);
            if (p.outputIndices32)
                indices32 = CopyIndices32To32(indices32, in, mesh.indexCount, b);
            else
                indices16 = CopyIndices32To16(indices16, in, mesh.indexCount, b);
        }
        else
        {
            const uint16_t* in = static_cast<const uint16_t*>(mesh.indices);
            if (p.outputIndices32)
                indices32 = CopyIndices16To32(indices32, in, mesh.indexCount, b);
            else
                indices16 = CopyIndices16To16(indices16, in, mesh.indexCount, b);
        }
        // Advances after the indices are copied, since b needs the first vertex of this copy.
        base += mesh.vertexCount;
    }
    // May be less than count when the vertex limit was reached.
    return drawn;
}
