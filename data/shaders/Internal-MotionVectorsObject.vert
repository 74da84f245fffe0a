#version 450
layout(location = 0) in vec4 in_POSITION0;
// Last frame's position of a deformed vertex, when the renderer keeps them.
layout(location = 1) in vec4 in_TEXCOORD4;
layout(location = 0) out vec4 vs_CURRENT;
layout(location = 1) out vec4 vs_PREVIOUS;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 2) uniform ZeruzMotionVectors
{
    mat4 _NonJitteredVP;
    mat4 _PreviousVP;
    mat4 _PreviousM;
    float _MotionVectorDepthBias;
    float _HasLastPositionData;
};
void main()
{
    vec4 world = zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);
    gl_Position = zeruz_MatrixVP * world;
    // Pulled towards the camera a little when batching may have moved the
    // vertices the depth was drawn with.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    vs_CURRENT = _NonJitteredVP * world;
    vec3 last = _HasLastPositionData > 0.5 ? in_TEXCOORD4.xyz : in_POSITION0.xyz;
    vs_PREVIOUS = _PreviousVP * (_PreviousM * vec4(last, 1.0));
}
