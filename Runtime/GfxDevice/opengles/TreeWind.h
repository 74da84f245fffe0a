// The wind of one tree (or of trees sharing one wind setting): the target
// direction and strength the tree renderer hands over each frame become a
// smoothly turning direction, an eased strength and random gusts, ten
// oscillator phases and fifteen four-float vectors for the tree shaders.
// Calls no graphics function.  One thread drives all records; the random
// generator is shared by all of them and never reset.
//
// In a namespace of its own: the wind manager's light tree record carries the
// same name in the global one.
#pragma once
#include <cstdint>

namespace gleswind
{

// The process-wide generator's four words (x, y, z, w), and one draw in [0, 1).
struct TreeWindRandomState
{
    uint32_t x, y, z, w;
};
TreeWindRandomState GetTreeWindRandomState();
float DrawTreeWindRandom();

class TreeWind
{
public:
    enum
    {
        kParameterCount = 337,
        kOptionCount = 16,
        kOutputCount = 15,
        kOscillatorCount = 10
    };

    // Filled by the tree renderer from the tree asset; never changed here.
    float params[kParameterCount] = {};
    uint8_t options[kOptionCount] = {};
    bool gustingEnabled = false;

    void SetTarget(float dirX, float dirY, float dirZ, float strength);
    void Advance(bool enabled, double time);
    void UpdateGust(double time, double dt);
    void SetLastTime(double time) { m_LastTime = time; }

    const float* Output(int vector) const { return m_Outputs[vector]; }
    const float* Direction() const { return m_Direction; }
    const float* TargetDirection() const { return m_TargetDirection; }
    const float* WindOffset() const { return m_Offset; }
    float Strength() const { return m_Strength; }
    float TargetStrength() const { return m_TargetStrength; }
    float Gust() const { return m_Gust; }
    double GustTarget() const { return m_GustTarget; }
    double GustStartTime() const { return m_GustStart; }
    double DirectionChangeStart() const { return m_DirectionStart; }
    double DirectionChangeEnd() const { return m_DirectionEnd; }
    double LastTime() const { return m_LastTime; }
    float Phase(int j) const { return m_Phases[j]; }
    float Step(int j) const { return m_Steps[j]; }

private:
    float Curve(int first) const;

    float m_Strength = 0.0f;
    float m_Direction[3] = {};
    double m_LastTime = -1.0;
    float m_Gust = 0.0f;
    double m_GustTarget = 0.0;
    double m_GustRiseEnd = 0.0;
    double m_GustEnd = 0.0;
    double m_GustStart = 0.0;
    double m_GustStartValue = 0.0;
    double m_GustHoldEnd = 0.0;
    float m_TargetStrength = 0.0f;
    double m_StrengthStart = 0.0;
    double m_StrengthEnd = 0.0;
    float m_StrengthAtStart = 0.0f;
    float m_TargetDirection[3] = {};
    float m_MiddleDirection[3] = {};
    double m_DirectionStart = 0.0;
    double m_DirectionEnd = 0.0;
    float m_DirectionAtStart[3] = {};
    float m_Offset[2] = {};
    float m_Steps[kOscillatorCount] = {};
    float m_Phases[kOscillatorCount] = {};
    // The strength step the curves are read at, set by each advance.
    int m_Lower = 0;
    int m_Upper = 0;
    float m_Fraction = 0.0f;
    float m_Outputs[kOutputCount][4] = {};
};

}  // namespace gleswind
