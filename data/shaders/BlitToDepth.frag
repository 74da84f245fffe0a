#version 450
// The source's first channel written as the target's depth.
layout(location = 0) in vec2 vs_TEXCOORD0;
layout(location = 0) out vec4 SV_Target0;
layout(binding = 0) uniform sampler2D _MainTex;
void main()
{
    float depth = texture(_MainTex, vs_TEXCOORD0).r;
    gl_FragDepth = depth;
    SV_Target0 = vec4(depth);
}
