/*
 * Projects the texels of one square cube-face image onto nine spherical harmonics basis functions
 * per colour channel and adds the result to a probe. ProjectCubeFaceToSH turns each texel centre
 * into a direction from the caller's three axes, weights the colour by the solid angle, sums into
 * a local array and scales that sum before it touches the probe. GetCubeFaceBasis supplies the
 * axes for a face. The probe is added to and not cleared, so the six calls must start from a
 * zeroed one.
 */
#include "Runtime/Camera/CubeFaceProjection.h"

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Image.h"

namespace
{
float CubeFaceSRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    // Float images can hold values above 1; they are not clamped but follow a plain power, so 2.0
    // becomes about 4.59.
    return std::pow(c, 2.2f);
}
} // namespace

void ProjectCubeFaceToSH(SphericalHarmonicsL2& probe, const ImageReference& face, int /*faceIndex*/, const Vector3f& uAxis,
                         const Vector3f& vAxis, const Vector3f& faceDirection, bool convertFromSRGB)
{
    const int format = static_cast<int>(face.GetFormat());
    if (format != 5 && format != 6)
        return;
    const int n = face.GetWidth();
    const uint8_t* data = face.GetImageData();
    if (n <= 0 || data == nullptr)
        return;
    float temp[27] = {};
    float weightSum = 0.0f;
    const float step = 2.0f / static_cast<float>(n);
    // Samples lie at texel centres: n = 4 gives step 0.5 and offset -0.75, so u and v take -0.75,
    // -0.25, 0.25 and 0.75.
    const float offset = 1.0f / static_cast<float>(n) - 1.0f;
    for (int i = 0; i < n; ++i)
    {
        const uint8_t* row = data + static_cast<size_t>(i) * static_cast<size_t>(face.GetRowBytes());
        const float v = step * static_cast<float>(i) + offset;
        for (int j = 0; j < n; ++j)
        {
            const float u = step * static_cast<float>(j) + offset;
            Vector3f d(faceDirection.x + u * uAxis.x + v * vAxis.x, faceDirection.y + u * uAxis.y + v * vAxis.y,
                       faceDirection.z + u * uAxis.z + v * vAxis.z);
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            const float x = d.x / len, y = d.y / len, z = d.z / len;
            // With orthogonal unit axes t is the squared length of d, so w falls with the cube of
            // the distance, as a texel's solid angle does: 4 at the face centre, about 0.77
            // towards a corner.
            const float t = 1.0f + u * u + v * v;
            const float w = 4.0f / (t * std::sqrt(t));
            float rgb[3];
            if (format == 5)
            {
                const uint8_t* p = row + static_cast<size_t>(j) * 4;
                for (int k = 0; k < 3; ++k)
                    rgb[k] = static_cast<float>(p[1 + k]) * (1.0f / 255.0f);
            }
            else
            {
                float px[4];
                std::memcpy(px, row + static_cast<size_t>(j) * 16, sizeof(px));
                for (int k = 0; k < 3; ++k)
                    rgb[k] = px[1 + k];
            }
            if (convertFromSRGB)
                for (float& c : rgb)
                    c = CubeFaceSRGBToLinear(c);
            // Four basis values at a time, the ninth on its own.
            const float b0[4] = {0.2820948f, -0.4886025f * y, 0.4886025f * z, -0.4886025f * x};
            const float b1[4] = {1.0925485f * x * y, -1.0925485f * y * z, 0.9461747f * (z * z - 1.0f / 3.0f), -1.0925485f * x * z};
            const float b8 = 0.5462742f * (x * x - y * y);
            for (int k = 0; k < 3; ++k)
            {
                const float c = rgb[k] * w;
                // Nine coefficients per channel in a row: red from 0, green from 9, blue from 18.
                float* out = temp + 9 * k;
                for (int q = 0; q < 4; ++q)
                {
                    out[q] += b0[q] * c;
                    out[4 + q] += b1[q] * c;
                }
                out[8] += b8 * c;
            }
            weightSum += w;
        }
    }
    // Dividing by the summed weights makes a face count for 4π / 6, about 2.094, at any
    // resolution, so six faces make up the full sphere's 4π.
    const float scale = (12.566371f / weightSum) / 6.0f;
    for (int k = 0; k < 27; ++k)
        probe.sh[k] += temp[k] * scale;
}

void GetCubeFaceBasis(int face, Vector3f& uAxis, Vector3f& vAxis, Vector3f& direction)
{
    // The usual cube-map face orientation: u to the right, v downwards.
    static const float kBasis[6][9] = {
        {0, 0, -1, 0, -1, 0, 1, 0, 0},  {0, 0, 1, 0, -1, 0, -1, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 1, 0},
        {1, 0, 0, 0, 0, -1, 0, -1, 0},  {1, 0, 0, 0, -1, 0, 0, 0, 1},  {-1, 0, 0, 0, -1, 0, 0, 0, -1},
    };
    // The face indexes the table directly and must be 0 to 5.
    const float* b = kBasis[face];
    uAxis = Vector3f(b[0], b[1], b[2]);
    vAxis = Vector3f(b[3], b[4], b[5]);
    direction = Vector3f(b[6], b[7], b[8]);
}
