#version 450
layout(location = 0) in vec4 vs_COLOR0;
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
layout(location = 1) in float vs_FOG;
#endif
layout(location = 0) out vec4 SV_Target0;
void main()
{
    SV_Target0 = vs_COLOR0;
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
    SV_Target0.rgb *= vs_FOG;
#endif
}
