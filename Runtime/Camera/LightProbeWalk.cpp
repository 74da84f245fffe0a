// The walk from cell to cell of the light-probe partition, and the weights
// of a position in an outer cell.
#include <cmath>

#include "Runtime/Camera/LightProbes.h"

namespace
{
// The smallest root t >= 0 of t^3 + a t^2 + b t + c, else the largest.
double SolveProbeCubic(double a, double b, double c)
{
    // Substituting t = x - a/3 removes the square term and leaves x^3 + 3 r x + 2 q = 0; the sign
    // of d then tells one real root from three.
    const double a3 = a / 3.0;
    const double q = a3 * a3 * a3 - a3 * b / 2.0 + c / 2.0;
    const double r = b / 3.0 - a3 * a3;
    const double d = r * r * r + q * q;
    // With d positive there is a single real root, and it is returned even when it is negative.
    if (d > 0.0)
    {
        const double s = std::sqrt(d) - q;
        const double u = s > 0.0 ? std::pow(s, 1.0 / 3.0) : -std::pow(-s, 1.0 / 3.0);
        return u - r / u - a3;
    }
    // Here r cannot be positive, so the real roots come from the cosine form. For t^3 - 6 t^2 + 11
    // t - 6, q is 0 and r is -1/3, k is about 1.155, the loop yields 3, 1 and 2, and 1 is
    // returned.
    const double m = std::sqrt(-r * r * r);
    const double theta = std::acos(-q / m);
    const double mRoot = std::pow(m, 1.0 / 3.0);
    const double k = mRoot - r / mRoot;
    const double phis[3] = {0.0, double(6.2831854820251465f), double(12.566370964050293f)};
    double smallestNonNegative = 0.0;
    bool haveNonNegative = false;
    double largest = -INFINITY;
    for (double phi : phis)
    {
        const double root = k * std::cos((theta + phi) / 3.0) - a3;
        if (root >= 0.0 && (!haveNonNegative || root < smallestNonNegative))
        {
            smallestNonNegative = root;
            haveNonNegative = true;
        }
        if (root > largest)
            largest = root;
    }
    return haveNonNegative ? smallestNonNegative : largest;
}

float SolveProbeQuadratic(float a, float b, float c)
{
    // Dividing by a tiny a would blow up, so the polynomial is treated as linear; if b is tiny
    // too, 0 leaves the face on the hull.
    if (std::fabs(a) < 1e-5f)
        return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return 0.0f;
    // This is the larger root for positive a and the smaller for negative a: (1, -3, 2) gives 2,
    // (-1, 3, -2) gives 1.
    return (0.5f / a) * (std::sqrt(d) - b);
}

float ProbeCross2(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}
}

void LightProbeData::GetOuterCellWeights(const Vector3f corners[3], const std::vector<Vector3f>& hullRays, const Vector3f& p,
    const Tetrahedron& cell, TetrahedronWeights& weights)
{
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[1];
    const Vector3f& p2 = corners[2];
    if (Dot(p - p0, Cross(p2 - p0, p1 - p0)) < 0.0f)
    {
        // On the inner side of the hull face: the walk crosses face 3.
        weights = {{0.0f, 0.0f, 0.0f, -1.0f}};
        return;
    }
    const Matrix3x4f& e = cell.matrix;
    // Each matrix row times (p, 1) gives one polynomial coefficient; the root t is how far the
    // corners move along their rays.
    const float a = e.Get(0, 0) * p.x + e.Get(0, 1) * p.y + e.Get(0, 2) * p.z + e.Get(0, 3);
    const float b = e.Get(1, 0) * p.x + e.Get(1, 1) * p.y + e.Get(1, 2) * p.z + e.Get(1, 3);
    const float c = e.Get(2, 0) * p.x + e.Get(2, 1) * p.y + e.Get(2, 2) * p.z + e.Get(2, 3);
    float t;
    if (cell.indices[3] == -1)
        t = float(SolveProbeCubic(a, b, c));
    else
        t = SolveProbeQuadratic(a, b, c);

    Vector3f q[3];
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t probe = uint32_t(cell.indices[i]);
        // A probe without a hull ray gets a zero ray, so its corner stays where it is.
        const Vector3f ray = probe < hullRays.size() ? hullRays[probe] : Vector3f(0, 0, 0);
        q[i] = corners[i] + t * ray;
    }
    const Vector3f n = Cross(q[1] - q[0], q[2] - q[0]);
    // Drop the axis the face normal is largest along.
    int u = 0, v = 1;
    if (std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z))
        u = 1, v = 2;
    else if (std::fabs(n.y) >= std::fabs(n.z))
        u = 0, v = 2;
    const Vector3f e10 = q[1] - q[0], e20 = q[2] - q[0], e12 = q[1] - q[2], e02 = q[2] - q[0];
    // The sign of this doubled area depends on the winding and the axes kept, but it cancels in
    // the divisions below.
    const float area = ProbeCross2(e10[u], e10[v], e20[u], e20[v]);
    const Vector3f d1 = p - q[1], d2 = p - q[2];
    // A weight is the area of the triangle opposite its corner over the whole: p at q[0] gives (1,
    // 0, 0). Beyond an edge one turns negative, which sends the walk sideways.
    const float b0 = ProbeCross2(d1[u], d1[v], e12[u], e12[v]) / area;
    const float b1 = ProbeCross2(d2[u], d2[v], e02[u], e02[v]) / area;
    weights = {{b0, b1, 1.0f - b0 - b1, 0.0f}};
}

void LightProbeData::FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& hint, TetrahedronWeights& weights)
{
    const std::vector<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const int32_t cellCount = int32_t(cells.size());
    // A stale or unset hint restarts at cell 0. With no cells the hint still becomes 0 and the
    // weights stay untouched.
    if (hint < 0 || hint >= cellCount)
        hint = 0;
    if (cellCount == 0)
        return;
    const size_t probeCount = data.m_Positions.size();
    Vector3f corners[4] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t oneBefore = -1, twoBefore = -1;
    for (int32_t step = 0; step < cellCount; ++step)
    {
        const Tetrahedron& cell = cells[size_t(hint)];
        // The unsigned cast turns the negative fourth index of an outer cell into a huge number,
        // so that corner is skipped.
        for (int i = 0; i < 4; ++i)
            if (uint32_t(cell.indices[i]) < probeCount)
                corners[i] = data.m_Positions[size_t(cell.indices[i])];
        float w[4];
        if (cell.indices[3] >= 0)
        {
            const Vector3f d = position - corners[3];
            const Matrix3x4f& e = cell.matrix;
            w[0] = e.Get(0, 0) * d.x + e.Get(0, 1) * d.y + e.Get(0, 2) * d.z;
            w[1] = e.Get(1, 0) * d.x + e.Get(1, 1) * d.y + e.Get(1, 2) * d.z;
            w[2] = e.Get(2, 0) * d.x + e.Get(2, 1) * d.y + e.Get(2, 2) * d.z;
            w[3] = 1.0f - w[0] - w[1] - w[2];
        }
        else
        {
            TetrahedronWeights outer;
            GetOuterCellWeights(corners, data.m_Tetrahedralization.m_HullRays, position, cell, outer);
            for (int i = 0; i < 4; ++i)
                w[i] = outer.w[i];
        }
        // The weights are stored before the exits below, so a walk that stops early still hands
        // back those of the cell it stopped in.
        for (int i = 0; i < 4; ++i)
            weights.w[i] = w[i];
        // NaN fails every comparison and so counts as negative.
        if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
            return;
        // Rounding near a shared face can bounce the walk between two cells. In 7, 9, 7 the second
        // visit to 7 matches twoBefore and ends it, even with a negative weight.
        if (hint == twoBefore)
            return;
        // The walk leaves through the face opposite the corner with the smallest weight. The
        // strict comparisons let ties go to the later corner.
        int across = 3;
        if (w[0] < w[1] && w[0] < w[2] && w[0] < w[3])
            across = 0;
        else if (w[1] < w[2] && w[1] < w[3])
            across = 1;
        else if (w[2] < w[3])
            across = 2;
        const int32_t next = cell.neighbors[across];
        // Cells built in memory are not checked as loaded ones are.
        if (next < 0 || next >= cellCount)
            return;
        twoBefore = oneBefore;
        oneBefore = hint;
        hint = next;
    }
}
