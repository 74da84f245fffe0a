#version 450
// The quad in world space; the picture's coordinates scaled and offset by
// "_MainTex_ST".  Each mask's rectangle coordinates are an affine function
// of the quad's own 0..1 coordinates, so they are worked out here, once a
// corner, and interpolate exactly: the picture's pixels then pay for no
// rotation of their own.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD0;
layout(location = 0) out vec2 vs_TEXCOORD0;
layout(location = 1) out vec2 vs_TEXCOORD1;
layout(location = 2) out vec2 vs_TEXCOORD2;
layout(std140, binding = 0) uniform ZeruzPerDraw
{
    mat4 zeruz_ObjectToWorld;
    mat4 zeruz_WorldToObject;
};
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 2) uniform ZeruzPerMaterial
{
    vec4 _MainTex_ST;
    float _WipeProgress;
    float _WipeReverse;
    float _WipeAPosX;
    float _WipeAPosY;
    float _WipeASizeX;
    float _WipeASizeY;
    float _WipeAAngle;
    float _WipeBPosX;
    float _WipeBPosY;
    float _WipeBSizeX;
    float _WipeBSizeY;
    float _WipeBAngle;
};
// A point of the quad in a mask's rectangle: centred on its position
// (fractions of the screen from the lower left corner), its size in screen
// fractions, turned by its angle in degrees; 0..1 across the rectangle.  A
// mask without size gets a point outside, so it covers nothing.
vec2 MaskPoint(vec2 at, vec2 size, float degrees)
{
    if (size.x <= 0.0 || size.y <= 0.0)
        return vec2(-1.0);
    float a = radians(degrees);
    vec2 d = in_TEXCOORD0 - at;
    return vec2(cos(a) * d.x + sin(a) * d.y, -sin(a) * d.x + cos(a) * d.y) / size + 0.5;
}

void main()
{
    vs_TEXCOORD0 = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    vs_TEXCOORD1 = MaskPoint(vec2(_WipeAPosX, _WipeAPosY), vec2(_WipeASizeX, _WipeASizeY), _WipeAAngle);
    vs_TEXCOORD2 = MaskPoint(vec2(_WipeBPosX, _WipeBPosY), vec2(_WipeBSizeX, _WipeBSizeY), _WipeBAngle);
    gl_Position = zeruz_MatrixVP * (zeruz_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));
}
