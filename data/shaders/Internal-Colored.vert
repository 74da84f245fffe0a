#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec4 in_COLOR0;
layout(location = 0) out vec4 vs_COLOR0;
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
layout(location = 1) out float vs_FOG;
#endif
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    vec4 zeruz_FogParams;
};
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _Color;
    float _ZWrite;
};
void main()
{
    vs_COLOR0 = in_COLOR0 * _Color;
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
    // The share of the colour left after the fog, over the clip depth.
#if defined(FOG_EXP)
    vs_FOG = clamp(exp2(-gl_Position.z * zeruz_FogParams.y), 0.0, 1.0);
#elif defined(FOG_EXP2)
    float fogDensityDepth = gl_Position.z * zeruz_FogParams.x;
    vs_FOG = clamp(exp2(-fogDensityDepth * fogDensityDepth), 0.0, 1.0);
#elif defined(FOG_LINEAR)
    vs_FOG = clamp(gl_Position.z * zeruz_FogParams.z + zeruz_FogParams.w, 0.0, 1.0);
#endif
}
