#version 450
// Clip-space positions as they are; a per-draw colour and offset.
layout(location = 0) in vec4 in_POSITION0;
layout(location = 1) in vec2 in_TEXCOORD0;
layout(std140, binding = 0) uniform ExecPerDraw
{
    vec4 exec_Color;
    vec4 exec_Offset;
};
layout(location = 0) out vec4 v_Color;
layout(location = 1) out vec2 v_UV;
void main()
{
    gl_Position = vec4(in_POSITION0.xyz + exec_Offset.xyz, 1.0);
    v_Color = exec_Color;
    v_UV = in_TEXCOORD0;
}
