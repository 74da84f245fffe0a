#include "Runtime/Math/MatrixInverseRobust.h"

#include <cmath>

#include "Runtime/Math/Rotations.h"

void InvertMatrix3x3Robust(const float a[4], const float b[4], const float c[4], float outA[4], float outB[4], float outC[4])
{
    const float* in[3] = {a, b, c};
    float* out[3] = {outA, outB, outC};
    // Scaled to a largest element of 1, so that the decomposition neither
    // overflows nor drops singular values only for being small in absolute
    // terms: (kM)^-T = M^-T / k.  Non-finite elements count as zero.
    float largest = 0.0f;
    for (const float* col : in)
        for (int row = 0; row < 3; ++row)
            if (std::isfinite(col[row]))
                largest = std::fmax(largest, std::fabs(col[row]));
    Vector3f m[3], pinv[3];
    const float k = largest > 0.0f ? 1.0f / largest : 0.0f;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            m[col][row] = std::isfinite(in[col][row]) ? in[col][row] * k : 0.0f;
    PseudoInverse3x3(m, pinv);
    // The pseudo-inverse's rows are the inverse transpose's columns.
    for (int col = 0; col < 3; ++col)
    {
        for (int row = 0; row < 3; ++row)
            out[col][row] = std::isfinite(k) ? pinv[row][col] * k : 0.0f;
        out[col][3] = 0.0f;
    }
}
