// Colour gradient value type and its packed form for particles.
#pragma once
#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorRGBA32.h"

enum GradientMode
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1,
};

struct OptimizedGradient
{
    static constexpr int kMaxKeys = 16;
    uint32_t colors[kMaxKeys];  // RGBA8: red in bits 0-7, alpha in 24-31
    float times[kMaxKeys];
    float rcpTimeDeltas[kMaxKeys];
    int32_t keyCount;
};

// Four colours in planar form: four reds, four greens, four blues, four alphas.
struct alignas(16) GradientSamples4
{
    float r[4], g[4], b[4], a[4];
};

struct Gradient
{
    static constexpr int kMaxKeys = 8;

    // Key i holds the RGB of colour key i and the alpha of alpha key i.
    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];  // 0..65535 = 0.0..1.0
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    Gradient();

    // Counts read from data may exceed the key storage; every use clamps them.
    int GetColorKeyCount() const { return m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys; }
    int GetAlphaKeyCount() const { return m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys; }

    void EnsureTwoColorKeys();
    void EnsureTwoAlphaKeys();

    // Same mode and key counts, and the same colour keys (time and RGB) up
    // to the colour count and alpha keys (time and alpha) up to the alpha count.
    bool operator==(const Gradient& o) const;
    bool operator!=(const Gradient& o) const { return !(*this == o); }

    // Four times at once, in the gradient's mode.
    void Evaluate4(const float times[4], ColorRGBAf out[4]) const;
    // Evaluate4 clamped to [0, 1] and packed as RGBA8.
    void EvaluatePacked4(const float times[4], uint32_t out[4]) const;
    void BuildOptimized(OptimizedGradient& out) const;

    // Four times (0..1) evaluated together, four-wide: all four samples walk
    // the keys at once and the walk stops when every sample has found its
    // segment.  Fewer than two colour keys give white, fewer than two alpha
    // keys alpha 1.
    static GradientSamples4 EvaluateBlend4(const Gradient& gradient, const float times[4]);
    static GradientSamples4 EvaluateFixed4(const Gradient& gradient, const float times[4]);
    // Blend or fixed by the mode, each channel clamped to 0..1 and packed.
    static void Evaluate4Packed(const Gradient& gradient, const float times[4], ColorRGBA32 out[4]);
};
