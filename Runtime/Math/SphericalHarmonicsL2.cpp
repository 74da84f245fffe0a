/*
 * Lights are summed into 27 floats, nine per colour channel, and the sums are then repacked into
 * seven four-float shader vectors. The adding methods only accumulate, so a fresh sum relies on
 * SetZero, and their order matters only for rounding. GetShaderConstants reads the sums and leaves
 * them unchanged, so more light can be added afterwards.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"

const char* const kSphericalHarmonicsShaderNames[7] = {"zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb", "zeruz_SHBr",
                                                       "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC"};

namespace
{
// Convolution with the cosine lobe times the basis normalisation, per band
// term; 16 pi / 17 scales the lobe so a light of colour c gives ambient c.
constexpr float kLobe = 2.956793f;
// Entries follow the coefficient order. For a unit light along +z, read back at +z, the bands give
// 0.235 + 0.471 + 0.294, which is 1.
constexpr float kBand[9] = {0.2820948f * 0.2820948f, 0.3257350f * 0.4886025f, 0.3257350f * 0.4886025f,
                            0.3257350f * 0.4886025f, 0.2731371f * 1.0925485f, 0.2731371f * 1.0925485f,
                            0.0788479f * 0.9461747f, 0.2731371f * 1.0925485f, 0.1365685f * 0.5462742f};
}  // namespace

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

// Passing the object itself is fine and doubles it, as each element is read before it is written.
void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& o)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += o.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& o, float weight)
{
    for (int i = 0; i < 27; ++i)
        sh[i] += o.sh[i] * weight;
}

// Only the constant terms 0, 9 and 18 change; alpha is ignored.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    for (int k = 0; k < 3; ++k)
        sh[k * 9] += color[k];
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    const float basis[9] = {1.0f, d.y, d.z, d.x, d.x * d.y, d.y * d.z, d.z * d.z - 1.0f / 3.0f, d.x * d.z, d.x * d.x - d.y * d.y};
    for (int k = 0; k < 3; ++k)
    {
        const float s = kLobe * color[k];
        for (int i = 0; i < 9; ++i)
            sh[k * 9 + i] += s * kBand[i] * basis[i];
    }
}

void SphericalHarmonicsL2::GetShaderConstants(float out[7][4]) const
{
    for (int k = 0; k < 3; ++k)
    {
        const float* c = sh + k * 9;
        out[k][0] = c[3];
        out[k][1] = c[1];
        out[k][2] = c[2];
        // The z term stands for c[6] * (3z^2 - 1): its -c[6] joins the constant here and 3 * c[6]
        // goes to the second vector. With c[6] = 0.2 that is -0.2 and 0.6, cancelling at z^2 =
        // 1/3.
        out[k][3] = c[0] - c[6];
        out[3 + k][0] = c[4];
        out[3 + k][1] = c[5];
        out[3 + k][2] = 3.0f * c[6];
        out[3 + k][3] = c[7];
    }
    // Two vectors per channel hold eight values, so the ninth, x^2 - y^2, of all three channels
    // shares this one.
    out[6][0] = sh[8];
    out[6][1] = sh[17];
    out[6][2] = sh[26];
    out[6][3] = 1.0f;
}
