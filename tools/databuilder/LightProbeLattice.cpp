#include "tools/databuilder/LightProbeLattice.h"

#include <algorithm>
#include <array>
#include <map>

namespace
{
using LatticeFace = std::array<int32_t, 3>;

LatticeFace SortedFace(int32_t a, int32_t b, int32_t c)
{
    LatticeFace face = {a, b, c};
    std::sort(face.begin(), face.end());
    return face;
}

// Inverse of the 3x3 matrix with columns a, b, c, as rows; false when flat.
bool InvertLatticeColumns(const Vector3f& a, const Vector3f& b, const Vector3f& c, Vector3f rows[3])
{
    const Vector3f bc = Cross(b, c), ca = Cross(c, a), ab = Cross(a, b);
    const float det = Dot(a, bc);
    if (det == 0.0f)
        return false;
    rows[0] = bc / det;
    rows[1] = ca / det;
    rows[2] = ab / det;
    return true;
}

void SetLatticeRow(Matrix3x4f& m, int row, const Vector3f& v, float constant)
{
    m.Get(row, 0) = v.x;
    m.Get(row, 1) = v.y;
    m.Get(row, 2) = v.z;
    m.Get(row, 3) = constant;
}

// The polynomial in t whose root moves the face (P0, P1, P2) along the rays
// (R0, R1, R2) through a position p: the signed volume of p against the
// moved face, each coefficient affine in p.
void SetOuterCellPolynomial(Tetrahedron& cell, const Vector3f p[3], const Vector3f r[3])
{
    const Vector3f a = p[2] - p[0], b = p[1] - p[0];
    const Vector3f da = r[2] - r[0], db = r[1] - r[0];
    const Vector3f c0 = Cross(a, b);
    const Vector3f c1 = Cross(a, db) + Cross(da, b);
    const Vector3f c2 = Cross(da, db);
    const float cubic = -Dot(r[0], c2);
    if (std::abs(cubic) > 1e-6f)
    {
        cell.indices[3] = -1;
        SetLatticeRow(cell.matrix, 0, c2 / cubic, (-Dot(p[0], c2) - Dot(r[0], c1)) / cubic);
        SetLatticeRow(cell.matrix, 1, c1 / cubic, (-Dot(p[0], c1) - Dot(r[0], c0)) / cubic);
        SetLatticeRow(cell.matrix, 2, c0 / cubic, -Dot(p[0], c0) / cubic);
        return;
    }
    // Negated so that the root the solver picks is the first crossing.
    cell.indices[3] = -2;
    SetLatticeRow(cell.matrix, 0, -c2, Dot(p[0], c2) + Dot(r[0], c1));
    SetLatticeRow(cell.matrix, 1, -c1, Dot(p[0], c1) + Dot(r[0], c0));
    SetLatticeRow(cell.matrix, 2, -c0, Dot(p[0], c0));
}
}

bool BuildLightProbeLattice(const LightProbeLatticeDesc& desc, LightProbeData& data)
{
    const int nx = desc.counts[0], ny = desc.counts[1], nz = desc.counts[2];
    if (nx < 2 || ny < 2 || nz < 2 || !(desc.spacing.x > 0) || !(desc.spacing.y > 0) || !(desc.spacing.z > 0))
        return false;
    data = LightProbeData();
    auto probeIndex = [&](int i, int j, int k) { return int32_t(i + nx * (j + ny * k)); };
    std::vector<Vector3f>& positions = data.m_Positions;
    std::vector<Vector3f>& rays = data.m_Tetrahedralization.m_HullRays;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
            {
                positions.push_back(desc.origin + Vector3f(i * desc.spacing.x, j * desc.spacing.y, k * desc.spacing.z));
                // The sum of the outward normals of the box faces the probe
                // lies on: every moved hull face stays parallel to its box face.
                rays.push_back(Vector3f(i == 0 ? -1.0f : i == nx - 1 ? 1.0f : 0.0f, j == 0 ? -1.0f : j == ny - 1 ? 1.0f : 0.0f,
                    k == 0 ? -1.0f : k == nz - 1 ? 1.0f : 0.0f));
            }

    std::vector<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    static const int kAxisOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k + 1 < nz; ++k)
        for (int j = 0; j + 1 < ny; ++j)
            for (int i = 0; i + 1 < nx; ++i)
                for (const auto& order : kAxisOrders)
                {
                    // A path from the cube's low corner to its high corner,
                    // one axis at a time: the six paths tile the cube and
                    // meet the neighbouring cubes' cells face to face.
                    int at[3] = {i, j, k};
                    Tetrahedron cell;
                    cell.indices[0] = probeIndex(at[0], at[1], at[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++at[order[step]];
                        cell.indices[step + 1] = probeIndex(at[0], at[1], at[2]);
                    }
                    const Vector3f& p3 = positions[size_t(cell.indices[3])];
                    Vector3f rows[3];
                    InvertLatticeColumns(positions[size_t(cell.indices[0])] - p3, positions[size_t(cell.indices[1])] - p3,
                        positions[size_t(cell.indices[2])] - p3, rows);
                    for (int r = 0; r < 3; ++r)
                        SetLatticeRow(cell.matrix, r, rows[r], 0.0f);
                    cells.push_back(cell);
                }
    const size_t innerCount = cells.size();

    // Faces shared by two cells become neighbours; the others are the hull.
    std::map<LatticeFace, std::pair<int32_t, int>> open;
    for (size_t c = 0; c < innerCount; ++c)
        for (int f = 0; f < 4; ++f)
        {
            const int32_t* v = cells[c].indices;
            const LatticeFace face = SortedFace(v[(f + 1) % 4], v[(f + 2) % 4], v[(f + 3) % 4]);
            auto found = open.find(face);
            if (found == open.end())
            {
                open.emplace(face, std::make_pair(int32_t(c), f));
                continue;
            }
            cells[c].neighbors[f] = found->second.first;
            cells[size_t(found->second.first)].neighbors[found->second.second] = int32_t(c);
            open.erase(found);
        }

    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int>> hullEdges;
    for (const auto& [face, owner] : open)
    {
        const Tetrahedron& inner = cells[size_t(owner.first)];
        const int32_t apex = inner.indices[owner.second];
        int32_t v[3] = {inner.indices[(owner.second + 1) % 4], inner.indices[(owner.second + 2) % 4],
            inner.indices[(owner.second + 3) % 4]};
        // (P2 - P0) x (P1 - P0) points away from the hull.
        const Vector3f& p0 = positions[size_t(v[0])];
        if (Dot(positions[size_t(apex)] - p0, Cross(positions[size_t(v[2])] - p0, positions[size_t(v[1])] - p0)) > 0.0f)
            std::swap(v[1], v[2]);
        Tetrahedron outer;
        Vector3f p[3], r[3];
        for (int i = 0; i < 3; ++i)
        {
            outer.indices[i] = v[i];
            p[i] = positions[size_t(v[i])];
            r[i] = rays[size_t(v[i])];
        }
        SetOuterCellPolynomial(outer, p, r);
        const int32_t self = int32_t(cells.size());
        outer.neighbors[3] = owner.first;
        cells[size_t(owner.first)].neighbors[owner.second] = self;
        cells.push_back(outer);
        for (int i = 0; i < 3; ++i)
        {
            const int32_t a = v[(i + 1) % 3], b = v[(i + 2) % 3];
            const auto edge = std::make_pair(std::min(a, b), std::max(a, b));
            auto found = hullEdges.find(edge);
            if (found == hullEdges.end())
            {
                hullEdges.emplace(edge, std::make_pair(self, i));
                continue;
            }
            cells[size_t(self)].neighbors[i] = found->second.first;
            cells[size_t(found->second.first)].neighbors[found->second.second] = self;
            hullEdges.erase(found);
        }
    }
    return hullEdges.empty();
}
