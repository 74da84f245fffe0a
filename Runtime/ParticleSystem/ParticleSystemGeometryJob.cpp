#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Simd4.h"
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

namespace
{
struct Vec4x3
{
    Float4 x, y, z;
};

Float4 F4(float f) { return Splat(static_cast<Float4*>(nullptr), f); }
Vec4x3 Splat3(const Vector3f& v) { return {F4(v.x), F4(v.y), F4(v.z)}; }
Vec4x3 operator+(const Vec4x3& a, const Vec4x3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec4x3 operator-(const Vec4x3& a, const Vec4x3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec4x3 operator*(const Vec4x3& a, Float4 s) { return {a.x * s, a.y * s, a.z * s}; }

// Unit vectors by the refined reciprocal square root; lanes whose squared
// length is at most 1e-30 take the fallback.
Vec4x3 Normalized4(const Vec4x3& v, const Vector3f& fallback)
{
    const Float4 sq = v.x * v.x + v.y * v.y + v.z * v.z;
    const Float4 valid = CmpGt(sq, F4(1e-30f));
    const Float4 inv = ReciprocalSqrt(Select(valid, sq, F4(1.0f)));
    return {Select(valid, v.x * inv, F4(fallback.x)), Select(valid, v.y * inv, F4(fallback.y)), Select(valid, v.z * inv, F4(fallback.z))};
}

Vec4x3 Cross4(const Vec4x3& a, const Vec4x3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Lanes3
{
    float x[4], y[4], z[4];
    void Put(const Vec4x3& v)
    {
        Store(x, v.x);
        Store(y, v.y);
        Store(z, v.z);
    }
};
}

void WriteBillboardQuads(ParticleBillboardVertex* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps,
                         const ColorRGBA32* colors, const uint32_t* order, size_t count)
{
    if (count == 0)
        return;
    const size_t padded = (count + 3) / 4 * 4;
    static const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Per job: the frame, the limits and the bend, broadcast once.
    const Matrix4x4f& m = p.particleToWorld;
    const Float4 m00 = F4(m.Get(0, 0)), m01 = F4(m.Get(0, 1)), m02 = F4(m.Get(0, 2)), m03 = F4(m.Get(0, 3));
    const Float4 m10 = F4(m.Get(1, 0)), m11 = F4(m.Get(1, 1)), m12 = F4(m.Get(1, 2)), m13 = F4(m.Get(1, 3));
    const Float4 m20 = F4(m.Get(2, 0)), m21 = F4(m.Get(2, 1)), m22 = F4(m.Get(2, 2)), m23 = F4(m.Get(2, 3));
    const Vec4x3 axisA = Splat3(p.axisRight), axisB = Splat3(p.axisUp), axisF = Splat3(p.axisForward), depthRow = Splat3(p.viewDepthRow);
    const Float4 depthOffset = F4(p.viewDepthOffset), loPer = F4(p.sizeLimitPerspective[0]), hiPer = F4(p.sizeLimitPerspective[1]);
    const Float4 loOrtho = F4(p.sizeLimitOrthographic[0]), hiOrtho = F4(p.sizeLimitOrthographic[1]);
    const Float4 pivotX = F4(p.pivot.x), pivotY = F4(p.pivot.y), pivotZ = F4(p.pivot.z), roll = F4(p.roll);
    const Float4 zero = F4(0.0f), half = F4(0.5f), bend = F4(p.normalBend), flatShare = F4(1.0f - p.normalBend);
    const bool hasRotation = ps.rotation[2].size() >= count;
    const ParticleFloatStream& sizeX = ps.usesSize ? ps.size[0] : ps.startSize[0];
    const ParticleFloatStream& sizeY = ps.uses3DSize ? (ps.usesSize ? ps.size[1] : ps.startSize[1]) : sizeX;

    for (size_t start = 0; start < padded; start += 4)
    {
        // Gather: entries past the count repeat the last particle; whole
        // groups in store order load straight from the streams.
        uint32_t index[4];
        Float4 px, py, pz, sx, sy, age, angle;
        if (order == nullptr && start + 4 <= count)
        {
            for (int k = 0; k < 4; ++k)
                index[k] = uint32_t(start + size_t(k));
            px = LoadFloat4(&ps.position[0][start]);
            py = LoadFloat4(&ps.position[1][start]);
            pz = LoadFloat4(&ps.position[2][start]);
            sx = LoadFloat4(&sizeX[start]);
            sy = LoadFloat4(&sizeY[start]);
            age = LoadFloat4(&ps.agePercent[start]);
            angle = hasRotation ? LoadFloat4(&ps.rotation[2][start]) : zero;
        }
        else
        {
            float gx[4], gy[4], gz[4], gsx[4], gsy[4], gage[4], gangle[4];
            for (int k = 0; k < 4; ++k)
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
            px = LoadFloat4(gx);
            py = LoadFloat4(gy);
            pz = LoadFloat4(gz);
            sx = LoadFloat4(gsx);
            sy = LoadFloat4(gsy);
            age = LoadFloat4(gage);
            angle = LoadFloat4(gangle);
        }
        const Vec4x3 c = {m00 * px + m01 * py + m02 * pz + m03, m10 * px + m11 * py + m12 * pz + m13, m20 * px + m21 * py + m22 * pz + m23};

        // Size limits by view depth: the full size is limited, so the bounds
        // are halved with it; a negative upper bound means none.
        const Float4 depth = depthRow.x * c.x + depthRow.y * c.y + depthRow.z * c.z + depthOffset;
        const Float4 lo = depth * loPer + loOrtho;
        const Float4 hi = depth * hiPer + hiOrtho;
        const Float4 ox = pivotX * sx, oy = pivotY * sy, oz = pivotZ * sx;
        const Float4 largest = Max(Max(sx, sy), F4(1e-6f));
        const Float4 k = Select(CmpGe(lo, zero), Max(largest, lo) * half, zero);
        const Float4 r = Select(CmpGe(hi, zero), Min(k, hi * half), k) / largest;
        const Float4 alive = CmpLt(age, F4(100.0f));
        const Float4 hx = Select(alive, sx * r, zero), hy = Select(alive, sy * r, zero);

        Float4 sine, cosine;
        FastVectorSinCos(angle + roll, sine, cosine);
        const Vec4x3 right = axisA * cosine - axisB * sine;
        const Vec4x3 up = axisA * sine + axisB * cosine;
        const Vec4x3 depthShift = axisF * oz;
        const Vec4x3 x = right * (ox - hx) + up * (oy + hy) + depthShift;
        const Vec4x3 y = right * (ox + hx) + up * (oy + hy) + depthShift;
        const Vec4x3 bottomRight = right * (ox + hx) + up * (oy - hy) + depthShift;
        const Vec4x3 bottomLeft = right * (ox - hx) + up * (oy - hy) + depthShift;

        // Normals bent from the quad's facing towards its corners.
        const Vec4x3 xn = Normalized4(x, Vector3f(1, 0, 0));
        const Vec4x3 yn = Normalized4(y, Vector3f(0, 1, 0));
        const Vec4x3 flat = Cross4(xn, yn) * flatShare;
        Lanes3 corner[4], normal[4];
        corner[0].Put(c + x);
        corner[1].Put(c + y);
        corner[2].Put(c + bottomRight);
        corner[3].Put(c + bottomLeft);
        normal[0].Put(xn * bend + flat);
        normal[1].Put(yn * bend + flat);
        normal[2].Put(flat - xn * bend);
        normal[3].Put(flat - yn * bend);

        for (int q = 0; q < 4; ++q)
        {
            const ColorRGBA32 color = colors[index[q]];
            for (int j = 0; j < 4; ++j)
            {
                ParticleBillboardVertex& v = *out++;
                v.position = Vector3f(corner[j].x[q], corner[j].y[q], corner[j].z[q]);
                v.normal = Vector3f(normal[j].x[q], normal[j].y[q], normal[j].z[q]);
                v.color = color;
                v.uv[0] = kCornerUV[j][0];
                v.uv[1] = kCornerUV[j][1];
            }
        }
    }
}
