#version 450
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD1;
layout(location = 2) in vec2 in_TEXCOORD2;
layout(std140, binding = 1) uniform ZeruzPerCamera
{
    mat4 zeruz_MatrixVP;
};
layout(std140, binding = 5) uniform ZeruzLightmapTransform
{
    vec4 zeruz_LightmapST;
    vec4 zeruz_DynamicLightmapST;
};
layout(std140, binding = 3) uniform ZeruzUVView
{
    float _StaticUV1;
};
void main()
{
    vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * zeruz_LightmapST.xy + zeruz_LightmapST.zw
                               : in_TEXCOORD2 * zeruz_DynamicLightmapST.xy + zeruz_DynamicLightmapST.zw;
    // The view's projection puts y downwards over the unit square, as the
    // texture quad under it, whose texture coordinates are its positions:
    // a lightmap coordinate lands on the texel it samples.
    gl_Position = zeruz_MatrixVP * vec4(uv.x, uv.y, 0.0, 1.0) + vec4(0.0, 0.0, in_POSITION0.z * 0.0, 0.0);
}
