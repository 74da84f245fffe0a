// The robust 3x3 inverse transpose against a double-precision reference:
// the regular inverse where the matrix has one, the pseudo-inverse where it
// flattens a direction, and finite values always.
#include "Runtime/Math/MatrixInverseRobust.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <limits>

namespace
{
// A rotation about a skew axis, so that no case is axis-aligned by accident.
Eigen::Matrix3d SkewRotation()
{
    return Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, 2, 3).normalized()).toRotationMatrix();
}

void Columns(const Eigen::Matrix3d& m, float a[4], float b[4], float c[4])
{
    float* cols[3] = {a, b, c};
    for (int col = 0; col < 3; ++col)
    {
        for (int row = 0; row < 3; ++row)
            cols[col][row] = float(m(row, col));
        cols[col][3] = 99.0f;  // ignored
    }
}

TEST(InvertMatrix3x3Robust, MatchesTheInverseTransposeOrThePseudoInverse)
{
    const Eigen::Matrix3d R = SkewRotation();
    struct Case
    {
        const char* name;
        Eigen::Matrix3d m;
        double relativeTolerance;
    };
    Eigen::Matrix3d rankOne;
    rankOne << 1, 1, 1, 2, 2, 2, 3, 3, 3;
    const Case cases[] = {
        {"scale (2, 1, 1)", Eigen::Vector3d(2, 1, 1).asDiagonal().toDenseMatrix(), 1e-6},
        {"rotated scale (2, 0.5, 3)", R * Eigen::Vector3d(2, 0.5, 3).asDiagonal() * R.transpose(), 1e-5},
        {"sheared", (Eigen::Matrix3d() << 1, 0.5, 0, 0, 1, 0.25, 0.1, 0, 1).finished(), 1e-5},
        // A determinant of 1e-6 still has an inverse, which is kept.
        {"rotated scale (1, 1e-3, 1e-3)", R * Eigen::Vector3d(1, 1e-3, 1e-3).asDiagonal(), 1e-4},
        // Singular: the flattened direction gets zero.
        {"rotated scale (1, 2, 0)", R * Eigen::Vector3d(1, 2, 0).asDiagonal() * R.transpose(), 1e-5},
        {"rank one", rankOne, 1e-5},
        {"zero", Eigen::Matrix3d::Zero(), 0.0},
    };
    for (const Case& c : cases)
    {
        float a[4], b[4], cc[4], ra[4], rb[4], rc[4];
        Columns(c.m, a, b, cc);
        InvertMatrix3x3Robust(a, b, cc, ra, rb, rc);
        // Singular values below 1e-6 of the largest element are dropped,
        // as the function does.
        Eigen::JacobiSVD<Eigen::Matrix3d> svd(c.m.cast<float>().cast<double>(), Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::Vector3d sv = svd.singularValues();
        Eigen::Vector3d inv = Eigen::Vector3d::Zero();
        for (int i = 0; i < 3; ++i)
            if (sv(i) > 0.0 && sv(i) >= c.m.cwiseAbs().maxCoeff() * 1e-6)
                inv(i) = 1.0 / sv(i);
        const Eigen::Matrix3d expected = svd.matrixU() * inv.asDiagonal() * svd.matrixV().transpose();
        // Where the inverse exists, the reference is the inverse transpose.
        if (std::fabs(c.m.determinant()) > 1e-9)
        {
            EXPECT_LT((expected - c.m.cast<float>().cast<double>().inverse().transpose()).norm(), 1e-6 * expected.norm()) << c.name;
        }
        const double scale = std::max(expected.cwiseAbs().maxCoeff(), 1.0);
        const float* got[3] = {ra, rb, rc};
        for (int col = 0; col < 3; ++col)
        {
            for (int row = 0; row < 3; ++row)
            {
                ASSERT_TRUE(std::isfinite(got[col][row])) << c.name;
                EXPECT_NEAR(expected(row, col), got[col][row], c.relativeTolerance * scale + 1e-7) << c.name << " " << row << "," << col;
            }
            EXPECT_EQ(0.0f, got[col][3]) << c.name;
        }
    }
}

// Every input the particle writers can hand it, however bad, gives finite
// values and never a division by a near-zero determinant.
TEST(InvertMatrix3x3Robust, BadInputStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float columns[][3][4] = {
        {{nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{inf, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
        {{1e-20f, 0, 0, 0}, {0, 1e-20f, 0, 0}, {0, 0, 1e-20f, 0}},
        {{1, 0, 0, 0}, {1, 1e-9f, 0, 0}, {0, 0, 1, 0}},
        {{3e38f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
    };
    for (const auto& m : columns)
    {
        float ra[4], rb[4], rc[4];
        InvertMatrix3x3Robust(m[0], m[1], m[2], ra, rb, rc);
        for (const float* col : {ra, rb, rc})
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(std::isfinite(col[i]));
    }
    // A uniform 1e-20 scale is regular: its inverse transpose is 1e20 on the
    // diagonal.
    float ra[4], rb[4], rc[4];
    InvertMatrix3x3Robust(columns[2][0], columns[2][1], columns[2][2], ra, rb, rc);
    EXPECT_NEAR(1.0, ra[0] * 1e-20, 1e-6);
    EXPECT_EQ(0.0f, ra[1]);
}
}
