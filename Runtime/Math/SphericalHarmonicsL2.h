// Second-order spherical harmonics of an RGB signal (ambient light, light
// probes) and their seven shader vectors.
#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

struct SphericalHarmonicsL2
{
    // Nine coefficients per channel (r, then g, then b): constant; y, z, x;
    // xy, yz, z^2 - 1/3, xz, x^2 - y^2.
    float sh[27];

    SphericalHarmonicsL2() { SetZero(); }
    void SetZero();
    void Add(const SphericalHarmonicsL2& o);
    void AddWeighted(const SphericalHarmonicsL2& o, float weight);
    void AddAmbient(const ColorRGBAf& color);
    // A directional light of the colour arriving from the unit direction.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // The vectors in the order "zeruz_SHAr", "zeruz_SHAg", "zeruz_SHAb",
    // "zeruz_SHBr", "zeruz_SHBg", "zeruz_SHBb", "zeruz_SHC".
    void GetShaderConstants(float out[7][4]) const;
};

// Names of the seven vectors, in the order above.
extern const char* const kSphericalHarmonicsShaderNames[7];
