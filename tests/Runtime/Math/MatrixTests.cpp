/*
 * Compares the matrix code with Eigen, which serves as the reference for products, inverses,
 * determinants and construction. Inputs are either random, from a seed that each such test prints
 * so a failure can be replayed, or written out by hand for singular, NaN and infinite cases.
 * ToEigen carries a matrix over to the reference side, and MaxAbsDiff reduces a comparison to one
 * number that is held against a tolerance. Projections, scale queries and approximate comparison
 * are checked against worked values instead.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rotations.h"
#include "tests/Runtime/Math/MathTestSupport.h"

using math_test::Random;

namespace
{
// Both sides are column-major, so the floats map one to one.
Eigen::Matrix4f ToEigen(const Matrix4x4f& m) { return Eigen::Map<const Eigen::Matrix4f>(m.m_Data); }

// The largest error of a single element, so one wrong entry can't be averaged away by fifteen good
// ones.
float MaxAbsDiff(const Matrix4x4f& m, const Eigen::Matrix4f& ref) { return (ToEigen(m) - ref).cwiseAbs().maxCoeff(); }

// The bottom row is random as well, so the result is generally not affine.
Matrix4x4f RandomMatrix(Random& rnd, float range = 2.0f)
{
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = rnd.Uniform(-range, range);
    return m;
}

// The y scale is always negative, so each matrix mirrors and has a negative determinant. No scale
// is smaller than 0.2 in size, which keeps the matrix well away from singular.
Matrix4x4f RandomAffine(Random& rnd)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(rnd.Uniform(-10, 10), rnd.Uniform(-10, 10), rnd.Uniform(-10, 10)),
             Normalize(Quaternionf(rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1))),
             Vector3f(rnd.Uniform(0.2f, 3), rnd.Uniform(-3, -0.2f), rnd.Uniform(0.2f, 3)));
    return m;
}

// Lets literals be written as they look on paper although storage is by column: the sixth value, i
// = 5, goes to row 1, column 1. Callers pass all sixteen values.
Matrix4x4f FromRows(std::initializer_list<float> rowMajor)
{
    Matrix4x4f m;
    int i = 0;
    for (float f : rowMajor)
    {
        m.Get(i / 4, i % 4) = f;
        ++i;
    }
    return m;
}
}

// Tolerances: products 1e-5 relative to the operands' scale, inverses 2e-4
// relative to the reference inverse's largest element.
TEST(Matrix, ProductsMatchReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f a = RandomMatrix(rnd), b = RandomMatrix(rnd);
        // The product is formed in place, with the left operand in p, so p ends as a * b and not b
        // * a.
        Matrix4x4f p = a;
        p *= b;
        // Elements lie within -2..2, so a sum of four products reaches at most 16; that is the
        // scale the 1e-5 applies to.
        ASSERT_LT(MaxAbsDiff(p, ToEigen(a) * ToEigen(b)), 1e-5f * 16);

        const Matrix4x4f fa = RandomAffine(rnd), fb = RandomAffine(rnd);
        Matrix4x4f affine;
        MultiplyMatrices3x4(fa, fb, affine);
        ASSERT_LT(MaxAbsDiff(affine, ToEigen(fa) * ToEigen(fb)), 1e-4f);
        // Only the affine parts count: a general matrix behaves like its
        // affine part with bottom row (0, 0, 0, 1).
        Eigen::Affine3f ea(Eigen::Matrix4f(ToEigen(a))), eb(Eigen::Matrix4f(ToEigen(b)));
        MultiplyMatrices3x4(a, b, affine);
        ASSERT_LT(MaxAbsDiff(affine, (ea * eb).matrix()), 1e-5f * 16);
        // Exact, because the bottom row is a given constant and takes no rounding.
        EXPECT_EQ(affine.Get(3, 0), 0.0f);
        EXPECT_EQ(affine.Get(3, 3), 1.0f);
    }
}

TEST(Matrix, ProductsPropagateNaNAndInfinityLikeReference)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The zeros matter: 0 times infinity is NaN, so a product that skipped zero factors, or took a
    // known bottom row for granted, would differ from the reference.
    Matrix4x4f a = FromRows({1, 2, 0, 4, 0, 1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1});
    Matrix4x4f b = FromRows({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1});
    // Puts the bad value in each of the sixteen places in turn.
    for (float bad : {nan, inf})
        for (int e = 0; e < 16; ++e)
        {
            Matrix4x4f x = a;
            x[e] = bad;
            Matrix4x4f p = x;
            p *= b;
            const Eigen::Matrix4f ref = ToEigen(x) * ToEigen(b);
            for (int i = 0; i < 16; ++i)
            {
                // NaN compares unequal to itself, so the places where it occurs are compared first
                // and the values afterwards.
                ASSERT_EQ(std::isnan(p[i]), std::isnan(ref.data()[i])) << e << ":" << i;
                if (!std::isnan(p[i]))
                {
                    ASSERT_EQ(p[i], ref.data()[i]) << e << ":" << i;  // small integers: exact
                }
            }
        }
}

TEST(Matrix, FullInverseMatchesReferenceAndRefusesSingularInput)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    std::vector<Matrix4x4f> table;
    // Scratch matrix: push_back copies the result, so the next call may overwrite it.
    Matrix4x4f m;
    table.push_back(m.SetPerspective(60, 1.5f, 0.3f, 1000));
    table.push_back(m.SetOrtho(-3, 5, -2, 2, 0.1f, 50));
    // Zero at the first pivot: needs a row swap.
    table.push_back(FromRows({0, 2, 0, 1, 3, 0, 0, 0, 0, 0, 4, 0, 0, 1, 0, 5}));
    // The identity with its rows reversed. It is its own inverse and has no usable pivot on the
    // diagonal at the start.
    table.push_back(FromRows({0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
    for (int i = 0; i < 100; ++i)
    {
        table.push_back(RandomAffine(rnd));
        table.push_back(RandomMatrix(rnd));
    }
    const size_t handWritten = table.size();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const Matrix4x4f& in = table[i];
        const Eigen::Matrix4f ref = ToEigen(in);
        // Random matrices too badly conditioned for a float comparison are skipped.
        if (i >= handWritten && Eigen::FullPivLU<Eigen::Matrix4d>(ref.cast<double>()).rcond() < 1e-3)
            continue;
        Matrix4x4f out;
        ASSERT_TRUE(InvertMatrix4x4Full(in, out));
        // The reference is inverted in double and then rounded, so nearly all of the measured
        // error belongs to the function under test.
        const Eigen::Matrix4f inv = ref.cast<double>().inverse().cast<float>();
        // The floor of 1 stops the tolerance from shrinking along with an inverse whose elements
        // are all small.
        ASSERT_LT(MaxAbsDiff(out, inv), 2e-4f * std::max(1.0f, inv.cwiseAbs().maxCoeff()));
        // Input and output may be the same object. The result has to match the separate call bit
        // for bit, so no input element may be overwritten while it is still needed.
        Matrix4x4f same = in;
        ASSERT_TRUE(InvertMatrix4x4Full(same, same));
        ASSERT_EQ(0, std::memcmp(&same, &out, sizeof(out)));
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN and infinity matrices aren't singular in the strict sense, but they have no usable
    // inverse and have to be refused in the same way.
    const Matrix4x4f singular[] = {
        FromRows({1, 2, 3, 4, 0, 0, 0, 0, 5, 6, 7, 8, 9, 1, 2, 3}),           // zero row
        FromRows({1, 2, 1, 4, 5, 6, 5, 8, 9, 1, 9, 3, 4, 5, 4, 7}),           // two equal columns
        FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 7, 0, 0, 1}),           // dependent rows
        FromRows({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        FromRows({nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
        FromRows({nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan}),
        FromRows({1, 0, 0, 0, 0, inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
    };
    for (const Matrix4x4f& in : singular)
    {
        const Eigen::Matrix4f ref = ToEigen(in);
        // Rank has no meaning for NaN or infinity, so the reference is asked about finite matrices
        // alone.
        if (ref.allFinite())
        {
            EXPECT_LT(Eigen::FullPivLU<Eigen::Matrix4f>(ref).rank(), 4);  // the reference agrees it is singular
        }
        // Starts as the identity so that any partial write before the refusal shows up in the
        // memcmp.
        Matrix4x4f out = kIdentityMatrix4x4f;
        EXPECT_FALSE(InvertMatrix4x4Full(in, out));
        EXPECT_EQ(0, std::memcmp(&out, &kIdentityMatrix4x4f, sizeof(out))) << "out is left unchanged";
    }
}

TEST(Matrix, AffineInverseMatchesReferenceAndRefusesSingularInput)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f in = RandomAffine(rnd);
        Matrix4x4f out;
        ASSERT_TRUE(Matrix4x4f::Invert3DAffine(in, out));
        const Eigen::Affine3f ref(Eigen::Matrix4f(ToEigen(in)));
        // The Affine hint tells Eigen to invert the 3x3 part in general, scale included, and to
        // derive the translation from it.
        const Eigen::Matrix4f inv = ref.inverse(Eigen::Affine).matrix();
        ASSERT_LT(MaxAbsDiff(out, inv), 1e-4f * std::max(1.0f, inv.cwiseAbs().maxCoeff()));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix4x4f flat;
    // A y scale of 0 flattens the matrix. After the rotation, rounding may leave a determinant
    // that isn't exactly zero, so a test against plain zero wouldn't do.
    flat.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.3f, 0.1f, 0.2f, 0.9f)), Vector3f(1, 0, 2));
    Matrix4x4f tiny;
    // This one has an inverse in exact arithmetic but counts as singular: its squared determinant
    // is 1e-30, below the limit.
    tiny.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));  // det 1e-15, det^2 below 1e-25
    const Matrix4x4f singular[] = {flat, tiny, FromRows({1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 0, 0, 0, 1}),
                                   FromRows({nan, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})};
    for (const Matrix4x4f& in : singular)
    {
        // Unlike the full inverse, a refusal here writes the output: all sixteen elements become
        // zero, the bottom right one included. The identity start proves that they were written.
        Matrix4x4f out = kIdentityMatrix4x4f;
        EXPECT_FALSE(Matrix4x4f::Invert3DAffine(in, out));
        for (float f : out.m_Data)
            EXPECT_EQ(f, 0.0f);
    }
}

TEST(Matrix, DeterminantMatchesReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 200; ++i)
    {
        const Matrix4x4f m = RandomMatrix(rnd, 3.0f);
        const double ref = ToEigen(m).cast<double>().determinant();
        // Relative for large determinants and absolute below 1, where cancellation would make a
        // relative limit too strict.
        ASSERT_NEAR(m.GetDeterminant(), ref, 1e-6 * std::max(1.0, std::fabs(ref)));
    }
    // The second row is twice the first, and with small integers the terms cancel exactly, so the
    // result is 0 without a tolerance.
    EXPECT_EQ(FromRows({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 7, 0, 0, 1}).GetDeterminant(), 0.0f);
}

TEST(Matrix, ConstructionMatchesReference)
{
    const uint32_t seed = math_test::TestSeed();
    SCOPED_TRACE(math_test::SeedTrace(seed));
    Random rnd(seed);
    for (int i = 0; i < 100; ++i)
    {
        const Vector3f p(rnd.Uniform(-9, 9), rnd.Uniform(-9, 9), rnd.Uniform(-9, 9));
        // Scales may be negative or close to zero here, because no matrix built from them is
        // inverted.
        const Vector3f s(rnd.Uniform(-3, 3), rnd.Uniform(-3, 3), rnd.Uniform(-3, 3));
        const Quaternionf q = Normalize(Quaternionf(rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1), rnd.Uniform(-1, 1)));
        const Eigen::Vector3f ep(p.x, p.y, p.z), es(s.x, s.y, s.z);
        // Eigen's constructor takes w first, whereas its storage has w last; mixing up the order
        // would give another rotation.
        const Eigen::Quaternionf eq(q.w, q.x, q.y, q.z);

        Matrix4x4f m;
        // Scale applies first, then rotation, then translation, which is the order T * R * S for
        // column vectors.
        m.SetTRS(p, q, s);
        ASSERT_LT(MaxAbsDiff(m, (Eigen::Translation3f(ep) * eq * Eigen::Scaling(es)).matrix()), 1e-5f * 10);
        // m still holds the scaled matrix from before, so this also shows that the setter replaces
        // the old content.
        m.SetTR(p, q);
        ASSERT_LT(MaxAbsDiff(m, (Eigen::Translation3f(ep) * eq).matrix()), 1e-5f * 10);
        m.SetTRInverse(p, q);
        ASSERT_LT(MaxAbsDiff(m, (Eigen::Translation3f(ep) * eq).inverse().matrix()), 1e-4f);

        const Matrix4x4f base = RandomMatrix(rnd);
        m = base;
        m.Translate(p);
        // Translate multiplies on the right, so the offset is in the matrix's own space and passes
        // through its rotation and scale. Scale below works the same way.
        ASSERT_LT(MaxAbsDiff(m, ToEigen(base) * Eigen::Affine3f(Eigen::Translation3f(ep)).matrix()), 1e-4f);
        m = base;
        m.Scale(s);
        ASSERT_LT(MaxAbsDiff(m, ToEigen(base) * Eigen::Affine3f(Eigen::Scaling(es)).matrix()), 1e-5f);

        // Strided point and direction transforms, 16-byte input and 12-byte output strides.
        const Matrix4x4f affine = RandomAffine(rnd);
        // Five vectors of four floats each. The fourth is random padding, so a transform that read
        // it, or stepped by 12 bytes instead of 16, would miss the reference.
        float in[4 * 5];
        for (float& f : in)
            f = rnd.Uniform(-5, 5);
        Vector3f points[5], dirs[5];
        TransformPoints3x4(affine, reinterpret_cast<const Vector3f*>(in), 16, points, 12, 5);
        TransformDirections(affine, reinterpret_cast<const Vector3f*>(in), 16, dirs, 12, 5);
        const Eigen::Affine3f ea(Eigen::Matrix4f(ToEigen(affine)));
        for (int k = 0; k < 5; ++k)
        {
            const Eigen::Vector3f v(in[k * 4], in[k * 4 + 1], in[k * 4 + 2]);
            // Points take the translation, directions just the 3x3 part, with its scale and
            // without normalising.
            const Eigen::Vector3f rp = ea * v, rd = ea.linear() * v;
            for (int c = 0; c < 3; ++c)
            {
                ASSERT_NEAR(points[k][c], rp[c], 1e-4f);
                ASSERT_NEAR(dirs[k][c], rd[c], 1e-4f);
            }
        }
    }
    Matrix4x4f basis;
    // The third axis is the negative of the first, so this is no valid basis. The setter has to
    // store the axes as given, without making them orthogonal or unit length.
    basis.SetPositionAndAxes(Vector3f(7, 8, 9), Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(-1, -2, -3));
    EXPECT_EQ(basis.GetAxisY(), Vector3f(4, 5, 6));
    EXPECT_EQ(basis.GetPosition(), Vector3f(7, 8, 9));
    // The axes become rows here: (4, 5, 6) fills row 1, so element (1, 0) is 4, and element (0, 1)
    // is the 2 of the first axis. The position set earlier has to be cleared.
    basis.SetBasisTransposed(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(-1, -2, -3));
    EXPECT_EQ(basis.Get(1, 0), 4.0f);
    EXPECT_EQ(basis.Get(0, 1), 2.0f);
    EXPECT_EQ(basis.GetPosition(), Vector3f(0, 0, 0));
    EXPECT_EQ(basis.Get(3, 3), 1.0f);
}

TEST(Matrix, ProjectionsMapNearAndFarPlanesAndKeepTheirKind)
{
    // Points on the near and far planes reach depth -1 and +1.
    auto ndcDepth = [](const Matrix4x4f& m, float viewZ) {
        // The view looks along negative z, so a plane at distance 0.5 is at viewZ -0.5. The x and
        // y values are arbitrary and must not affect depth.
        const Eigen::Vector4f clip = ToEigen(m) * Eigen::Vector4f(0.3f, -0.2f, viewZ, 1);
        // The divide by w is what makes perspective depth non-linear; for an orthographic matrix w
        // is 1 and changes nothing.
        return clip.z() / clip.w();
    };
    Matrix4x4f persp;
    persp.SetPerspective(60, 16.0f / 9.0f, 0.5f, 200);
    EXPECT_NEAR(ndcDepth(persp, -0.5f), -1.0f, 1e-5f);
    EXPECT_NEAR(ndcDepth(persp, -200), 1.0f, 1e-4f);
    // 60 is the full vertical angle in degrees. Half of it is pi / 6, whose cotangent is 1.732;
    // the horizontal element is that divided by the aspect, about 0.974.
    EXPECT_NEAR(persp.Get(1, 1), 1.0f / std::tan(M_PI / 6), 1e-5f);
    EXPECT_NEAR(persp.Get(0, 0), persp.Get(1, 1) * 9.0f / 16.0f, 1e-6f);

    Matrix4x4f ortho;
    ortho.SetOrtho(-4, 4, -3, 3, 1, 20);
    EXPECT_NEAR(ndcDepth(ortho, -1), -1.0f, 1e-6f);
    EXPECT_NEAR(ndcDepth(ortho, -20), 1.0f, 1e-6f);

    // Changes the near and far planes in place. Element (3, 2) at -1 and (3, 3) at 0 mark a
    // perspective matrix, 0 and 1 an orthographic one, and each kind has to keep its own bottom
    // row.
    persp.AdjustDepthRange(2, 50);
    EXPECT_EQ(persp.Get(3, 2), -1.0f);
    EXPECT_EQ(persp.Get(3, 3), 0.0f);
    EXPECT_NEAR(ndcDepth(persp, -2), -1.0f, 1e-5f);
    EXPECT_NEAR(ndcDepth(persp, -50), 1.0f, 1e-5f);
    ortho.AdjustDepthRange(2, 50);
    EXPECT_EQ(ortho.Get(3, 2), 0.0f);
    EXPECT_EQ(ortho.Get(3, 3), 1.0f);
    EXPECT_NEAR(ndcDepth(ortho, -2), -1.0f, 1e-6f);
    EXPECT_NEAR(ndcDepth(ortho, -50), 1.0f, 1e-6f);

    Matrix4x4f cot;
    // Takes the cotangent directly and uses it for both axes, so the aspect is 1.
    cot.SetPerspectiveCotan(2.5f, 0.5f, 200);
    EXPECT_EQ(cot.Get(0, 0), 2.5f);
    EXPECT_EQ(cot.Get(1, 1), 2.5f);
    EXPECT_NEAR(ndcDepth(cot, -200), 1.0f, 1e-4f);
}

TEST(Matrix, ScaleQueries)
{
    struct Case
    {
        Vector3f scale;
        // In this table 0 means no scale, 1 the same scale on all axes and 2 anything else.
        int classification;
    };
    // Signs don't count, so (-2, 2, 2) is uniform. A zero scale falls in class 2 although its axes
    // are equal, and 1.000001 is within the 0.00001 tolerance of 1.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0}, {Vector3f(2, 2, 2), 1}, {Vector3f(-2, 2, 2), 1}, {Vector3f(1, 2, 1), 2},
        {Vector3f(0, 0, 0), 2}, {Vector3f(1, 1, 1.000001f), 0}, {Vector3f(3, 3, 3.1f), 2},
    };
    const Quaternionf rotation = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << "," << c.scale.y << "," << c.scale.z);
        Matrix4x4f m;
        // Rotation and position are there to show that they don't influence the scale queries.
        m.SetTRS(Vector3f(5, 6, 7), rotation, c.scale);
        EXPECT_EQ(m.ClassifyScale(0.00001f), c.classification);
        const Vector3f lossy = m.GetLossyScale();
        // A matrix keeps just the fact that it mirrors, not which axis was negated. The lossy
        // scale therefore puts the sign on x and leaves y positive; the axis length has no sign at
        // all.
        const float sign = c.scale.x * c.scale.y * c.scale.z < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(lossy.x, sign * std::fabs(c.scale.x), 1e-5f);
        EXPECT_NEAR(lossy.y, std::fabs(c.scale.y), 1e-5f);
        EXPECT_NEAR(m.GetAxisXLength(), std::fabs(c.scale.x), 1e-5f);
    }
}

TEST(Matrix, CompareApproximatelyAndTranspose)
{
    Matrix4x4f a = kIdentityMatrix4x4f, b = kIdentityMatrix4x4f;
    b[7] = 0.001f;
    // The limit is inclusive: a difference equal to the tolerance still passes.
    EXPECT_TRUE(CompareApproximately(a, b, 0.001f));
    EXPECT_FALSE(CompareApproximately(a, b, 0.0009f));
    // NaN has to fail however large the tolerance is, so the comparison can't be written as "no
    // difference exceeds the limit", which NaN would satisfy.
    b[7] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CompareApproximately(a, b, 1e9f));

    // Sixteen different values, so an element that stayed in place or was swapped twice shows up.
    const Matrix4x4f m = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4x4f t = m;
    t.Transpose();
    EXPECT_EQ(ToEigen(t), ToEigen(m).transpose());
}
