/*
 * Builds or edits a Mesh from text fields, one ApplyMeshField call per field. The primitive and
 * ribbon keys generate geometry into a local MeshPrimitive and replace the mesh's contents with
 * it, while the other keys set one part of the mesh from their values. Fields take effect at once
 * and later ones are checked against the current vertex count, so vertices must be applied before
 * normals, colours, uvs, skin or blend shapes. SwapMeshPayloadByteOrder stands apart and works in
 * place on a mesh already filled.
 */
#include "tools/databuilder/MeshAssets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/Crc32.h"

namespace
{
// Parses values from position first to the end and refuses infinities and NaN, which strtof itself
// accepts. With nothing after first it returns true and leaves out empty, so callers that need
// numbers test for emptiness or size themselves.
bool MeshParseFloats(const std::vector<std::string>& values, size_t first, std::vector<float>& out)
{
    out.clear();
    for (size_t i = first; i < values.size(); ++i)
    {
        char* end = nullptr;
        const float f = std::strtof(values[i].c_str(), &end);
        if (end == values[i].c_str() || *end != '\0' || !std::isfinite(f))
            return false;
        out.push_back(f);
    }
    return true;
}

bool MeshParseUInt(const std::string& text, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    // strtoul takes a minus sign and wraps the result, so "-1" would become the largest unsigned
    // long. Where that type has 32 bits the upper bound could not catch it, hence the separate
    // test for the sign.
    if (end == text.c_str() || *end != '\0' || v > 0xFFFFFFFFul || text[0] == '-')
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Geometry under construction. Add keeps the arrays in step: vertex i has positions[i], normals[i]
// and the pair uvs[2 * i] and uvs[2 * i + 1], and indices refer to that i.
struct MeshPrimitive
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;

    void Add(const Vector3f& p, const Vector3f& n, float u, float v)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(u);
        uvs.push_back(v);
    }
    // Two triangles over four vertices from a.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { indices.insert(indices.end(), {a, b, c, a, c, d}); }
};

// A unit quad in the XY plane facing -Z.
void MeshBuildQuad(MeshPrimitive& m)
{
    const Vector3f n(0, 0, -1);
    m.Add(Vector3f(-0.5f, -0.5f, 0), n, 0, 0);
    m.Add(Vector3f(-0.5f, 0.5f, 0), n, 0, 1);
    m.Add(Vector3f(0.5f, 0.5f, 0), n, 1, 1);
    m.Add(Vector3f(0.5f, -0.5f, 0), n, 1, 0);
    m.Quad(0, 1, 2, 3);
}

// A unit cube, four vertices per face.
void MeshBuildCube(MeshPrimitive& m)
{
    // Corners are not shared between faces, because a vertex carries one normal and the faces need
    // different ones: 6 faces give 24 vertices and 36 indices.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : axes)
    {
        // Two axes across the face, right-handed with the normal.
        const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        // This is n x u. For n = (1, 0, 0), u is (0, 1, 0) and v comes out as (0, 0, 1). Faces
        // along y take u along x instead, since a u parallel to n would make v zero.
        const Vector3f v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x);
        const uint32_t base = static_cast<uint32_t>(m.positions.size());
        const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& c : corners)
        {
            const Vector3f p(0.5f * (n.x + c[0] * u.x + c[1] * v.x), 0.5f * (n.y + c[0] * u.y + c[1] * v.y),
                0.5f * (n.z + c[0] * u.z + c[1] * v.z));
            m.Add(p, n, (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
        }
        // The corners run anticlockwise seen from outside: taken the other
        // way round, every face is clockwise towards its normal, the front
        // winding the quad and the sphere have.
        m.Quad(base, base + 3, base + 2, base + 1);
    }
}

// A sphere of radius 0.5 of rings by sectors; a capsule when the height of
// its middle cylinder is above 0.
void MeshBuildRounded(MeshPrimitive& m, uint32_t rings, uint32_t sectors, float cylinder)
{
    const float pi = 3.14159265358979f;
    // Both loops include their last value, giving (rings + 1) * (sectors + 1) vertices. The last
    // column repeats the first one's positions with u = 1 instead of 0, so the texture does not
    // run backwards across the seam.
    for (uint32_t r = 0; r <= rings; ++r)
    {
        const float phi = pi * float(r) / float(rings);
        // For a capsule the rings down to the middle one move up by half the cylinder and the rest
        // move down, so the band after the middle ring becomes the side wall. With a cylinder of 1
        // the poles sit at y = 1 and y = -1.
        const float lift = cylinder <= 0 ? 0.0f : (r <= rings / 2 ? cylinder * 0.5f : -cylinder * 0.5f);
        for (uint32_t s = 0; s <= sectors; ++s)
        {
            const float theta = 2 * pi * float(s) / float(sectors);
            const Vector3f n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m.Add(Vector3f(n.x * 0.5f, n.y * 0.5f + lift, n.z * 0.5f), n, float(s) / float(sectors), 1.0f - float(r) / float(rings));
        }
    }
    for (uint32_t r = 0; r < rings; ++r)
        for (uint32_t s = 0; s < sectors; ++s)
        {
            // a and b are the same column in this ring and the next, a stride of sectors + 1
            // apart: with 32 sectors, r = 1 and s = 0 give a = 33 and b = 66. At the poles one
            // triangle of each pair has practically no area, because a whole ring meets in one
            // point there.
            const uint32_t a = r * (sectors + 1) + s, b = a + sectors + 1;
            m.indices.insert(m.indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
}

// Light volumes: each closed shape encloses the unit sphere (a light of
// range 1) or, for the pyramid, a spot's cone of cotangent 1 down to z = 1,
// so that the lit region never leaks past the drawn faces. Vertex normals
// point away from the origin; volumes carry no texture coordinates worth
// mapping.
void MeshAddVolumeTriangle(MeshPrimitive& m, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& inside)
{
    // Adds one triangle with three vertices of its own. Callers may list the corners in either
    // turn, since the winding is settled here from inside, a point within the shape.
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    const Vector3f ab = b - a, ac = c - a;
    const Vector3f cross(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
    // The vector from the inside point to the triangle's centre points outward for a convex shape.
    // A negative dot product with the cross product means the corners turn the wrong way, and
    // swapping b and c reverses them.
    const Vector3f centre = (a + b + c) * (1.0f / 3.0f) - inside;
    // The front winding of the other primitives: (b - a) x (c - a) points out.
    const bool flip = cross.x * centre.x + cross.y * centre.y + cross.z * centre.z < 0.0f;
    for (const Vector3f* p : {&a, flip ? &c : &b, flip ? &b : &c})
    {
        // The pyramid's apex lies on the origin and has no direction, so it gets a fixed normal
        // instead of a division by zero.
        const float length = std::sqrt(p->x * p->x + p->y * p->y + p->z * p->z);
        m.Add(*p, length > 0 ? *p * (1.0f / length) : Vector3f(0, 0, -1), 0, 0);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

// An icosahedron subdivided the given number of times, pushed out so that
// the nearest face plane stands at distance 1 from the centre.
void MeshBuildGeodesic(MeshPrimitive& m, int subdivisions)
{
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    std::vector<Vector3f> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t}, {0, -1, -t}, {0, 1, -t},
        {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<uint32_t> faces = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
        3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
    auto unit = [](const Vector3f& p) { return p * (1.0f / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z)); };
    for (Vector3f& p : v)
        p = unit(p);
    // Each pass cuts a face into four, so 20 faces become 80 and then 320 after two passes. An
    // edge shared by two faces gets its midpoint added twice, which does not matter because the
    // final triangles do not share vertices either.
    for (int s = 0; s < subdivisions; ++s)
    {
        std::vector<uint32_t> next;
        for (size_t f = 0; f + 2 < faces.size(); f += 3)
        {
            const uint32_t a = faces[f], b = faces[f + 1], c = faces[f + 2];
            // Index of the first of three new points: ab is the middle of a-b, ab + 1 of b-c and
            // ab + 2 of c-a.
            const uint32_t ab = static_cast<uint32_t>(v.size());
            v.push_back(unit((v[a] + v[b]) * 0.5f));
            v.push_back(unit((v[b] + v[c]) * 0.5f));
            v.push_back(unit((v[c] + v[a]) * 0.5f));
            next.insert(next.end(), {a, ab, ab + 2, ab, b, ab + 1, ab + 2, ab + 1, c, ab, ab + 1, ab + 2});
        }
        faces.swap(next);
    }
    // Finds the smallest distance from the centre to a face plane. The corners lie on the unit
    // sphere, so the flat faces cut inside it; for the plain icosahedron the distance is about
    // 0.795 and the scale below about 1.2585.
    float nearest = 1.0f;
    for (size_t f = 0; f + 2 < faces.size(); f += 3)
    {
        const Vector3f &a = v[faces[f]], &b = v[faces[f + 1]], &c = v[faces[f + 2]];
        const Vector3f ab = b - a, ac = c - a;
        Vector3f n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        n = unit(n);
        nearest = std::min(nearest, std::fabs(n.x * a.x + n.y * a.y + n.z * a.z));
    }
    // A hair beyond 1 so rounding never puts a face plane inside the sphere.
    const float scale = 1.0001f / nearest;
    for (size_t f = 0; f + 2 < faces.size(); f += 3)
        MeshAddVolumeTriangle(m, v[faces[f]] * scale, v[faces[f + 1]] * scale, v[faces[f + 2]] * scale, Vector3f(0, 0, 0));
}

// A spot's pyramid: apex at the origin, square base at z = 1 with corners
// (+-1, +-1, 1); scaled by (range / cotangent, range / cotangent, range).
void MeshBuildPyramid(MeshPrimitive& m)
{
    // The side faces pass through the origin, so measured from there the outward test would give
    // zero. A point on the axis at z = 0.75 lies clear of each face and gives it a definite sign.
    const Vector3f apex(0, 0, 0), inside(0, 0, 0.75f);
    const Vector3f c[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        MeshAddVolumeTriangle(m, apex, c[i], c[(i + 1) % 4], inside);
    MeshAddVolumeTriangle(m, c[0], c[1], c[2], inside);
    MeshAddVolumeTriangle(m, c[0], c[2], c[3], inside);
}

bool MeshApplyPrimitive(Mesh& mesh, const std::vector<std::string>& values, std::string& error)
{
    MeshPrimitive m;
    uint32_t segments = 16;
    if (values.size() == 2 && !MeshParseUInt(values[1], segments))
        return error = "the segment count is not a number", false;
    // The range applies to a given count even for kinds that do not use it, so quad 2 is refused.
    if (segments < 3 || segments > 256)
        return error = "a primitive takes 3 to 256 segments", false;
    if (values.empty() || values.size() > 2)
        return error = "primitive takes a kind and an optional segment count", false;
    // The shape is built in m first, so an unknown kind leaves the mesh untouched. A capsule's
    // ring count is rounded down to even to put a ring on the equator: capsule 17 gives 16 rings
    // and 34 sectors.
    if (values[0] == "quad")
        MeshBuildQuad(m);
    else if (values[0] == "cube")
        MeshBuildCube(m);
    else if (values[0] == "sphere")
        MeshBuildRounded(m, segments, segments * 2, 0.0f);
    else if (values[0] == "capsule")
        MeshBuildRounded(m, segments & ~1u, segments * 2, 1.0f);
    else if (values[0] == "icosahedron")
        MeshBuildGeodesic(m, 0);
    else if (values[0] == "icosphere")
        MeshBuildGeodesic(m, 2);
    else if (values[0] == "pyramid")
        MeshBuildPyramid(m);
    else
        return error = "no primitive named " + values[0], false;
    mesh.Clear(false);
    mesh.SetVertices(m.positions.data(), m.positions.size());
    mesh.SetNormals(m.normals.data(), m.normals.size());
    mesh.SetUVs(0, m.uvs.data(), 2, m.positions.size());
    mesh.SetIndices(m.indices.data(), static_cast<uint32_t>(m.indices.size()), 0, kPrimitiveTriangles, 0);
    return true;
}

// A flat band HALFWIDTH to either side of a centre line through the points
// (x y z each), its normals up and its front face up, u across (0 left, 1
// right) and v the point's index.  The band's right at a point is the
// horizontal normal of the line's direction there, which the three-point
// differences give exactly for a line sampled from a parabola, ends
// included.
bool MeshApplyRibbon(Mesh& mesh, const std::vector<std::string>& values, std::string& error)
{
    std::vector<float> f;
    if (!MeshParseFloats(values, 0, f) || f.size() < 7 || (f.size() - 1) % 3 != 0 || !(f[0] > 0))
        return error = "ribbon takes a half width above 0 and at least two points of three numbers", false;
    const float half = f[0];
    const size_t count = (f.size() - 1) / 3;
    auto point = [&](size_t i) { return Vector3f(f[1 + 3 * i], f[2 + 3 * i], f[3 + 3 * i]); };
    MeshPrimitive m;
    for (size_t i = 0; i < count; ++i)
    {
        // The slope of the parabola through three neighbouring points, one-sided at the ends. For
        // a coordinate running 0, 1, 4 the three cases give (4 - 0 - 4) / 2 = 0, (4 - 0) / 2 = 2
        // and (12 - 4 + 0) / 2 = 4. With two points there is no third to read, so the chord is
        // used.
        Vector3f d;
        if (count == 2)
            d = point(1) - point(0);
        else if (i == 0)
            d = (point(1) * 4.0f - point(0) * 3.0f - point(2)) * 0.5f;
        else if (i + 1 == count)
            d = (point(i) * 3.0f - point(i - 1) * 4.0f + point(i - 2)) * 0.5f;
        else
            d = (point(i + 1) - point(i - 1)) * 0.5f;
        // Height is left out, so the band keeps its full width measured horizontally even where
        // the line climbs. A zero length would leave no direction to divide by; the mesh is still
        // untouched when this fails.
        const float length = std::sqrt(d.x * d.x + d.z * d.z);
        if (!(length > 0))
            return error = "a ribbon's line must not run straight up or stand still", false;
        // Up x direction, so +z runs to a right of +x.
        const Vector3f right(d.z / length, 0, -d.x / length);
        const Vector3f up(0, 1, 0);
        m.Add(point(i) - right * half, up, 0, float(i));
        m.Add(point(i) + right * half, up, 1, float(i));
        if (i > 0)
        {
            // Point i owns vertices 2 * i on the left and 2 * i + 1 on the right. The quad joins
            // the previous point to this one, so i = 1 uses vertices 0, 2, 3 and 1.
            const uint32_t a = uint32_t(2 * (i - 1));
            // Left, next left, next right, right: clockwise seen from above.
            m.Quad(a, a + 2, a + 3, a + 1);
        }
    }
    mesh.Clear(false);
    mesh.SetVertices(m.positions.data(), m.positions.size());
    mesh.SetNormals(m.normals.data(), m.normals.size());
    mesh.SetUVs(0, m.uvs.data(), 2, m.positions.size());
    mesh.SetIndices(m.indices.data(), static_cast<uint32_t>(m.indices.size()), 0, kPrimitiveTriangles, 0);
    return true;
}

bool MeshTopologyByName(const std::string& name, int& topology)
{
    // A name's position here is the number passed to SetIndices as the topology, so the order is
    // part of the meaning and must not change on its own.
    static const char* const kNames[] = {"triangles", "strip", "quads", "lines", "linestrip", "points"};
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i])
            return topology = i, true;
    return false;
}
} // namespace

bool ApplyMeshField(Mesh& mesh, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    std::vector<float> f;
    uint32_t n = 0;
    const size_t vertexCount = mesh.GetVertexCount();
    // Fills f from values[first] on and requires whole groups of width numbers. For keys other
    // than vertices the number of groups must equal the vertex count the mesh had on entry; for
    // vertices it defines the new one. The setters run only after this succeeds.
    auto perVertex = [&](size_t first, size_t width) {
        if (!MeshParseFloats(values, first, f) || f.empty() || f.size() % width != 0)
            return error = key + " takes numbers, " + std::to_string(width) + " per vertex", false;
        if (key != "vertices" && f.size() / width != vertexCount)
            return error = key + " needs one entry per vertex", false;
        return true;
    };
    if (key == "name" && !values.empty())
    {
        std::string text;
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? " " : "") + values[i];
        mesh.SetName(text.c_str());
        return true;
    }
    if (key == "primitive")
        return MeshApplyPrimitive(mesh, values, error);
    if (key == "ribbon")
        return MeshApplyRibbon(mesh, values, error);
    // The cast reads the floats as packed triples, which relies on Vector3f being three floats
    // without padding.
    if (key == "vertices")
        return perVertex(0, 3) && (mesh.SetVertices(reinterpret_cast<const Vector3f*>(f.data()), f.size() / 3), true);
    if (key == "normals")
        return perVertex(0, 3) && (mesh.SetNormals(reinterpret_cast<const Vector3f*>(f.data()), f.size() / 3), true);
    if (key == "tangents")
        return perVertex(0, 4) && (mesh.SetTangents(f.data(), f.size() / 4), true);
    if (key == "colors")
        return perVertex(0, 4) && (mesh.SetColors(f.data(), f.size() / 4), true);
    if (key == "uv")
    {
        uint32_t set = 0, dim = 0;
        if (values.size() < 3 || !MeshParseUInt(values[0], set) || !MeshParseUInt(values[1], dim) || set > 7 || dim < 1 || dim > 4)
            return error = "uv takes a set 0 to 7, a dimension 1 to 4 and the values", false;
        // The values start at position 2, after the set and the dimension. For 4 vertices, uv 0 2
        // must be followed by 8 numbers.
        return perVertex(2, dim) && (mesh.SetUVs(static_cast<int>(set), f.data(), static_cast<int>(dim), f.size() / dim), true);
    }
    if (key == "format")
    {
        uint32_t channel = 0, format = 0, dim = 0;
        if (values.size() != 3 || !MeshParseUInt(values[0], channel) || !MeshParseUInt(values[1], format) || !MeshParseUInt(values[2], dim) ||
            channel >= uint32_t(kVertexChannelCount) || format >= uint32_t(kVertexFormatCount) || dim < 1 || dim > 4)
            return error = "format takes a channel, a vertex format and a dimension", false;
        mesh.SetChannelFormat(static_cast<int>(channel), static_cast<uint8_t>(format), static_cast<uint8_t>(dim));
        return true;
    }
    if (key == "indexformat" && values.size() == 1 && (values[0] == "16" || values[0] == "32"))
        return mesh.SetIndexFormat(values[0] == "32" ? kMeshIndexFormat32 : kMeshIndexFormat16), true;
    if (key == "submesh")
    {
        uint32_t index = 0;
        int topology = 0;
        if (values.size() < 3 || !MeshParseUInt(values[0], index) || !MeshTopologyByName(values[1], topology))
            return error = "submesh takes an index, a topology and its indices", false;
        std::vector<uint32_t> indices;
        for (size_t i = 2; i < values.size(); ++i)
        {
            if (!MeshParseUInt(values[i], n))
                return error = "submesh indices are whole numbers", false;
            indices.push_back(n);
        }
        // Naming a submesh beyond the present count extends the list up to it: index 2 on a mesh
        // with one submesh asks for 3.
        if (index >= mesh.GetSubMeshCount())
            mesh.SetSubMeshCount(index + 1, false);
        if (!mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), index, topology, 0))
            return error = "the submesh's indices do not fit the mesh", false;
        return true;
    }
    if (key == "bindpose")
    {
        // Row by row, as written.
        if (!MeshParseFloats(values, 0, f) || f.empty() || f.size() % 16 != 0)
            return error = "bindpose takes 16 numbers per matrix, row by row", false;
        std::vector<Matrix4x4f> poses(f.size() / 16);
        // Writing through Get(r, c) makes the text order independent of how the matrix is laid out
        // in memory. Row 2, column 3 of the second matrix comes from f[16 + 8 + 3] = f[27].
        for (size_t m = 0; m < poses.size(); ++m)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    poses[m].Get(r, c) = f[m * 16 + size_t(r) * 4 + size_t(c)];
        mesh.SetBindPoses(poses.data(), poses.size());
        return true;
    }
    if (key == "skin")
    {
        // Per vertex: four weights, then four bone indices.
        if (!perVertex(0, 8))
            return false;
        std::vector<BoneWeights4> skin(vertexCount);
        for (size_t v = 0; v < vertexCount; ++v)
            for (int k = 0; k < 4; ++k)
            {
                skin[v].weight[k] = f[v * 8 + size_t(k)];
                skin[v].boneIndex[k] = static_cast<int32_t>(f[v * 8 + 4 + size_t(k)]);
            }
        return mesh.SetBoneWeights(skin.data(), skin.size()) || (error = "the skin does not fit the mesh", false);
    }
    if (key == "blendshape")
    {
        // NAME then (vertex index, dx, dy, dz) per moved vertex: one frame at full weight.
        if (values.size() < 5 || (values.size() - 1) % 4 != 0 || !MeshParseFloats(values, 1, f))
            return error = "blendshape takes a name and (index dx dy dz) per vertex", false;
        BlendShapeData& shapes = mesh.GetWritableBlendShapeData();
        MeshBlendShape shape;
        // The shapes share one vertex array, and each records where its run starts and how long it
        // is. The start is read before the pushes and the length is the growth after them.
        shape.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
        for (size_t i = 0; i < f.size(); i += 4)
        {
            if (f[i] < 0 || f[i] >= float(vertexCount) || f[i] != std::floor(f[i]))
                return error = "a blend shape vertex index is outside the mesh", false;
            BlendShapeVertex bv;
            bv.index = static_cast<uint32_t>(f[i]);
            bv.vertex = Vector3f(f[i + 1], f[i + 2], f[i + 3]);
            shapes.vertices.push_back(bv);
        }
        shape.vertexCount = static_cast<uint32_t>(shapes.vertices.size()) - shape.firstVertex;
        MeshBlendShapeChannel channel;
        channel.name = values[0].c_str();
        // Clip curves find channels by the CRC-32 of the name.
        channel.nameHash = Crc32End(Crc32Feed(Crc32Begin(), values[0].data(), values[0].size()));
        // The channel points at the shape about to be pushed, so its index is the array size
        // before the push.
        channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
        channel.frameCount = 1;
        shapes.shapes.push_back(shape);
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
        return true;
    }
    if (key == "compression" && values.size() == 1 && MeshParseUInt(values[0], n) && n <= 3)
        return mesh.SetMeshCompression(static_cast<uint8_t>(n)), true;
    if (key == "readable" && values.size() == 1 && (values[0] == "0" || values[0] == "1"))
        return mesh.SetReadable(values[0] == "1"), true;
    // Computed from what the mesh holds at this moment, so the field belongs after those that set
    // the geometry. Values given with it are not read.
    if (key == "bounds")
        return mesh.RecalculateBounds(), true;
    error = "no mesh field " + key;
    return false;
}

void SwapMeshPayloadByteOrder(Mesh& mesh)
{
    if (mesh.GetMeshCompression() != 0)
        return;
    const uint32_t size = mesh.GetIndexFormat() == kMeshIndexFormat32 ? 4u : 2u;
    dynamic_array<uint8_t> bytes;
    // The first call trades the mesh's index bytes for the empty array, and the second hands them
    // back after each index is reversed in place. Between the two the mesh lacks its indices, so
    // nothing may use it.
    mesh.SwapIndexBytes(bytes);
    for (size_t i = 0; i + size <= bytes.size(); i += size)
        std::reverse(bytes.begin() + i, bytes.begin() + i + size);
    mesh.SwapIndexBytes(bytes);
    mesh.GetWritableVertexData().ByteSwapFloatChannels();
}
