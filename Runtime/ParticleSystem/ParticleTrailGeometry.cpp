#include "Runtime/ParticleSystem/ParticleTrailGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleModuleHelpers.h"
#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleGradientKernels.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
constexpr uint32_t kWidthStream = uint32_t(-19123109);
constexpr uint32_t kTrailColorStream = 1827843104u;
constexpr uint32_t kLifetimeColorStream = 1494990940u;

// What a trail takes from its particle: the width factor, the random
// values of the width and colour curves, and the colour.
struct TrailParticle
{
    float width;
    float widthRandom;
    float colorRandom;
    ColorRGBA32 color;
};

ColorRGBA32 Multiply(ColorRGBA32 a, ColorRGBA32 b)
{
    // (a x (b + 1)) >> 8 per channel: a white b leaves a unchanged.
    return ColorRGBA32(uint8_t((uint32_t(a.r) * (uint32_t(b.r) + 1u)) >> 8), uint8_t((uint32_t(a.g) * (uint32_t(b.g) + 1u)) >> 8),
                       uint8_t((uint32_t(a.b) * (uint32_t(b.b) + 1u)) >> 8), uint8_t((uint32_t(a.a) * (uint32_t(b.a) + 1u)) >> 8));
}

float ScaleFactor(const Vector3f& s) { return std::cbrt(std::fabs(s.x * s.y * s.z)); }

TrailParticle EvaluateTrailParticle(const TrailModule& m, const ParticleTrailParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors,
                                    size_t i)
{
    TrailParticle t;
    const uint32_t seed = ps.randomSeed[i];
    float width = 1.0f;
    if (m.sizeAffectsWidth)
    {
        const ParticleFloatStream* s = ps.usesSize ? ps.size : ps.startSize;
        if (!ps.uses3DSize)
            width = s[0][i];
        else if (p.meshMode)
            width = std::cbrt(s[0][i] * s[1][i] * s[2][i]);
        else
            width = std::sqrt(s[0][i] * s[1][i]);
    }
    t.width = width * ScaleFactor(p.scale);
    t.widthRandom = ParticleRandom01(seed, kWidthStream);
    t.colorRandom = ParticleRandom01(seed, kTrailColorStream);
    const ColorRGBA32 base = m.inheritParticleColor ? colors[i] : ColorRGBA32(255, 255, 255, 255);
    const float age = ps.agePercent[i] * 0.01f;
    t.color = Multiply(base, EvaluateMinMaxGradientAt(m.colorOverLifetime, std::min(std::max(age, 0.0f), 1.0f), ParticleRandom01(seed, kLifetimeColorStream)));
    return t;
}

void Normalise2(float v[2])
{
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (len > 1e-6f)
    {
        v[0] /= len;
        v[1] /= len;
    }
    else
    {
        // A segment too short to point anywhere turns up.
        v[0] = 0.0f;
        v[1] = 1.0f;
    }
}

void SetTrailVertex(ParticleTrailVertex& v, const Vector3f& position, ColorRGBA32 color, float u, float vCoord, const Vector3f&, const Vector3f&)
{
    v = ParticleTrailVertex{position, color, {u, vCoord}};
}

void SetTrailVertex(ParticleTrailLitVertex& v, const Vector3f& position, ColorRGBA32 color, float u, float vCoord, const Vector3f& normal,
                    const Vector3f& tangent)
{
    v = ParticleTrailLitVertex{position, normal, {tangent.x, tangent.y, tangent.z, 1.0f}, color, {u, vCoord}};
}

// Writes one trail of the points (each with its own particle attributes)
// and answers the cursor after its 2m + 2 vertices.  Lit vertices face the
// viewer (the line space's third axis) with the tangent along the width:
// the point's two-dimensional normal turned a quarter, through the line
// space's first two axes.
template<class Vtx>
Vtx* WriteTrail(const TrailModule& m, const ParticleTrailParams& p, std::vector<TrailLinePoint>& line, const Vector3f* points,
                const TrailParticle* attributes, size_t stride, size_t count, float widthScale, Vtx* out)
{
    const Matrix4x4f& back = p.lineMatrixInverse;
    const Vector3f axisX(back.Get(0, 0), back.Get(1, 0), back.Get(2, 0)), axisY(back.Get(0, 1), back.Get(1, 1), back.Get(2, 1));
    const Vector3f normal(back.Get(0, 2), back.Get(1, 2), back.Get(2, 2));
    line.resize(count);
    for (size_t k = 0; k < count; ++k)
        line[k].position = points[k];
    const float total = BuildLineGeometry(line.data(), count, p.lineMatrix);
    for (size_t k = 0; k < count; ++k)
    {
        const TrailParticle& a = attributes[stride * k];
        float t = m.textureMode <= 1 ? (total > 0.0f ? line[k].distance / total : 0.0f) : (count > 1 ? float(k) / float(count - 1) : 0.0f);
        float u = t;
        if (m.textureMode == 1)
            u = t * total;
        else if (m.textureMode == 3)
            u = t * float(count - 1);
        t = std::min(std::max(t, 0.0f), 1.0f);
        const ColorRGBA32 color = Multiply(EvaluateMinMaxGradientAt(m.colorOverTrail, t, a.colorRandom), a.color);
        const float width = a.width * widthScale * ParticleCurveValue(m.widthOverTrail, t, a.widthRandom);
        Vector3f c = line[k].position;
        c.z += p.shadowBias * width;
        const float hx = line[k].offset[0] * width * 0.5f, hy = line[k].offset[1] * width * 0.5f;
        const Vector3f pair[2] = {p.lineMatrixInverse.MultiplyPoint3(Vector3f(c.x + hx, c.y + hy, c.z)),
                                  p.lineMatrixInverse.MultiplyPoint3(Vector3f(c.x - hx, c.y - hy, c.z))};
        const Vector3f tangent = axisX * -line[k].offset[1] + axisY * line[k].offset[0];
        Vtx first, second;
        SetTrailVertex(first, pair[0], color, u, 1.0f, normal, tangent);
        SetTrailVertex(second, pair[1], color, u, 0.0f, normal, tangent);
        if (k == 0)
            *out++ = first;
        *out++ = first;
        *out++ = second;
        if (k + 1 == count)
            *out++ = second;
    }
    return out;
}
}

float BuildLineGeometry(TrailLinePoint* points, size_t count, const Matrix4x4f& toLine)
{
    for (size_t k = 0; k < count; ++k)
        points[k].position = toLine.MultiplyPoint3(points[k].position);
    float total = 0.0f;
    float previous[2] = {0.0f, 1.0f};
    for (size_t k = 0; k < count; ++k)
    {
        points[k].distance = total;
        float normal[2] = {previous[0], previous[1]};
        if (k + 1 < count)
        {
            const Vector3f d = points[k + 1].position - points[k].position;
            total += std::max(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1e-6f);
            float n[2] = {-d.y, d.x};
            Normalise2(n);
            if (k == 0)
                normal[0] = n[0], normal[1] = n[1];
            else
            {
                // The joint's miter: the mean normal, lengthened so both
                // edges keep the width, at most twice.
                float miter[2] = {previous[0] + n[0], previous[1] + n[1]};
                Normalise2(miter);
                const float along = miter[0] * n[0] + miter[1] * n[1];
                const float scale = along > 0.5f ? 1.0f / along : 2.0f;
                normal[0] = miter[0] * scale;
                normal[1] = miter[1] * scale;
            }
            previous[0] = n[0];
            previous[1] = n[1];
        }
        points[k].offset[0] = normal[0];
        points[k].offset[1] = normal[1];
    }
    return total;
}

uint64_t CountTrailVertices(const TrailModule& m, const ParticleSystemParticles& ps, size_t count)
{
    if (m.mode != 0)
    {
        const uint64_t ribbons = std::min<uint64_t>(count, uint64_t(std::max(m.ribbonCount, 1)));
        // Ribbons attached to the transform take one more point each; split
        // ribbons reserve twice as much, as a parent change starts a ribbon.
        const uint64_t n = count == 0 ? 0 : 2 * uint64_t(count) + (m.attachRibbonsToTransform ? 4 : 2) * ribbons;
        return m.splitSubEmitterRibbons ? 2 * n : n;
    }
    if (!ps.usesTrailHistory)
        return 0;
    uint64_t n = 0;
    for (size_t i = 0; i < count && i < ps.trailHistory.count.size(); ++i)
        if (ps.trailHistory.count[i] > 0)
            n += 2 * ps.trailHistory.count[i] + 4;
    return n;
}

namespace
{
// Store indices in ribbon order: 64-bit keys, the ribbon group (the parent
// particle's seed) above the age's bit pattern, descending, so each parent's
// particles come together, oldest first.  Integer keys keep the order
// strict whatever the ages hold; the sort is the particle sort's.
std::vector<uint32_t> RibbonOrder(const ParticleSystemParticles& ps, size_t count, bool split)
{
    std::vector<ParticleRibbonSortEntry> keys(count);
    for (size_t i = 0; i < count; ++i)
    {
        const float age = ps.invStartLifetime[i] > 0.0f ? ps.agePercent[i] / ps.invStartLifetime[i] : 0.0f;
        uint32_t bits;
        std::memcpy(&bits, &age, sizeof(bits));
        keys[i] = {uint32_t(i), (uint64_t(split ? ps.ribbonGroup[i] : 0u) << 32) | bits};
    }
    SortRibbonEntriesDescending(keys.data(), count);
    std::vector<uint32_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = keys[i].index;
    return order;
}

template<class Vtx>
void WriteTrailGeometryOf(const TrailModule& m, const ParticleTrailParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors, size_t count,
                          Vtx* out, uint64_t vertexCount)
{
    Vtx* const end = out + vertexCount;
    std::vector<TrailLinePoint> line;
    std::vector<Vector3f> points;
    std::vector<TrailParticle> attributes;
    const float z = ScaleFactor(p.scale);
    if (m.mode != 0)
    {
        // Ribbons through the particles, oldest first (within each parent
        // when split); ribbon k takes every ribbonCount-th of them from k.
        const bool split = m.splitSubEmitterRibbons && ps.usesRibbonGroup;
        const std::vector<uint32_t> order = RibbonOrder(ps, count, split);
        const size_t stride = size_t(std::max(m.ribbonCount, 1));
        const size_t ribbons = std::min<size_t>(count, stride);
        // Writes the gathered points as one ribbon; false when the reserved
        // range has no room left for it.
        auto flush = [&]() {
            if (points.empty())
                return true;
            // The newest end reaches the emitter, drawn as its newest member.
            if (m.attachRibbonsToTransform)
            {
                points.push_back(p.attachPoint);
                attributes.push_back(attributes.back());
            }
            if (size_t(end - out) < 2 * points.size() + 2)
                return false;
            if (points.size() < 2)
            {
                const size_t zeros = 2 * points.size() + 2;
                std::memset(static_cast<void*>(out), 0, zeros * sizeof(Vtx));
                out += zeros;
            }
            else
                out = WriteTrail(m, p, line, points.data(), attributes.data(), 1, points.size(), p.startSizeWidthScale, out);
            points.clear();
            attributes.clear();
            return true;
        };
        bool room = true;
        for (size_t k = 0; k < ribbons && room; ++k)
        {
            points.clear();
            attributes.clear();
            for (size_t e = k; e < count && room; e += stride)
            {
                const uint32_t i = order[e];
                // A parent change ends the ribbon; the rest form another.
                if (split && !points.empty() && ps.ribbonGroup[i] != ps.ribbonGroup[order[e - stride]])
                    room = flush();
                points.push_back(Vector3f(ps.position[0][i], ps.position[1][i], ps.position[2][i]));
                TrailParticle a = EvaluateTrailParticle(m, p, ps, colors, i);
                a.width = z;
                attributes.push_back(a);
            }
            room = room && flush();
        }
    }
    else if (ps.usesTrailHistory)
    {
        const ParticleTrailHistory& h = ps.trailHistory;
        for (size_t i = 0; i < count && i < h.count.size(); ++i)
        {
            const size_t n = size_t(h.count[i]);
            if (n == 0)
                continue;
            if (size_t(end - out) < 2 * n + 4)
                break;
            const ParticleTrailEntry* ring = h.entries.data() + i * h.entriesPerParticle;
            auto entry = [&](size_t back) -> const ParticleTrailEntry& { return ring[(h.head[i] + h.entriesPerParticle - back) % h.entriesPerParticle]; };
            points.clear();
            // The particle first, then its points newest to oldest.
            Vector3f current(ps.position[0][i], ps.position[1][i], ps.position[2][i]);
            if (p.historyInWorld)
                current = ps.agePercent[i] > 100.0f ? Vector3f(entry(0).x, entry(0).y, entry(0).z) : p.localToWorld.MultiplyPoint3(current);
            points.push_back(current);
            for (size_t b = 0; b < n; ++b)
                points.push_back(Vector3f(entry(b).x, entry(b).y, entry(b).z));
            if (n >= 2)
            {
                // The oldest point slides towards the next as it expires.
                const ParticleTrailEntry& oldest = entry(n - 1);
                const ParticleTrailEntry& next = entry(n - 2);
                const float span = next.time - oldest.time;
                float f = span > 0.0f ? (m.trailClock - m.GetTrailLifetime(ps, i) - oldest.time) / span : 0.0f;
                f = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
                Vector3f& o = points.back();
                o = Vector3f(oldest.x + (next.x - oldest.x) * f, oldest.y + (next.y - oldest.y) * f, oldest.z + (next.z - oldest.z) * f);
            }
            const TrailParticle a = EvaluateTrailParticle(m, p, ps, colors, i);
            out = WriteTrail(m, p, line, points.data(), &a, 0, points.size(), 1.0f, out);
        }
    }
    // Whatever the count promised and no trail took stays degenerate.
    if (out < end)
        std::memset(static_cast<void*>(out), 0, size_t(end - out) * sizeof(Vtx));
}
} // namespace

void WriteTrailGeometry(const TrailModule& m, const ParticleTrailParams& p, const ParticleSystemParticles& ps, const ColorRGBA32* colors, size_t count,
                        void* out, uint64_t vertexCount)
{
    if (m.generateLightingData)
        WriteTrailGeometryOf(m, p, ps, colors, count, static_cast<ParticleTrailLitVertex*>(out), vertexCount);
    else
        WriteTrailGeometryOf(m, p, ps, colors, count, static_cast<ParticleTrailVertex*>(out), vertexCount);
}
