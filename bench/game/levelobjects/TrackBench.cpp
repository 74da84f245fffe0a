// The level track against its peers, in one run: RaycastSurface over a
// 20,000-triangle surface (parts of 256) against Bullet's
// btBvhTriangleMeshShape raycast over the same triangles and rays, and
// LevelTrack::Load of a 4 MB track file against a plain C++ reader of the
// same layout over the same bytes.
#include <benchmark/benchmark.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRuntime.h"
#include "game/levelobjects/LevelTrack.h"
#include "tools/databuilder/TrackWriter.h"

namespace
{
namespace Z = ZeruzEngine;
using Game::Ref;

// A 100 by 100 grid of quads, two upward-facing triangles each, over x and
// z in [0, 100] with a gentle swell.
constexpr int kGrid = 100;
// Must stay a power of two: the benchmarks wrap their ray index with & (kRays - 1), so ray 4096
// becomes ray 0 again.
constexpr int kRays = 4096;

// Stays between -1 and 1, so a ray that starts at y = 10 and reaches 20 units down crosses the
// surface.
float Height(int x, int z) { return 0.5f * std::sin(0.3f * float(x)) + 0.5f * std::cos(0.2f * float(z)); }

struct Grid
{
    std::vector<float> xyz;  // three floats a vertex, three vertices a triangle
};

// Quads are written row by row, six vertices each, so quad z * kGrid + x starts at vertex six
// times that number. SurfaceTrack finds its vertices by this rule and breaks if the loops are
// swapped.
Grid MakeGrid()
{
    Grid g;
    auto put = [&](int x, int z) {
        g.xyz.push_back(float(x));
        g.xyz.push_back(Height(x, z));
        g.xyz.push_back(float(z));
    };
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x)
        {
            // (x, z), (x, z + 1), (x + 1, z): normal up.
            put(x, z), put(x, z + 1), put(x + 1, z);
            // The other half of the quad, wound the same way so that its normal also points up.
            put(x + 1, z), put(x, z + 1), put(x + 1, z + 1);
        }
    return g;
}

// Only the origin is kept; both benchmarks cast straight down for 20 units.
struct Ray
{
    float ox, oy, oz;
};

// The fixed seed gives both benchmarks the same rays. Origins keep half a unit away from the
// grid's edge, so each ray has surface below it.
std::vector<Ray> MakeRays()
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> at(0.5f, float(kGrid) - 0.5f);
    std::vector<Ray> rays(kRays);
    for (Ray& r : rays)
        r = {at(rng), 10.0f, at(rng)};
    return rays;
}

// Tiles of 16 by 8 quads, 256 triangles each, as compact as the parts
// the writer cuts along a track.
Ref<Game::LevelTrack> SurfaceTrack(const Grid& g)
{
    // 100 does not divide evenly by either size, which gives 7 by 13 = 91 tiles. The last column
    // and the last row are 4 quads wide, and the corner tile has just 16 quads, or 32 triangles.
    constexpr int kTileX = 16, kTileZ = 8;
    std::vector<std::vector<int>> tiles;
    for (int tz = 0; tz < kGrid; tz += kTileZ)
        for (int tx = 0; tx < kGrid; tx += kTileX)
        {
            std::vector<int> quads;
            for (int z = tz; z < std::min(tz + kTileZ, kGrid); ++z)
                for (int x = tx; x < std::min(tx + kTileX, kGrid); ++x)
                    quads.push_back(z * kGrid + x);
            tiles.push_back(quads);
        }
    Ref<Game::TrackCollisionSurface> s = rt::New<Game::TrackCollisionSurface>();
    s->m_hParts = rt::NewArray<Game::TrackCollisionPart>(int32_t(tiles.size()));
    for (size_t p = 0; p < tiles.size(); ++p)
    {
        const std::vector<int>& quads = tiles[p];
        Ref<rt::Array<Z::Vector3>> v = rt::NewArray<Z::Vector3>(int32_t(quads.size() * 6));
        for (size_t q = 0; q < quads.size(); ++q)
            for (int k = 0; k < 6; ++k)
            {
                // Six vertices a quad and three floats a vertex: corner 2 of quad 3 is vertex 20,
                // whose floats start at 60.
                const float* f = &g.xyz[(size_t(quads[q]) * 6 + size_t(k)) * 3];
                (*v)[int32_t(q * 6 + size_t(k))] = Z::Vector3(f[0], f[1], f[2]);
            }
        // One id a quad, not one a triangle, numbered from 0 within its part; a full tile ends at
        // 127.
        Ref<rt::Array<uint16_t>> ids = rt::NewArray<uint16_t>(int32_t(quads.size()));
        for (size_t q = 0; q < quads.size(); ++q)
            (*ids)[int32_t(q)] = uint16_t(q);
        (*s->m_hParts)[int32_t(p)] = Game::TrackCollisionPart(v, ids);
    }
    Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
    t->m_hCollisionSurface = s;
    return t;
}

void BM_TrackRaycastSurface(benchmark::State& state)
{
    zeruz_bench::StartRuntime();
    const Grid g = MakeGrid();
    const std::vector<Ray> rays = MakeRays();
    Ref<Game::LevelTrack> t = SurfaceTrack(g);
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const Ray& r = rays[i++ & (kRays - 1)];
        Game::TrackHit hit;
        hit.distance = 3.4028235e38f;
        // Each call has to add exactly 1 for the check after the loop to hold, as i counts the
        // rays cast.
        hits += t->RaycastSurface(&hit, Z::Vector3(r.ox, r.oy, r.oz), Z::Vector3(0, -1, 0), 20.0f);
        benchmark::DoNotOptimize(hit.distance);
    }
    if (hits != i)
        state.SkipWithError("a ray missed the surface");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TrackRaycastSurface);

// The shape's own ray query, keeping the nearest hit as its fraction.
struct NearestHit : btTriangleRaycastCallback
{
    NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    // Bullet stores the returned value as the new limit, so returning the nearest fraction so far
    // makes it pass over farther triangles. A fraction of 0.5 on these 20-unit rays is a hit at y
    // = 0.
    btScalar reportHit(const btVector3&, btScalar fraction, int, int) override
    {
        if (fraction < m_hitFraction)
            m_hitFraction = fraction;
        return m_hitFraction;
    }
};

void BM_BulletBvhRaycast(benchmark::State& state)
{
    const Grid g = MakeGrid();
    const std::vector<Ray> rays = MakeRays();
    std::vector<int> indices(g.xyz.size() / 3);
    for (size_t k = 0; k < indices.size(); ++k)
        indices[k] = int(k);
    // The array keeps pointers and copies nothing, so indices and g must outlive the shape. Both
    // strides are 12 bytes: three ints a triangle, three floats a vertex.
    btTriangleIndexVertexArray array(int(indices.size() / 3), indices.data(), 12, int(indices.size()), const_cast<float*>(g.xyz.data()), 12);
    // The tree is built here, outside the timed loop; true asks for quantised bounds.
    btBvhTriangleMeshShape shape(&array, true);
    size_t i = 0, hits = 0;
    for (auto _ : state)
    {
        const Ray& r = rays[i++ & (kRays - 1)];
        const btVector3 from(r.ox, r.oy, r.oz), to(r.ox, r.oy - 20.0f, r.oz);
        NearestHit cb(from, to);
        shape.performRaycast(&cb, from, to);
        // The fraction starts at 1 and stays there when nothing is hit.
        hits += cb.m_hitFraction < 1.0f;
        benchmark::DoNotOptimize(cb.m_hitFraction);
    }
    if (hits != i)
        state.SkipWithError("a ray missed the surface");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BulletBvhRaycast);

// A straight track long enough that its file is about 4 MB.
const std::vector<uint8_t>& BigFile()
{
    // Built once, so both load benchmarks read the very same bytes.
    static const std::vector<uint8_t> bytes = [] {
        trackwriter::TrackDescription d = trackwriter::StraightTrack(1.0f);
        float length = 1.0f;
        std::vector<uint8_t> b = trackwriter::WriteTrack(d);
        // A first estimate that treats the whole file as growing with length: 8,192 bytes at
        // length 1 would give 512.
        length = std::floor(4.0f * 1024 * 1024 / float(b.size()) * 1.0f);
        d = trackwriter::StraightTrack(length);
        d.entryCount = 2000;
        b = trackwriter::WriteTrack(d);
        // Scale to the size once more: the file grows about linearly.
        d = trackwriter::StraightTrack(std::floor(length * 4.0f * 1024 * 1024 / float(b.size())));
        // Set again because StraightTrack returned a new description; both load benchmarks check
        // for these 2000 entries.
        d.entryCount = 2000;
        return trackwriter::WriteTrack(d);
    }();
    return bytes;
}

// The plain reader: every field of the layout into vectors.
struct Reader
{
    const uint8_t* p;
    const uint8_t* end;
    // Once false it stays false, so callers may read on and test it at the end.
    bool ok = true;
    template<class T>
    T Get()
    {
        // A short read yields zero and leaves the cursor where it was. The copy goes through
        // memcpy because fields are unaligned: an entry is 33 bytes long.
        T v{};
        if (size_t(end - p) < sizeof(T))
        {
            ok = false;
            return v;
        }
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        return v;
    }
    // least is the fewest bytes one element can take, so a count that cannot fit is refused before
    // anything is sized by it. With 100 bytes left and least at 33, a count of 3 passes and 4
    // fails.
    int32_t Count(size_t least)
    {
        const int32_t n = Get<int32_t>();
        if (n < 0 || size_t(n) * least > size_t(end - p))
        {
            ok = false;
            return 0;
        }
        return n;
    }
};

// Four floats without padding, 16 bytes, which lets ReadCurve copy a whole run of keys at once.
struct Key
{
    float time, value, in, out;
};
struct PlainTrack
{
    std::string ground;
    float length = 0;
    std::vector<std::array<float, 9>> entries;
    // Holds the curves of the track, its bundles and its detours in the order they are read.
    std::vector<std::vector<Key>> curves;
    std::vector<std::array<float, 21>> platforms;
    std::vector<std::vector<std::array<float, 25>>> detours;
    std::vector<float> planes, triangles;
    std::vector<uint16_t> ids;
};

// An empty or refused curve is still added, without keys, so the order of the curves in the list
// is kept.
void ReadCurve(Reader& r, PlainTrack& t)
{
    const int32_t n = r.Get<int32_t>();
    std::vector<Key> keys;
    if (n > 0 && size_t(n) * 16 <= size_t(r.end - r.p))
    {
        keys.resize(size_t(n));
        std::memcpy(keys.data(), r.p, size_t(n) * 16);
        r.p += size_t(n) * 16;
    }
    else if (n > 0)
        r.ok = false;
    t.curves.push_back(std::move(keys));
}

// A first value of -1 means that each channel follows as a curve with its own count. Otherwise it
// is a key count shared by the channels, and the keys are interleaved: a 2 with three channels is
// x0 y0 z0 x1 y1 z1. That count is not tested up front; the loop stops at the first short read.
void ReadBundle(Reader& r, PlainTrack& t, int channels)
{
    const int32_t first = r.Get<int32_t>();
    if (first == -1)
    {
        for (int c = 0; c < channels; ++c)
            ReadCurve(r, t);
        return;
    }
    std::vector<std::vector<Key>> keys(static_cast<size_t>(channels));
    for (int32_t k = 0; k < first && r.ok; ++k)
        for (int c = 0; c < channels; ++c)
            keys[size_t(c)].push_back(r.Get<Key>());
    for (auto& k : keys)
        t.curves.push_back(std::move(k));
}

bool ReadPlain(const std::vector<uint8_t>& bytes, PlainTrack& t)
{
    Reader r{bytes.data(), bytes.data() + bytes.size()};
    // A mismatch returns true with t left empty, so the caller learns of it from the entry count.
    if (r.Get<int32_t>() != 16081976 || r.Get<int32_t>() != 26)
        return true;
    const int32_t name = r.Get<int32_t>();
    if (name > 0 && size_t(name) <= size_t(r.end - r.p))
    {
        t.ground.assign(reinterpret_cast<const char*>(r.p), size_t(name));
        r.p += name;
    }
    t.length = r.Get<float>();
    // 33 bytes: one byte, widened to a float in slot 0, and eight floats.
    const int32_t entries = r.Count(33);
    t.entries.resize(size_t(entries));
    for (auto& e : t.entries)
    {
        e[0] = float(r.Get<uint8_t>());
        for (int k = 1; k < 9; ++k)
            e[size_t(k)] = r.Get<float>();
    }
    ReadCurve(r, t);
    for (int b = 0; b < 9; ++b)
        ReadBundle(r, t, 3);
    ReadBundle(r, t, 4);
    t.platforms.resize(size_t(r.Count(84)));
    for (auto& p : t.platforms)
        for (float& f : p)
            f = r.Get<float>();
    const int32_t groups = r.Get<int32_t>();
    for (int32_t g = 0; g < groups && r.ok; ++g)
    {
        // 108 is the least a detour takes: 25 floats, then 4 bytes for an empty bundle and 4 for
        // an empty curve.
        std::vector<std::array<float, 25>> list(size_t(r.Count(108)));
        for (auto& d : list)
        {
            for (float& f : d)
                f = r.Get<float>();
            ReadBundle(r, t, 3);
            ReadCurve(r, t);
        }
        t.detours.push_back(std::move(list));
    }
    // Data that ends before this value makes the read fail and the result false; any other value
    // just leaves the surface out.
    if (r.Get<int32_t>() == 354423047)
    {
        // 36 is an empty part: three counts of 4 bytes and the six closing floats, which also go
        // into planes.
        const int32_t parts = r.Count(36);
        for (int32_t p = 0; p < parts && r.ok; ++p)
        {
            const int32_t planes = r.Count(16);
            for (int32_t k = 0; k < planes * 4; ++k)
                t.planes.push_back(r.Get<float>());
            const int32_t tris = r.Count(52);
            for (int32_t k = 0; k < tris * 13; ++k)
                t.triangles.push_back(r.Get<float>());
            const int32_t ids = r.Count(2);
            for (int32_t k = 0; k < ids; ++k)
                t.ids.push_back(r.Get<uint16_t>());
            for (int k = 0; k < 6; ++k)
                t.planes.push_back(r.Get<float>());
        }
    }
    return r.ok;
}

void BM_TrackLoad4MB(benchmark::State& state)
{
    zeruz_bench::StartRuntime();
    const std::vector<uint8_t>& bytes = BigFile();
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(int32_t(bytes.size()));
    // The copy into a managed array is made before timing, so only LoadBytes is measured. The same
    // track object is loaded again in each iteration.
    std::memcpy(a->data(), bytes.data(), bytes.size());
    Ref<Game::LevelTrack> t = rt::New<Game::LevelTrack>();
    for (auto _ : state)
    {
        t->LoadBytes(a);
        benchmark::DoNotOptimize(t->m_hEntries->get_Count());
    }
    if (t->m_hEntries->get_Count() != 2000)
        state.SkipWithError("the track did not load");
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_TrackLoad4MB)->Unit(benchmark::kMillisecond);

void BM_PlainTrackRead4MB(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = BigFile();
    size_t entries = 0;
    for (auto _ : state)
    {
        // A new track each time, so growing and freeing its vectors is part of the measured cost.
        PlainTrack t;
        if (!ReadPlain(bytes, t))
            state.SkipWithError("the plain reader failed");
        entries = t.entries.size();
        benchmark::DoNotOptimize(t.curves.data());
    }
    if (entries != 2000)
        state.SkipWithError("the plain reader read another track");
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_PlainTrackRead4MB)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
