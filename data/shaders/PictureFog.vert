#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 0) out float vs_FOG;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
    mat4 zeruz_MatrixV;
    vec4 zeruz_FogParams;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    gl_Position = zeruz_MatrixVP * world;
    float depth = -(zeruz_MatrixV * world).z;
    // The share of the surface's own colour left after the fog.
#if defined(FOG_LINEAR)
    vs_FOG = clamp(depth * zeruz_FogParams.z + zeruz_FogParams.w, 0.0, 1.0);
#elif defined(FOG_EXP)
    vs_FOG = clamp(exp2(-depth * zeruz_FogParams.y), 0.0, 1.0);
#elif defined(FOG_EXP2)
    float d = depth * zeruz_FogParams.x;
    vs_FOG = clamp(exp2(-d * d), 0.0, 1.0);
#else
    vs_FOG = 1.0;
#endif
}
