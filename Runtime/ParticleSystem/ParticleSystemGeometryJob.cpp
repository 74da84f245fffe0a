#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Simd4.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
Vector3f Add(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
Vector3f Sub(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
Vector3f Scale(const Vector3f& a, float s) { return Vector3f(a.x * s, a.y * s, a.z * s); }

// Unit vector, or the fallback for a degenerate one.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float sq = Dot(v, v);
    if (!(sq > 1e-30f))
        return fallback;
    return Scale(v, 1.0f / std::sqrt(sq));
}

float Value(const ParticleFloatStream& s, size_t i, float fallback)
{
    return i < s.size() ? s[i] : fallback;
}
}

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

void WriteBillboardQuads(ParticleBillboardVertex* out, const ParticleBillboardParams& p, const ParticleSystemParticles& ps,
                         const ColorRGBA32* colors, const uint32_t* order, size_t count)
{
    if (count == 0)
        return;
    const size_t padded = (count + 3) / 4 * 4;
    static const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    const float t = p.normalBend;
    for (size_t start = 0; start < padded; start += 4)
    {
        uint32_t index[4];
        float angle[4];
        for (int k = 0; k < 4; ++k)
        {
            const size_t slot = std::min(start + size_t(k), count - 1);
            index[k] = order != nullptr ? order[slot] : uint32_t(slot);
            angle[k] = Value(ps.rotation[2], index[k], 0.0f) + p.roll;
        }
        // The four angles at once.
        Float4 s4, c4;
        FastVectorSinCos(LoadFloat4(angle), s4, c4);
        float sines[4], cosines[4];
        Store(sines, s4);
        Store(cosines, c4);

        for (int k = 0; k < 4; ++k)
        {
            const uint32_t i = index[k];
            const Vector3f position(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
            const Vector3f c = p.particleToWorld.MultiplyPoint3(position);
            float sx = ps.usesSize ? ps.size[0][i] : ps.startSize[0][i];
            float sy = ps.uses3DSize ? (ps.usesSize ? ps.size[1][i] : ps.startSize[1][i]) : sx;

            // Size limits by view depth: the full size is limited, so the
            // bounds are halved with it.
            const float depth = Dot(p.viewDepthRow, c) + p.viewDepthOffset;
            const float lo = depth * p.sizeLimitPerspective[0] + p.sizeLimitOrthographic[0];
            const float hi = depth * p.sizeLimitPerspective[1] + p.sizeLimitOrthographic[1];
            const float ox = p.pivot.x * sx, oy = p.pivot.y * sy, oz = p.pivot.z * sx;
            const float m = std::max(std::max(sx, sy), 1e-6f);
            const float kHalf = lo >= 0.0f ? std::max(m, lo) * 0.5f : 0.0f;
            const float r = hi >= 0.0f ? std::min(kHalf, hi * 0.5f) / m : kHalf / m;
            const bool alive = ps.agePercent[i] < 100.0f;
            const float hx = alive ? sx * r : 0.0f;
            const float hy = alive ? sy * r : 0.0f;

            const Vector3f right = Sub(Scale(p.axisRight, cosines[k]), Scale(p.axisUp, sines[k]));
            const Vector3f up = Add(Scale(p.axisRight, sines[k]), Scale(p.axisUp, cosines[k]));
            const Vector3f depthOffset = Scale(p.axisForward, oz);
            const Vector3f x = Add(Add(Scale(right, ox - hx), Scale(up, oy + hy)), depthOffset);
            const Vector3f y = Add(Add(Scale(right, ox + hx), Scale(up, oy + hy)), depthOffset);
            const Vector3f corners[4] = {Add(c, x), Add(c, y), Add(c, Add(Add(Scale(right, ox + hx), Scale(up, oy - hy)), depthOffset)),
                                         Add(c, Add(Add(Scale(right, ox - hx), Scale(up, oy - hy)), depthOffset))};

            // Normals bent from the quad's facing towards its corners.
            const Vector3f xn = NormalizedOr(x, Vector3f(1, 0, 0));
            const Vector3f yn = NormalizedOr(y, Vector3f(0, 1, 0));
            const Vector3f n = Cross(xn, yn);
            const Vector3f flat = Scale(n, 1.0f - t);
            const Vector3f normals[4] = {Add(Scale(xn, t), flat), Add(Scale(yn, t), flat), Sub(flat, Scale(xn, t)), Sub(flat, Scale(yn, t))};

            for (int j = 0; j < 4; ++j)
            {
                ParticleBillboardVertex& v = *out++;
                v.position = corners[j];
                v.normal = normals[j];
                v.color = colors[i];
                v.uv[0] = kCornerUV[j][0];
                v.uv[1] = kCornerUV[j][1];
            }
        }
    }
}
