#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

uint64_t ParticleQuadVertexBytes(uint64_t particles, uint32_t stride)
{
    return (particles + 3) / 4 * 4 * 4 * uint64_t(stride);
}

uint64_t ParticleQuadIndexBytes(uint64_t particles)
{
    return particles * 6 * sizeof(uint16_t);
}

void WriteQuadIndexPattern(uint16_t* out, uint32_t quadCount)
{
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        const uint16_t b = uint16_t(q * 4);
        out[0] = b;
        out[1] = uint16_t(b + 1);
        out[2] = uint16_t(b + 2);
        out[3] = b;
        out[4] = uint16_t(b + 2);
        out[5] = uint16_t(b + 3);
        out += 6;
    }
}

void QuadFlipCorners(uint32_t seed, float flipChanceX, float flipChanceY, uint8_t cornerOut[4])
{
    const uint32_t kFlipRandomOffsetX = 693089735u;
    const uint32_t kFlipRandomOffsetY = 13945730u;
    uint8_t corner[4] = {0, 1, 2, 3};
    if (flipChanceX > ParticleRandom01(seed, kFlipRandomOffsetX))
    {
        std::swap(corner[0], corner[1]);
        std::swap(corner[2], corner[3]);
    }
    if (flipChanceY > ParticleRandom01(seed, kFlipRandomOffsetY))
    {
        std::swap(corner[0], corner[3]);
        std::swap(corner[1], corner[2]);
    }
    for (int j = 0; j < 4; ++j)
        cornerOut[j] = corner[j];
}

void ComputeSheetUVs(const ParticleBillboardParams& p, float frame, float corners[4][2])
{
    const int32_t frames = std::max(p.sheetFrameCount, 1);
    // Compared as floats first: a huge or NaN frame must not overflow the
    // integer conversion.
    int32_t index = 0;
    if (frame >= float(frames - 1))
        index = frames - 1;
    else if (frame > 0.0f)
        index = int32_t(std::floor(frame));
    float uMin, vMin, uMax, vMax;
    if (p.sheetSprites != nullptr)
    {
        const UVModuleSpriteTile& tile = p.sheetSprites[index];
        uMin = tile.uvMin[0];
        vMin = tile.uvMin[1];
        uMax = tile.uvMax[0];
        vMax = tile.uvMax[1];
    }
    else
    {
        // Row 0 is the top row of the sheet.
        const int32_t tilesX = std::max(p.sheetTilesX, 1), tilesY = std::max(p.sheetTilesY, 1);
        const int32_t row = index / tilesX, column = index - tilesX * row;
        uMin = float(column) / float(tilesX);
        vMin = 1.0f - float(row + 1) / float(tilesY);
        uMax = uMin + 1.0f / float(tilesX);
        vMax = vMin + 1.0f / float(tilesY);
    }
    const float table[4][2] = {{uMin, vMax}, {uMax, vMax}, {uMax, vMin}, {uMin, vMin}};
    std::memcpy(corners, table, sizeof(table));
}

namespace
{
// One writer for any lane set: the four-lane form runs in the jobs, the
// one-lane form is its scalar twin and must give the same bits.
template<class F>
struct Vec3L
{
    F x, y, z;
};

template<class F>
F SplatL(float f)
{
    return Splat(static_cast<F*>(nullptr), f);
}
template<class F>
Vec3L<F> Splat3(const Vector3f& v)
{
    return {SplatL<F>(v.x), SplatL<F>(v.y), SplatL<F>(v.z)};
}
template<class F>
Vec3L<F> operator+(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template<class F>
Vec3L<F> operator-(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template<class F>
Vec3L<F> operator*(const Vec3L<F>& a, F s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Unit vectors by the refined reciprocal square root; lanes whose squared
// length is at most 1e-30 take the fallback.
template<class F>
Vec3L<F> NormalizedL(const Vec3L<F>& v, const Vector3f& fallback)
{
    const F sq = v.x * v.x + v.y * v.y + v.z * v.z;
    const F valid = CmpGt(sq, SplatL<F>(1e-30f));
    const F inv = ReciprocalSqrt(Select(valid, sq, SplatL<F>(1.0f)));
    return {Select(valid, v.x * inv, SplatL<F>(fallback.x)), Select(valid, v.y * inv, SplatL<F>(fallback.y)),
            Select(valid, v.z * inv, SplatL<F>(fallback.z))};
}

template<class F>
Vec3L<F> CrossL(const Vec3L<F>& a, const Vec3L<F>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The interleaved vertices of N quads from lane-wise corners and normals:
// quad q's vertex j at out[4q + j].  Only data moves here, so both forms
// give the same bytes.
void EmitQuadVertices(ParticleBillboardVertex* out, const Vec3L<Float1> (&corner)[4], const Vec3L<Float1> (&normal)[4], const uint32_t (&colorBits)[1],
                      const float (&u)[4][1], const float (&v)[4][1])
{
    for (int j = 0; j < 4; ++j)
    {
        float px, py, pz, nx, ny, nz;
        Store(&px, corner[j].x);
        Store(&py, corner[j].y);
        Store(&pz, corner[j].z);
        Store(&nx, normal[j].x);
        Store(&ny, normal[j].y);
        Store(&nz, normal[j].z);
        ParticleBillboardVertex& vertex = out[j];
        vertex.position = Vector3f(px, py, pz);
        vertex.normal = Vector3f(nx, ny, nz);
        std::memcpy(static_cast<void*>(&vertex.color), &colorBits[0], sizeof(uint32_t));
        vertex.uv[0] = u[j][0];
        vertex.uv[1] = v[j][0];
    }
}

// Four quads: two 4 x 4 transposes a corner give each vertex its first
// eight floats (position, normal x, then normal y and z, colour, u), the
// ninth (v) stored alone.
void EmitQuadVertices(ParticleBillboardVertex* out, const Vec3L<Float4> (&corner)[4], const Vec3L<Float4> (&normal)[4], const uint32_t (&colorBits)[4],
                      const float (&u)[4][4], const float (&v)[4][4])
{
    static_assert(offsetof(ParticleBillboardVertex, normal) == 12 && offsetof(ParticleBillboardVertex, color) == 24 &&
                      offsetof(ParticleBillboardVertex, uv) == 28,
                  "the transposes write position, normal, colour and uv in order");
    char* base = reinterpret_cast<char*>(out);
    const __m128 color = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colorBits)));
    for (int j = 0; j < 4; ++j)
    {
        __m128 a0 = corner[j].x.v, a1 = corner[j].y.v, a2 = corner[j].z.v, a3 = normal[j].x.v;
        __m128 b0 = normal[j].y.v, b1 = normal[j].z.v, b2 = color, b3 = _mm_loadu_ps(u[j]);
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        const __m128 first[4] = {a0, a1, a2, a3}, second[4] = {b0, b1, b2, b3};
        for (int q = 0; q < 4; ++q)
        {
            char* vertex = base + size_t(q * 4 + j) * sizeof(ParticleBillboardVertex);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex), first[q]);
            _mm_storeu_ps(reinterpret_cast<float*>(vertex + 16), second[q]);
            std::memcpy(vertex + 32, &v[j][q], sizeof(float));
        }
    }
}

template<class L>
void WriteBillboardQuadsLanes(ParticleBillboardVertex* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps,
                              const ColorRGBA32* colors, const uint32_t* order, size_t count)
{
    typedef typename L::F F;
    typedef Vec3L<F> V;
    constexpr int N = L::kCount;
    if (count == 0)
        return;
    const size_t padded = (count + 3) / 4 * 4;
    static const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Per job: the frame, the limits and the bend, broadcast once.
    const Matrix4x4f& m = p.particleToWorld;
    const F m00 = L::Set(m.Get(0, 0)), m01 = L::Set(m.Get(0, 1)), m02 = L::Set(m.Get(0, 2)), m03 = L::Set(m.Get(0, 3));
    const F m10 = L::Set(m.Get(1, 0)), m11 = L::Set(m.Get(1, 1)), m12 = L::Set(m.Get(1, 2)), m13 = L::Set(m.Get(1, 3));
    const F m20 = L::Set(m.Get(2, 0)), m21 = L::Set(m.Get(2, 1)), m22 = L::Set(m.Get(2, 2)), m23 = L::Set(m.Get(2, 3));
    const V axisA = Splat3<F>(p.axisRight), axisB = Splat3<F>(p.axisUp), axisF = Splat3<F>(p.axisForward), depthRow = Splat3<F>(p.viewDepthRow);
    const F depthOffset = L::Set(p.viewDepthOffset), loPer = L::Set(p.sizeLimitPerspective[0]), hiPer = L::Set(p.sizeLimitPerspective[1]);
    const F loOrtho = L::Set(p.sizeLimitOrthographic[0]), hiOrtho = L::Set(p.sizeLimitOrthographic[1]);
    const F pivotX = L::Set(p.pivot.x), pivotY = L::Set(p.pivot.y), pivotZ = L::Set(p.pivot.z), roll = L::Set(p.roll);
    const F zero = L::Set(0.0f), half = L::Set(0.5f), bend = L::Set(p.normalBend), flatShare = L::Set(1.0f - p.normalBend);
    const bool hasRotation = ps.rotation[2].size() >= count;
    const bool flips = p.flip[0] > 0.0f || p.flip[1] > 0.0f;
    const bool byVelocity = p.axesMode == kParticleQuadAxesVelocity;
    const bool hasVelocity = ps.velocity[0].size() >= count && ps.velocity[1].size() >= count && ps.velocity[2].size() >= count;
    const bool hasAnimated = ps.animatedVelocity[0].size() >= count && ps.animatedVelocity[1].size() >= count && ps.animatedVelocity[2].size() >= count;
    const bool hasSpeedModifier = ps.usesSpeedModifier && ps.speedModifier.size() >= count;
    const bool rotate3D = ps.uses3DRotation && hasRotation && ps.rotation[0].size() >= count && ps.rotation[1].size() >= count;
    const V camPos = Splat3<F>(p.cameraPosition), camUp = Splat3<F>(p.cameraUp);
    const F scaleX = L::Set(p.axisScale.x), scaleY = L::Set(p.axisScale.y), scaleZ = L::Set(p.axisScale.z);
    const V mc0 = {m00, m10, m20}, mc1 = {m01, m11, m21}, mc2 = {m02, m12, m22};
    const ParticleFloatStream& sizeX = ps.usesSize ? ps.size[0] : ps.startSize[0];
    const ParticleFloatStream& sizeY = ps.uses3DSize ? (ps.usesSize ? ps.size[1] : ps.startSize[1]) : sizeX;

    for (size_t start = 0; start < padded; start += N)
    {
        // Gather: entries past the count repeat the last particle; whole
        // groups in store order load straight from the streams.
        uint32_t index[N];
        F px, py, pz, sx, sy, age, angle;
        if (order == nullptr && start + N <= count)
        {
            for (int k = 0; k < N; ++k)
                index[k] = uint32_t(start + size_t(k));
            px = L::Load(&ps.position[0][start]);
            py = L::Load(&ps.position[1][start]);
            pz = L::Load(&ps.position[2][start]);
            sx = L::Load(&sizeX[start]);
            sy = L::Load(&sizeY[start]);
            age = L::Load(&ps.agePercent[start]);
            angle = hasRotation ? L::Load(&ps.rotation[2][start]) : zero;
        }
        else
        {
            float gx[N], gy[N], gz[N], gsx[N], gsy[N], gage[N], gangle[N];
            for (int k = 0; k < N; ++k)
            {
                const size_t slot = std::min(start + size_t(k), count - 1);
                const uint32_t i = order != nullptr ? order[slot] : uint32_t(slot);
                index[k] = i;
                gx[k] = ps.position[0][i];
                gy[k] = ps.position[1][i];
                gz[k] = ps.position[2][i];
                gsx[k] = sizeX[i];
                gsy[k] = sizeY[i];
                gage[k] = ps.agePercent[i];
                gangle[k] = hasRotation ? ps.rotation[2][i] : 0.0f;
            }
            px = L::Load(gx);
            py = L::Load(gy);
            pz = L::Load(gz);
            sx = L::Load(gsx);
            sy = L::Load(gsy);
            age = L::Load(gage);
            angle = L::Load(gangle);
        }
        // The rest only their writers read, gathered lane by lane.
        F vx = zero, vy = zero, vz = zero, rx = zero, ry = zero;
        if (byVelocity || rotate3D)
        {
            float gvx[N], gvy[N], gvz[N], grx[N], gry[N];
            for (int k = 0; k < N; ++k)
            {
                const uint32_t i = index[k];
                if (byVelocity)
                {
                    const float modifier = hasSpeedModifier ? ps.speedModifier[i] : 1.0f;
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        const float v = (hasVelocity ? ps.velocity[axis][i] : 0.0f) + (hasAnimated ? ps.animatedVelocity[axis][i] : 0.0f);
                        (axis == 0 ? gvx : axis == 1 ? gvy : gvz)[k] = v * modifier;
                    }
                }
                if (rotate3D)
                {
                    grx[k] = ps.rotation[0][i];
                    gry[k] = ps.rotation[1][i];
                }
            }
            if (byVelocity)
            {
                vx = L::Load(gvx);
                vy = L::Load(gvy);
                vz = L::Load(gvz);
            }
            if (rotate3D)
            {
                rx = L::Load(grx);
                ry = L::Load(gry);
            }
        }
        const V c = {m00 * px + m01 * py + m02 * pz + m03, m10 * px + m11 * py + m12 * pz + m13, m20 * px + m21 * py + m22 * pz + m23};

        // Size limits by view depth: the full size is limited, so the bounds
        // are halved with it; a negative upper bound means none.
        const F depth = depthRow.x * c.x + depthRow.y * c.y + depthRow.z * c.z + depthOffset;
        const F lo = depth * loPer + loOrtho;
        const F hi = depth * hiPer + hiOrtho;
        const F ox = pivotX * sx, oy = pivotY * sy, oz = pivotZ * sx;
        const F largest = Max(Max(sx, sy), L::Set(1e-6f));
        const F k = Select(CmpGe(lo, zero), Max(largest, lo) * half, zero);
        const F r = Select(CmpGe(hi, zero), Min(k, hi * half), k) / largest;
        const F alive = CmpLt(age, L::Set(100.0f));
        const F hx = Select(alive, sx * r, zero), hy = Select(alive, sy * r, zero);

        // Per-particle axes of the Facing and Velocity writers.
        V a = axisA, b = axisB, f = axisF;
        if (p.axesMode != kParticleQuadAxesFixed)
        {
            V forward, across;
            if (byVelocity)
            {
                const V dir = NormalizedL(V{vx, vy, vz}, Vector3f(0, 0, 1));
                across = NormalizedL(mc1 * dir.x - mc0 * dir.y, Vector3f(1, 0, 0));
                forward = NormalizedL(mc0 * dir.x + mc1 * dir.y + mc2 * dir.z, Vector3f(0, 0, 1));
            }
            else
            {
                forward = NormalizedL(c - camPos, Vector3f(0, 0, 1));
                across = NormalizedL(CrossL(camUp, forward), Vector3f(1, 0, 0));
            }
            a = across * scaleX;
            b = CrossL(forward, across) * scaleY;
            f = forward * scaleZ;
        }

        V right, up, depth3;
        if (rotate3D)
        {
            // Ry(-ry) Rx(-rx) Rz(-(rz + roll)) applied to the axes.
            F sa, ca, sb, cb, sc, cc;
            FastVectorSinCos(zero - rx, sa, ca);
            FastVectorSinCos(zero - ry, sb, cb);
            FastVectorSinCos(zero - (angle + roll), sc, cc);
            const F r00 = cb * cc + sa * sb * sc, r10 = ca * sc, r20 = cb * sa * sc - sb * cc;
            const F r01 = sa * sb * cc - cb * sc, r11 = ca * cc, r21 = cb * sa * cc + sb * sc;
            const F r02 = ca * sb, r12 = zero - sa, r22 = ca * cb;
            right = a * r00 + b * r10 + f * r20;
            up = a * r01 + b * r11 + f * r21;
            depth3 = a * r02 + b * r12 + f * r22;
        }
        else
        {
            F sine, cosine;
            FastVectorSinCos(angle + roll, sine, cosine);
            right = a * cosine - b * sine;
            up = a * sine + b * cosine;
            depth3 = f;
        }
        const V depthShift = depth3 * oz;
        const V x = right * (ox - hx) + up * (oy + hy) + depthShift;
        const V y = right * (ox + hx) + up * (oy + hy) + depthShift;
        const V bottomRight = right * (ox + hx) + up * (oy - hy) + depthShift;
        const V bottomLeft = right * (ox - hx) + up * (oy - hy) + depthShift;

        // Normals bent from the quad's facing towards its corners.
        const V xn = NormalizedL(x, Vector3f(1, 0, 0));
        const V yn = NormalizedL(y, Vector3f(0, 1, 0));
        const V flat = CrossL(xn, yn) * flatShare;
        const V cornerV[4] = {c + x, c + y, c + bottomRight, c + bottomLeft};
        const V normalV[4] = {xn * bend + flat, yn * bend + flat, flat - xn * bend, flat - yn * bend};

        // Texture coordinates and colours per quad: [corner][lane].
        float uvU[4][N], uvV[4][N];
        uint32_t colorBits[N];
        const bool plainUV = !flips && p.sheetPositions == nullptr;
        for (int q = 0; q < N; ++q)
        {
            std::memcpy(&colorBits[q], static_cast<const void*>(&colors[index[q]]), sizeof(uint32_t));
            if (plainUV)
            {
                for (int j = 0; j < 4; ++j)
                {
                    uvU[j][q] = kCornerUV[j][0];
                    uvV[j][q] = kCornerUV[j][1];
                }
                continue;
            }
            uint8_t uvCorner[4] = {0, 1, 2, 3};
            if (flips)
                QuadFlipCorners(ps.randomSeed[index[q]], p.flip[0], p.flip[1], uvCorner);
            float sheetUV[4][2];
            const float(*uvTable)[2] = kCornerUV;
            if (p.sheetPositions != nullptr)
            {
                ComputeSheetUVs(p, p.sheetPositions[index[q]] * float(p.sheetFrameCount), sheetUV);
                uvTable = sheetUV;
            }
            for (int j = 0; j < 4; ++j)
            {
                uvU[j][q] = uvTable[uvCorner[j]][0];
                uvV[j][q] = uvTable[uvCorner[j]][1];
            }
        }
        EmitQuadVertices(out, cornerV, normalV, colorBits, uvU, uvV);
        out += 4 * N;
    }
}
}  // namespace

void WriteBillboardQuads(ParticleBillboardVertex* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps,
                         const ColorRGBA32* colors, const uint32_t* order, size_t count)
{
    WriteBillboardQuadsLanes<Lanes4>(out, p, ps, colors, order, count);
}

void WriteBillboardQuadsScalar(ParticleBillboardVertex* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps,
                               const ColorRGBA32* colors, const uint32_t* order, size_t count)
{
    WriteBillboardQuadsLanes<Lanes1>(out, p, ps, colors, order, count);
}
