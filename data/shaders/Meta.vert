#version 450
// The surface laid out in its realtime lightmap space: the third UV set
// through the realtime transform (or the baked one when the first control
// is set) onto the target, left 0 to right 1 and bottom 0 to top 1.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 2) in vec2 in_TEXCOORD2;
layout(std140, binding = 5) uniform ZeruzLightmapTransform
{
    vec4 zeruz_LightmapST;
    vec4 zeruz_DynamicLightmapST;
};
layout(std140, binding = 3) uniform ZeruzMetaVertex
{
    vec4 zeruz_MetaVertexControl;
};
void main()
{
    vec4 st = zeruz_MetaVertexControl.x > 0.0 ? zeruz_LightmapST : zeruz_DynamicLightmapST;
    vec2 uv = in_TEXCOORD2 * st.xy + st.zw;
    // The object-space depth plays no part; it keeps the position stream
    // bound as every lit pass has it.
    gl_Position = vec4(uv * 2.0 - 1.0, in_POSITION0.z * 0.0, 1.0);
}
