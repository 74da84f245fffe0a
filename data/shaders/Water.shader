# The wave section's water: a grid displaced by the wave surface, lighter
# toward the crests, drawn from both sides.
Shader "Game/Water"
Property _Color "Deep water" Color 0.05 0.2 0.4 1
Property _ReliefTex "Relief (alpha)" Texture 2D black
Property _WavePhase "Phase" Float 0
Property _WaveAmplitudeA "Amplitude A" Float 5
Property _WaveAmplitudeB "Amplitude B" Float 6
Property _WaveRadius "Radius" Float 30
Property _WaveCentre "Centre" Vector 0 0 0 0
Property _WaveBody "Body" Vector 0 0 0 0
Property _WaveSpare "Unused" Float 0
Property _WaveFrequencyAX "Frequency A x" Float 0.2
Property _WaveFrequencyAZ "Frequency A z" Float 0
Property _WaveFrequencyBX "Frequency B x" Float 0.1
Property _WaveFrequencyBZ "Frequency B z" Float 0.1
Property _ReliefCentre "Relief centre" Vector -100000 0 -100000 0
Property _ReliefForward "Relief forward" Vector 0 0 1 0
Property _ReliefRight "Relief right" Vector 1 0 0 0
Property _ReliefHalfWidth "Relief half width" Float 1
Property _ReliefScale "Relief scale" Float 0
Property _ReliefHalfLength "Relief half length" Float 1
SubShader
  Pass
    Tag LIGHTMODE ALWAYS
    State culling 0
    Vertex Water.vert
    Fragment Water.frag
Fallback ""
