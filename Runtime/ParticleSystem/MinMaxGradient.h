// MinMaxGradient: the colour twin of MinMaxCurve.  One colour, one gradient
// over the particle's normalised age, a random pick between two colours or
// two gradients, or a random colour taken from the max gradient.
//
// Writers wait for the owning system's jobs before changing it; gradients
// are read by update and render jobs.
#pragma once
#include <cstdint>

#include "Runtime/Math/Gradient.h"
#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Serialize/TransferBase.h"

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4,
};

class MinMaxGradient
{
public:
    explicit MinMaxGradient(MemLabelId label);
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);
    ~MinMaxGradient();

    MemLabelId GetMemoryLabel() const { return m_Label; }
    uint16_t GetState() const { return m_MinMaxState; }
    // Stores the mode and creates the gradients it needs (max for 1, 3 and
    // 4, min for 3) as default gradients.
    void SetMode(uint16_t mode);
    // Both colours white, existing gradients back to the default, then
    // SetMode.
    void Reset(uint16_t mode);

    Gradient& EditMaxGradient();
    Gradient& EditMinGradient();
    const Gradient* GetMaxGradient() const { return m_MaxGradient; }
    const Gradient* GetMinGradient() const { return m_MinGradient; }
    // Modes above 4 are evaluated as mode 4, so they need the max gradient
    // too.
    static bool UsesMaxGradient(uint16_t mode) { return mode == kMinMaxGradientGradient || mode >= kMinMaxGradientTwoGradients; }
    static bool UsesMinGradient(uint16_t mode) { return mode == kMinMaxGradientTwoGradients; }

    // pair[0] the max gradient's table for modes 1, 3, 4; pair[1] the min
    // one for mode 3; nothing for modes 0 and 2.
    void BuildOptimized(OptimizedGradient pair[2]) const;

    // Serialized as "MinMaxGradient" version 2.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void CopyFrom(const MinMaxGradient& other);
    Gradient* CreateGradient() const;
    void DestroyGradient(Gradient*& gradient) const;

    MemLabelId m_Label;
    Gradient* m_MinGradient = nullptr;
    Gradient* m_MaxGradient = nullptr;

public:
    ColorRGBAf minColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf maxColor{1.0f, 1.0f, 1.0f, 1.0f};

private:
    uint16_t m_MinMaxState = kMinMaxGradientColor;
};

// The serialized form of Gradient ("Gradient" version 2): eight "ColorRGBA"
// keys, eight colour and eight alpha times, the mode and the two counts.
// After every read the counts are limited to the eight stored keys and
// raised to two keys each.
template<class TransferFunction>
void TransferGradient(Gradient& gradient, TransferFunction& transfer);
