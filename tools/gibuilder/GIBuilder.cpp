/*
 * Turns quads into sample points, form factors and per-texel tables, and packs them into the byte
 * layouts of the GI files. BuildSystem does the geometry; its result then goes, together with the
 * same System, to the functions that append to a Writer and return its bytes. Point indices tie
 * the parts together: form factors, texel weights, probe weights, albedo and emission all follow
 * the order in which BuildSystem emits points, so that order must be the same for each file of a
 * system. The write functions store the results under hash-based names, and two functions at the
 * end make small scenes.
 */
#include "tools/gibuilder/GIBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Runtime/Misc/EngineGUID.h"

namespace gibuilder
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// Right-handed, so swapping the arguments flips the result; BuildSystem relies on this to tell
// which side a quad faces.
void Cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A growing byte buffer. Values are packed without padding between them, in the byte order of the
// machine that runs the tool.
struct Writer
{
    std::vector<uint8_t> bytes;
    // Copies the value's memory image, so T must be trivially copyable and its size sets the width
    // in the file. That is why callers cast, as in int32_t(rows.size()): a bare size_t would
    // usually take eight bytes.
    template<class T>
    void Put(const T& value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutBytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void Header(uint32_t version)
    {
        Put(Enlighten::kDataMagic);
        Put(version);
    }
    // Eight bytes lead the payload, the last four holding its size. An empty payload still writes
    // those eight, so the blocks after it keep their place in the sequence.
    void Block(const std::vector<uint8_t>& payload)
    {
        Put(uint16_t(1));
        Put(uint16_t(0));
        Put(int32_t(payload.size()));
        PutBytes(payload.data(), payload.size());
    }
    // Reads exactly four characters and drops the terminator. The length counts what follows, not
    // the tag's own eight bytes.
    void Tag(const char* tag, uint32_t length)
    {
        PutBytes(tag, 4);
        Put(length);
    }
};

// Flattens rows into a row count, count + 1 running offsets and then the entries. Row r runs from
// offset r up to offset r + 1, counted in entries, not bytes. Rows of 2, 0 and 1 entries give 3,
// then 0 2 2 3, then the three entries; an empty row just repeats an offset.
template<class E>
std::vector<uint8_t> WeightList(const std::vector<std::vector<E>>& rows)
{
    Writer w;
    w.Put(int32_t(rows.size()));
    int32_t offset = 0;
    w.Put(offset);
    for (const auto& row : rows)
    {
        offset += int32_t(row.size());
        w.Put(offset);
    }
    for (const auto& row : rows)
        for (const E& e : row)
            w.Put(e);
    return w.bytes;
}

int Texels(const System& s) { return s.outputWidth * s.outputHeight; }
}  // namespace

// Works in three passes: the points of the quads, the form factors between points, then the output
// texels. The points must be complete first, because the later passes refer to them by index.
BuiltSystem BuildSystem(const System& system)
{
    BuiltSystem built;
    std::vector<int> quadOfPoint;
    std::vector<float> areaOfPoint;
    std::vector<int> firstPoint;
    for (size_t q = 0; q < system.quads.size(); ++q)
    {
        const Quad& quad = system.quads[q];
        // The texel pass repeats this clamp, and the two must agree or its point indices would
        // miss.
        const int n = std::max(1, quad.pointsPerSide);
        float normal[3];
        // The cross product's direction is the facing side and its length the quad's area. The
        // edges must not be parallel, since the normal is divided by that length.
        Cross(quad.edgeU, quad.edgeV, normal);
        const float area = std::sqrt(Dot(normal, normal));
        for (float& c : normal)
            c /= area;
        firstPoint.push_back(int(built.points.size()));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                Enlighten::InputPoint p {};
                for (int c = 0; c < 3; ++c)
                {
                    // The half steps put the point at its cell's centre: on an edge of length 2
                    // with 4 points, the first lies at 0.5 / 4 * 2 = 0.25 and the last at 1.75.
                    p.position[c] = quad.origin[c] + (float(i) + 0.5f) / float(n) * quad.edgeU[c] + (float(j) + 0.5f) / float(n) * quad.edgeV[c];
                    p.normal[c] = normal[c];
                }
                // The first texel of the point's cell. With 4 points and 8 texels a side, the
                // points land 0, 2, 4 and 6 texels from the chart's corner.
                p.texelX = quad.chartX + (i * quad.texelsPerSide) / n;
                p.texelY = quad.chartY + (j * quad.texelsPerSide) / n;
                built.points.push_back(p);
                quadOfPoint.push_back(int(q));
                // Each point stands for an equal share of its quad: a 2 x 1 quad with 4 x 4 points
                // gives 2 / 16 = 0.125.
                areaOfPoint.push_back(area / float(n * n));
                built.areas.push_back(area / float(n * n));
                built.albedo.insert(built.albedo.end(), quad.albedo, quad.albedo + 3);
                built.emission.insert(built.emission.end(), quad.emission, quad.emission + 3);
            }
    }
    const size_t points = built.points.size();
    built.formFactors.assign(points, {});
    for (size_t i = 0; i < points; ++i)
    {
        // Adds up only the factors kept in this row, as the scaling below must bring exactly those
        // to 1: a sum of 1.25 multiplies each by 0.8.
        float sum = 0;
        for (size_t j = 0; j < points; ++j)
        {
            // Points of one quad lie in one plane, so they cannot light each other.
            if (quadOfPoint[i] == quadOfPoint[j])
                continue;
            const Enlighten::InputPoint& a = built.points[i];
            const Enlighten::InputPoint& b = built.points[j];
            float d[3] = { b.position[0] - a.position[0], b.position[1] - a.position[1], b.position[2] - a.position[2] };
            const float r2 = Dot(d, d);
            // Coinciding points have no direction between them, and the division by r would fail.
            if (r2 <= 0)
                continue;
            const float r = std::sqrt(r2);
            for (float& c : d)
                c /= r;
            const float back[3] = { -d[0], -d[1], -d[2] };
            const float ci = Dot(a.normal, d), cj = Dot(b.normal, back);
            // Both points must face each other; a cosine of zero or less means one lies on or
            // behind the other's plane.
            if (ci <= 0 || cj <= 0)
                continue;
            // Uses the area of the sending point j, so the factor from i to j differs from that of
            // j to i when their areas do. Two facing unit quads at distance 1 give 1 / pi, about
            // 0.318.
            const float f = ci * cj * areaOfPoint[j] / (kPi * r2);
            built.formFactors[i].push_back({ int32_t(j), f });
            sum += f;
        }
        // A point sees at most the whole hemisphere.
        if (sum > 1.0f)
            for (auto& e : built.formFactors[i])
                e.weight /= sum;
    }
    const int texels = Texels(system);
    // Texels outside the charts keep an empty weight row, colour 0 and chart index 0.
    built.texelWeights.assign(size_t(texels), {});
    built.colour.assign(size_t(texels), 0);
    built.chartIndex.assign(size_t(texels), 0);
    for (size_t q = 0; q < system.quads.size(); ++q)
    {
        const Quad& quad = system.quads[q];
        const int n = std::max(1, quad.pointsPerSide);
        for (int ty = 0; ty < quad.texelsPerSide; ++ty)
            for (int tx = 0; tx < quad.texelsPerSide; ++tx)
            {
                const int x = quad.chartX + tx, y = quad.chartY + ty;
                // Parts of a chart that stick out of the output are dropped rather than wrapped
                // into the next row.
                if (x < 0 || y < 0 || x >= system.outputWidth || y >= system.outputHeight)
                    continue;
                // Maps a texel back to the cell that covers it: with 8 texels and 4 points, texel
                // 3 gives 3 * 4 / 8 = 1.
                const int i = std::min(n - 1, tx * n / quad.texelsPerSide), j = std::min(n - 1, ty * n / quad.texelsPerSide);
                const size_t t = size_t(y) * size_t(system.outputWidth) + size_t(x);
                // Counts on the first pass emitting points row by row, with i running fastest.
                // Assigning replaces the row, so where charts overlap the later quad wins.
                built.texelWeights[t] = { { int32_t(firstPoint[q] + j * n + i), 1.0f } };
                // The top byte is fixed at 255 and red sits in the lowest. An albedo of 0.5
                // becomes lround(127.5) = 128 in its channel.
                uint32_t rgbx = 0xFF000000u;
                for (int c = 0; c < 3; ++c)
                    rgbx |= uint32_t(std::lround(std::clamp(quad.albedo[c], 0.0f, 1.0f) * 255.0f)) << (8 * c);
                built.colour[t] = rgbx;
                // Adding 1 keeps 0 free for texels without a quad.
                built.chartIndex[t] = uint32_t(q + 1);
            }
    }
    return built;
}

// Makes one row per probe, empty if no point faces it. Entries hold indices into system.points, so
// the rows fit only the system they were built from.
std::vector<std::vector<Enlighten::ProbeWeightEntry>> BuildProbeWeights(const ProbeSet& probeSet, const BuiltSystem& system)
{
    std::vector<std::vector<Enlighten::ProbeWeightEntry>> rows(probeSet.probes.size());
    for (size_t p = 0; p < probeSet.probes.size(); ++p)
    {
        for (size_t j = 0; j < system.points.size(); ++j)
        {
            const Enlighten::InputPoint& pt = system.points[j];
            float d[3] = { pt.position[0] - probeSet.probes[p][0], pt.position[1] - probeSet.probes[p][1], pt.position[2] - probeSet.probes[p][2] };
            const float r2 = Dot(d, d);
            if (r2 <= 0)
                continue;
            const float r = std::sqrt(r2);
            for (float& c : d)
                c /= r;
            const float back[3] = { -d[0], -d[1], -d[2] };
            const float cosine = Dot(pt.normal, back);
            if (cosine <= 0)
                continue;
            // The solid angle is approximated from the point's centre alone. A unit-area point
            // facing a probe 0.5 away gives 1 / 0.25 = 4.
            const float omega = cosine * system.areas[j] / r2;
            const float x = d[0], y = d[1], z = d[2];
            // The direction runs from the probe to the point. The order is constant, y, z, x, then
            // xy, yz, 3zz - 1, xz and xx - yy; changing it would change which coefficient each
            // weight feeds.
            const float basis[9] = { 0.282095f, 0.488603f * y, 0.488603f * z, 0.488603f * x, 1.092548f * x * y, 1.092548f * y * z, 0.315392f * (3 * z * z - 1),
                1.092548f * x * z, 0.546274f * (x * x - y * y) };
            Enlighten::ProbeWeightEntry e {};
            e.point = int32_t(j);
            for (int k = 0; k < 9; ++k)
                e.sh[k] = basis[k] * omega;
            rows[p].push_back(e);
        }
    }
    return rows;
}

std::vector<uint8_t> InputWorkspaceBytes(const System& system, const BuiltSystem& built)
{
    Writer w;
    w.Header(Enlighten::kInputWorkspaceVersion);
    w.Put(system.guid);
    std::vector<uint8_t> points(built.points.size() * sizeof(Enlighten::InputPoint));
    // With no points data() may be null, which memcpy does not allow even for zero bytes. The
    // points are stored as memory images, so a change to InputPoint changes this file's layout.
    if (!points.empty())
        memcpy(points.data(), built.points.data(), points.size());
    w.Block(points);
    for (int i = 0; i < 3; ++i)
        w.Block({});
    return w.bytes;
}

// Depends on no input, so every system gets the same 20 bytes: the count 16 and as many bytes of
// 0xFF.
std::vector<uint8_t> VisibilityBytes()
{
    Writer w;
    w.Put(int32_t(16));
    for (int i = 0; i < 16; ++i)
        w.Put(uint8_t(0xFF));
    return w.bytes;
}

std::vector<uint8_t> SystemCoreBytes(const System& system, const BuiltSystem& built)
{
    Writer w;
    w.Header(Enlighten::kRadSystemCoreVersion);
    w.Put(system.guid);
    // The five values not listed are zero, and all eight are written.
    int32_t header[8] = { system.outputWidth, system.outputHeight, int32_t(built.points.size()) };
    w.PutBytes(header, sizeof(header));
    w.Block(WeightList(built.texelWeights));
    // Eight zero bytes are what WeightList gives for no rows: a count of 0 and the single offset
    // 0.
    w.Block(std::vector<uint8_t>(8, 0));  // not used by this solver
    w.Block(WeightList(built.formFactors));
    w.Block(std::vector<uint8_t>(8, 0));
    return w.bytes;
}

std::vector<uint8_t> RGBXTextureBytes(const System& system, const BuiltSystem& built)
{
    // The body is built first because the outer tag needs its length. For 8 x 4 texels, BODY holds
    // 16 + 128 = 144 bytes, the body 168 and the whole file 176.
    Writer body;
    body.PutBytes("RTEX", 4);
    body.Tag("VERS", 4);
    body.Put(uint32_t(1));
    body.Tag("BODY", uint32_t(16 + built.colour.size() * 4));
    body.Put(uint32_t(system.outputWidth));
    body.Put(uint32_t(system.outputHeight));
    body.Put(uint32_t(0));
    body.Put(uint32_t(0));
    body.PutBytes(built.colour.data(), built.colour.size() * 4);
    Writer w;
    w.Tag("FORM", uint32_t(body.bytes.size()));
    w.PutBytes(body.bytes.data(), body.bytes.size());
    return w.bytes;
}

std::vector<uint8_t> ChartIndexMapBytes(const System& system, const BuiltSystem& built)
{
    Writer w;
    w.Put(int32_t(system.outputWidth));
    w.Put(int32_t(system.outputHeight));
    w.PutBytes(built.chartIndex.data(), built.chartIndex.size() * 4);
    return w.bytes;
}

// Both blocks hold three floats per point, in point order, albedo before emission.
std::vector<uint8_t> MaterialDataBytes(const System& system, const BuiltSystem& built)
{
    Writer w;
    w.Header(Enlighten::kMaterialDataVersion);
    w.Put(system.guid);
    auto floats = [](const std::vector<float>& v) {
        std::vector<uint8_t> b(v.size() * 4);
        if (!b.empty())
            memcpy(b.data(), v.data(), b.size());
        return b;
    };
    w.Block(floats(built.albedo));
    w.Block(floats(built.emission));
    return w.bytes;
}

std::vector<uint8_t> ProbeSetCoreBytes(const ProbeSet& probeSet, const System& source, const BuiltSystem& built)
{
    Writer w;
    w.Header(Enlighten::kRadProbeSetCoreVersion);
    w.Put(probeSet.guid);
    // The two counts fill bytes 0 to 7 and the source system's guid starts at byte 8; the rest
    // stays zero.
    uint8_t header[176] = {};
    const int32_t counts[2] = { int32_t(probeSet.probes.size()), int32_t(built.points.size()) };
    memcpy(header, counts, sizeof(counts));
    memcpy(header + 8, &source.guid, sizeof(source.guid));
    w.PutBytes(header, sizeof(header));
    w.Block(WeightList(BuildProbeWeights(probeSet, built)));
    for (int i = 0; i < 4; ++i)
        w.Block({});
    return w.bytes;
}

std::vector<uint8_t> ProbePositionsBytes(const ProbeSet& probeSet)
{
    Writer w;
    w.Put(int32_t(probeSet.probes.size()));
    for (const auto& p : probeSet.probes)
    {
        // Padded to four floats, so each probe takes 16 bytes: two probes make 4 + 32 = 36.
        const float v[4] = { p[0], p[1], p[2], 1.0f };
        w.PutBytes(v, sizeof(v));
    }
    return w.bytes;
}

// The first two hex digits name a subfolder, so a hash starting with ab goes to folder/ab/.
std::string FilePath(const std::string& folder, const Hash128& hash, const char* extension)
{
    const core::string text = Hash128ToString(hash.bytes);
    const std::string hex(text.c_str(), text.size());
    return folder + "/" + hex.substr(0, 2) + "/" + hex + "." + extension;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    // The error code keeps this from throwing. If the folder could not be made, opening the file
    // fails and the function returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Stops at the first file that fails, leaving those already written on disk.
bool WriteSystemFiles(const std::string& folder, const System& system)
{
    const BuiltSystem built = BuildSystem(system);
    const Hash128& h = system.radiosityHash;
    return WriteFile(FilePath(folder, h, "iws.neo"), InputWorkspaceBytes(system, built)) && WriteFile(FilePath(folder, h, "vis"), VisibilityBytes())
        && WriteFile(FilePath(folder, h, "rsc.neo"), SystemCoreBytes(system, built)) && WriteFile(FilePath(folder, h, "rgb"), RGBXTextureBytes(system, built))
        && WriteFile(FilePath(folder, h, "ecm"), ChartIndexMapBytes(system, built)) && WriteFile(FilePath(folder, h, "caw"), MaterialDataBytes(system, built));
}

// Builds the source again instead of reading its files. The source must be the System whose files
// were written, or the probe weights would index other points.
bool WriteProbeSetFiles(const std::string& folder, const ProbeSet& probeSet, const System& source)
{
    const BuiltSystem built = BuildSystem(source);
    return WriteFile(FilePath(folder, probeSet.hash, "rpc.neo"), ProbeSetCoreBytes(probeSet, source, built))
        && WriteFile(FilePath(folder, probeSet.hash, "pos"), ProbePositionsBytes(probeSet));
}

System TwoFacingQuads(float distance, const float emission[3], const float albedo1[3], const float albedo2[3])
{
    System s;
    s.outputWidth = 8;
    s.outputHeight = 4;
    Quad a;
    // Facing +z at z = 0 (U x V = +z).
    a.origin[0] = -0.5f;
    a.origin[1] = -0.5f;
    memcpy(a.emission, emission, sizeof(a.emission));
    memcpy(a.albedo, albedo1, sizeof(a.albedo));
    Quad b;
    // Facing -z at z = distance: V x U.
    b.origin[0] = -0.5f;
    b.origin[1] = -0.5f;
    b.origin[2] = distance;
    // The edges are swapped against the first quad's defaults, which turns the normal to -z so the
    // two quads see each other.
    b.edgeU[0] = 0;
    b.edgeU[1] = 1;
    b.edgeV[0] = 1;
    b.edgeV[1] = 0;
    b.chartX = 4;
    memcpy(b.albedo, albedo2, sizeof(b.albedo));
    s.quads = { a, b };
    return s;
}

System FloorBesideWall(const float floorAlbedo[3], const float wallAlbedo[3], const float wallEmission[3])
{
    System s;
    s.outputWidth = 16;
    s.outputHeight = 8;
    Quad floor;
    floor.origin[2] = -0.5f;
    // (0, 0, 1) x (2, 0, 0) = (0, 2, 0): the floor faces +y with area 2. Swapping the edges would
    // turn it away from the wall's light.
    floor.edgeU[0] = 0, floor.edgeU[1] = 0, floor.edgeU[2] = 1;
    floor.edgeV[0] = 2, floor.edgeV[1] = 0, floor.edgeV[2] = 0;
    floor.pointsPerSide = 4;
    floor.texelsPerSide = 8;
    memcpy(floor.albedo, floorAlbedo, sizeof(floor.albedo));
    Quad wall;
    wall.origin[2] = -0.5f;
    wall.edgeU[0] = 0, wall.edgeU[1] = 1, wall.edgeU[2] = 0;
    wall.edgeV[0] = 0, wall.edgeV[1] = 0, wall.edgeV[2] = 1;
    wall.texelsPerSide = 8;
    wall.chartX = 8;
    memcpy(wall.albedo, wallAlbedo, sizeof(wall.albedo));
    memcpy(wall.emission, wallEmission, sizeof(wall.emission));
    s.quads = { floor, wall };
    return s;
}
}  // namespace gibuilder
